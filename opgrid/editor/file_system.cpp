// SPDX-License-Identifier: MIT
#include "file_system.h"

#include <system_error>

namespace opgrid::editor {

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
