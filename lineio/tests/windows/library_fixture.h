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

// The ports that scripts/windows-tests.sh maps before the tests run: COM1 and
// COM2 are the two ends of one linked pseudo-terminal pair, COM3 to COM255
// point to a path that does not exist.
inline constexpr const char *kModeA = "COM1:19200,N,8,1";
inline constexpr const char *kModeB = "COM2:19200,N,8,1";
inline constexpr const char *kDeviceA = "COM1";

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
