// SPDX-License-Identifier: MIT
// FileSystem on Windows: CreateFileW, GetFileType, ReadFile, WriteFile, FlushFileBuffers,
// MoveFileExW; every path goes to the W calls as wide text, so names with
// letters outside the ANSI code page work too.
#include <windows.h>

#include <climits>
#include <system_error>

#include "file_system.h"

namespace opgrid::editor {
namespace {

// The first conversion only measures, the second fills the buffer. Because the length is passed
// explicitly, the size includes no terminating zero.
std::string Utf8(std::wstring_view text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                      nullptr);
  return result;
}

// The system's text for `error`, in the user's language.
std::string Reason(DWORD error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the cast of a pointer to a pointer below. The text is copied before LocalFree releases
  // it.
  wchar_t *buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  std::wstring text = length != 0 && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  // System messages usually end in a full stop and a line break. Stripping from the back turns
  // "Access is denied.\r\n" into "Access is denied", as the interface promises.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "Fehler " + std::to_string(error);
  return Utf8(text);
}

// Undoes the cast made in CreateTemporaryBeside, where the HANDLE was stored as an integer.
HANDLE AsHandle(FileSystem::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The longest name a folder entry may have, in UTF-16 units.
constexpr std::size_t kNameLimit = 255;

class Win32Files final : public FileSystem {
 public:
  std::string ReadAll(const std::filesystem::path &file, std::size_t limit, std::string &contents) override {
    contents.clear();
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Reason(GetLastError());
    // A pipe, a console or a device opens too, and reading one could wait.
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      return std::string(kNotARegularFile);
    }
    char buffer[65536];
    while (contents.size() <= limit) {
      DWORD n = 0;
      if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return Reason(error);
      }
      if (n == 0) break;
      contents.append(buffer, n);
    }
    CloseHandle(h);
    if (contents.size() > limit + 1) contents.resize(limit + 1);
    return {};
  }

  std::string CreateTemporaryBeside(const std::filesystem::path &target, std::filesystem::path &temporary,
                                    Handle &handle) override {
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
      std::filesystem::path name = TemporaryPathBeside(target, GetCurrentProcessId(), kNameLimit);
      HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        continue;
      }
      temporary = std::move(name);
      handle = reinterpret_cast<Handle>(h);
      return {};
    }
    return Reason(error);
  }

  std::string Write(Handle handle, std::string_view data, std::size_t &written) override {
    written = 0;
    // WriteFile takes a 32-bit length, so one call is limited to 1 GiB: 3 GiB of data go out in at
    // least three calls, with SaveFileSafely looping over the rest.
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!WriteFile(AsHandle(handle), data.data(), chunk, &n, nullptr)) return Reason(GetLastError());
    if (n == 0) return Reason(ERROR_DISK_FULL);
    written = n;
    return {};
  }

  std::string Flush(Handle handle) override {
    return FlushFileBuffers(AsHandle(handle)) ? std::string() : Reason(GetLastError());
  }

  std::string Close(Handle handle) override {
    return CloseHandle(AsHandle(handle)) ? std::string() : Reason(GetLastError());
  }

  std::string Replace(const std::filesystem::path &temporary, const std::filesystem::path &target) override {
    // Write-through makes the call return only once the move has reached the disk. Copying is not
    // allowed by the flags, so a move to another volume fails instead of becoming a copy that
    // could stop halfway.
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? std::string()
               : Reason(GetLastError());
  }

  void Remove(const std::filesystem::path &file) override { DeleteFileW(file.c_str()); }
};

}  // namespace

// This defines the same function as the POSIX file, so a build may link only one of the two.
FileSystem &SystemFiles() {
  static Win32Files files;
  return files;
}

}  // namespace opgrid::editor
