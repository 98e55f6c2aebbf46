// SPDX-License-Identifier: MIT
// The system's loader on Windows: LoadLibraryA with the name alone, so that
// the system's standard search for libraries applies and ".dll" is added.
#include <windows.h>

#include "devicelink/lineio_binding.h"

namespace opgrid::devicelink {
namespace {

std::string LastError() { return "Fehlercode " + std::to_string(GetLastError()); }

LibraryHandle Open(const char *name, std::string &reason) {
  HMODULE library = LoadLibraryA(name);
  if (library == nullptr) reason = LastError();
  return reinterpret_cast<LibraryHandle>(library);
}

RoutineAddress Find(LibraryHandle library, const char *name, std::string &reason) {
  FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
  if (address == nullptr) {
    reason = LastError();
    return nullptr;
  }
  // void (*)() matches every function pointer type, so no cast warning.
  return reinterpret_cast<RoutineAddress>(address);
}

}  // namespace

const char *const kLineioName = "lineio";

LibraryLoader SystemLoader() { return {&Open, &Find}; }

}  // namespace opgrid::devicelink
