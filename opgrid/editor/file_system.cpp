// SPDX-License-Identifier: MIT
#include "file_system.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace opgrid::editor {
namespace {

using NameChar = std::filesystem::path::value_type;

// Whether `c` continues a character begun before it: a UTF-8 continuation
// byte, or the second half of a UTF-16 surrogate pair.
constexpr bool ContinuesACharacter(NameChar c) {
  if constexpr (sizeof(NameChar) == 1) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
  } else {
    return (static_cast<unsigned>(c) & 0xFC00) == 0xDC00;
  }
}

// Six letters that differ from one call to the next and between processes.
std::filesystem::path::string_type UniqueSuffix(unsigned long processId) {
  static std::atomic<unsigned long> counter{0};
  unsigned long long mix =
      static_cast<unsigned long long>(processId) * 0x9E3779B97F4A7C15ull ^
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::filesystem::path::string_type suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(static_cast<NameChar>(kLetters[mix % 36]));
    mix /= 36;
  }
  return suffix;
}

}  // namespace

std::filesystem::path TemporaryPathBeside(const std::filesystem::path &target, unsigned long processId,
                                          std::size_t nameLimit) {
  using String = std::filesystem::path::string_type;
  const String dot(1, NameChar('.'));
  const String tmp = {NameChar('.'), NameChar('t'), NameChar('m'), NameChar('p')};
  const String suffix = dot + UniqueSuffix(processId) + tmp;
  String name = target.filename().native();
  const std::size_t room = nameLimit > dot.size() + suffix.size() ? nameLimit - dot.size() - suffix.size() : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && ContinuesACharacter(name[cut])) --cut;
    name.resize(cut);
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  return folder / (dot + name + suffix);
}

std::string SaveFileSafely(const std::filesystem::path &target, std::string_view contents, FileSystem &files) {
  // Renaming over a link would replace the link by a plain file; the file it
  // leads to is what the user means. A link that leads nowhere is replaced.
  std::filesystem::path file = target;
  std::error_code error;
  if (std::filesystem::is_symlink(target, error)) {
    std::filesystem::path resolved = std::filesystem::canonical(target, error);
    if (!error) file = std::move(resolved);
  }

  std::filesystem::path temporary;
  FileSystem::Handle handle{};
  if (std::string reason = files.CreateTemporaryBeside(file, temporary, handle); !reason.empty()) return reason;

  bool open = true;
  const auto fail = [&](std::string reason) {
    if (open) files.Close(handle);
    files.Remove(temporary);
    return reason;
  };
  while (!contents.empty()) {
    std::size_t written = 0;
    if (std::string reason = files.Write(handle, contents, written); !reason.empty()) return fail(std::move(reason));
    // A write that moves nothing would repeat for ever.
    if (written == 0 || written > contents.size()) return fail(std::make_error_code(std::errc::io_error).message());
    contents.remove_prefix(written);
  }
  if (std::string reason = files.Flush(handle); !reason.empty()) return fail(std::move(reason));
  open = false;
  if (std::string reason = files.Close(handle); !reason.empty()) return fail(std::move(reason));
  if (std::string reason = files.Replace(temporary, file); !reason.empty()) return fail(std::move(reason));
  return {};
}

}  // namespace opgrid::editor
