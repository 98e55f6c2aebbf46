// SPDX-License-Identifier: MIT
// The system's loader on Linux: dlopen with the name alone, so that the
// standard search applies (LD_LIBRARY_PATH, the program's RUNPATH, the
// system's library folders).
#include <dlfcn.h>

#include "devicelink/lineio_binding.h"

namespace opgrid::devicelink {
namespace {

std::string LastError() {
  const char *error = dlerror();
  return error != nullptr ? error : "";
}

LibraryHandle Open(const char *name, std::string &reason) {
  LibraryHandle library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) reason = LastError();
  return library;
}

RoutineAddress Find(LibraryHandle library, const char *name, std::string &reason) {
  dlerror();
  void *address = dlsym(library, name);
  if (address == nullptr) {
    reason = LastError();
    return nullptr;
  }
  return reinterpret_cast<RoutineAddress>(address);
}

}  // namespace

const char *const kLineioName = "liblineio.so.1";

LibraryLoader SystemLoader() { return {&Open, &Find}; }

}  // namespace opgrid::devicelink
