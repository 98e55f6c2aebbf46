// SPDX-License-Identifier: MIT
// Reading a file whole and saving one safely. The few operating-system calls
// this needs sit behind FileSystem, with one implementation for POSIX
// (file_system_posix.cpp) and one for Win32 (file_system_win32.cpp); tests
// wrap it to make a chosen call fail.
//
// Paths are std::filesystem::path: on Linux built from the toolkit's UTF-8
// names, on Windows from wide names (a narrow name there would be read in the
// ANSI code page, so a renderer with an ANSI dialog converts the name to wide
// itself, with the ANSI code page, before it builds the path).
#ifndef OPGRID_EDITOR_FILE_SYSTEM_H
#define OPGRID_EDITOR_FILE_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace opgrid::editor {

// The reason ReadAll gives for a pipe, a device or anything else that is
// neither a plain file nor a folder (a folder gets the system's own reason).
inline constexpr std::string_view kNotARegularFile = "Keine reguläre Datei";

// Every call returns an empty text on success, and otherwise the system's
// reason for the failure in UTF-8, without a final full stop.
class FileSystem {
 public:
  using Handle = std::intptr_t;

  // Reads `file` into `contents`, but no more than `limit` + 1 bytes, so
  // that the caller can tell a file longer than `limit`. Reads plain files
  // only, and never waits: the file is opened without blocking (a pipe
  // without a writer, a device) and anything but a plain file is refused.
  virtual std::string ReadAll(const std::filesystem::path &file, std::size_t limit, std::string &contents) = 0;
  // Creates a new, empty file in the folder of `target`, under a name that no
  // file there has (TemporaryPathBeside's), for writing; on POSIX with the
  // permissions of `target` when it exists. Sets `temporary` to its path and
  // `handle` to it.
  virtual std::string CreateTemporaryBeside(const std::filesystem::path &target, std::filesystem::path &temporary,
                                            Handle &handle) = 0;
  // Writes some of `data`, at least one byte on success; `written` says how many.
  virtual std::string Write(Handle handle, std::string_view data, std::size_t &written) = 0;
  // Brings what was written to the disk.
  virtual std::string Flush(Handle handle) = 0;
  // Closes the handle; it is gone even when this fails.
  virtual std::string Close(Handle handle) = 0;
  // Renames `temporary` to `target`, replacing a file of that name in one step.
  virtual std::string Replace(const std::filesystem::path &temporary, const std::filesystem::path &target) = 0;
  // Deletes `file`, quietly: it is only called to tidy up after a failure.
  virtual void Remove(const std::filesystem::path &file) = 0;

 protected:
  ~FileSystem() = default;
};

// The operating system's own calls.
FileSystem &SystemFiles();

// A name for the new file of a save beside `target`, in its folder: "." and
// the target's name, then "." and six letters that differ from one call to
// the next and between processes (`processId` tells them apart), then
// ".tmp". Where that would be longer than `nameLimit`, the longest name a
// folder entry may have (in the units of the system's names: bytes on POSIX,
// UTF-16 units on Windows), only the beginning of the target's name is
// taken, cut between two characters.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path &target, unsigned long processId,
                                          std::size_t nameLimit);

// Saves `contents` as `target` so that a failure never destroys what `target`
// held before: the text goes to a new file beside it, is flushed to the disk,
// and only then renamed over `target`. On any failure the new file is removed
// and `target` is left as it was. When `target` is a symbolic link, the file
// it leads to is replaced and the link stays. Returns an empty text on
// success, otherwise the system's reason.
std::string SaveFileSafely(const std::filesystem::path &target, std::string_view contents,
                           FileSystem &files = SystemFiles());

}  // namespace opgrid::editor

#endif  // OPGRID_EDITOR_FILE_SYSTEM_H
