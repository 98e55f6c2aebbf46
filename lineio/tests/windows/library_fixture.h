// SPDX-License-Identifier: MIT
// lineio.dll as a foreign-function caller binds it: loaded by name at run
// time through the system's search (the test program sits next to the DLL),
// each function looked up by its undecorated name. Every test gets a freshly
// loaded library, so each starts from the state of a new load.
#ifndef LINEIO_TESTS_WINDOWS_LIBRARY_FIXTURE_H
#define LINEIO_TESTS_WINDOWS_LIBRARY_FIXTURE_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "lineio.h"

namespace lineio_test {

inline constexpr const char *kLibraryName = "lineio.dll";

// The functions of one loaded library, typed as lineio.h declares them (the
// declarations are only used for their types; nothing links against them).
struct Api {
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) decltype(&::name) name = nullptr;
#include "lineio_exports.h"
#undef LINEIO_EXPORT
};

// Loads the library and looks up all 43 functions of the export list; false (with the missing
// name in `missing`) if the library or a function is not there.
inline bool LoadApi(HMODULE *module, Api *api, const char **missing) {
  *module = LoadLibraryA(kLibraryName);
  if (*module == nullptr) {
    *missing = kLibraryName;
    return false;
  }
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters)                                     \
  api->name = reinterpret_cast<decltype(&::name)>(                                                 \
      reinterpret_cast<void *>(GetProcAddress(*module, #name)));                                   \
  if (api->name == nullptr) {                                                                      \
    *missing = #name;                                                                              \
    return false;                                                                                  \
  }
#include "lineio_exports.h"
#undef LINEIO_EXPORT
  return true;
}

// Milliseconds on the system's performance counter, independent of the
// library's own clock.
inline double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / frequency;
}

// The ports that the wine_ports test fixture maps before the tests run: COM1,
// COM2, COM3 and COM12 are each one end of a linked pseudo-terminal pair,
// whose far ends the tests open by the paths in LINEIO_PEER1 and so on; every
// other COM number up to COM255 leads to a path that does not exist.
inline constexpr const char *kModeA = "COM1:19200,N,8,1";
inline constexpr const char *kModeB = "COM2:19200,N,8,1";
inline constexpr const char *kDeviceA = "COM1";

// The far end of COM1 or COM2, opened by its path.
class PeerEnd {
 public:
  explicit PeerEnd(int port) {
    const char *path = std::getenv(port == 1 ? "LINEIO_PEER1" : "LINEIO_PEER2");
    if (path == nullptr) return;
    handle_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // A read returns what is waiting at once, or the first byte to arrive
    // within 100 ms.
    COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, 100, 0, 1000};
    SetCommTimeouts(handle_, &timeouts);
    PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
  }
  ~PeerEnd() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  PeerEnd(const PeerEnd &) = delete;
  PeerEnd &operator=(const PeerEnd &) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  void Send(const std::string &bytes) {
    DWORD written = 0;
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  // Waits up to two seconds for `count` bytes, then takes what follows them.
  std::string Receive(std::size_t count) {
    std::string got;
    const ULONGLONG until = GetTickCount64() + 2000;
    char buffer[256];
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(handle_, buffer, sizeof buffer, &read, nullptr)) break;
      got.append(buffer, read);
      if (read == 0 && (got.size() >= count || GetTickCount64() >= until)) break;
    }
    return got;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *missing = "";
    ASSERT_TRUE(LoadApi(&module_, &lib, &missing)) << "not found: " << missing;
  }

  void TearDown() override {
    if (module_ == nullptr) return;
    // The unload closes both slots.
    FreeLibrary(module_);
    module_ = nullptr;
  }

  // Opens COM1 in slot 1 and COM2 in slot 2 and empties what the pair holds.
  void OpenPair() {
    ASSERT_EQ(lib.OPENCOM(kModeA), 1);
    ASSERT_EQ(lib.OPENCOM2(kModeB), 1);
    lib.CLEARBUFFER();
    lib.CLEARBUFFER2();
  }

  // Unloads the library (its detach notification runs) and loads it again.
  void Reload() {
    FreeLibrary(module_);
    module_ = nullptr;
    lib = Api{};
    const char *missing = "";
    ASSERT_TRUE(LoadApi(&module_, &lib, &missing)) << "not found: " << missing;
  }

  HMODULE module_ = nullptr;
  Api lib;
};

}  // namespace lineio_test

#endif  // LINEIO_TESTS_WINDOWS_LIBRARY_FIXTURE_H
