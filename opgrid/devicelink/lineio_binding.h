// SPDX-License-Identifier: MIT
// The run-time binding of lineio. The library is loaded by its name through
// the system's standard search at the first call of any of its routines and
// stays loaded until the program ends; each routine is looked up by its export
// name at its own first call and its address is kept for every later call.
// Routines that are never called are never looked up, so a library that lacks
// them still works. The names, ordinals and types of the routines come from
// the library's list of exports (lineio/include/lineio_exports.h).
#ifndef OPGRID_DEVICELINK_LINEIO_BINDING_H
#define OPGRID_DEVICELINK_LINEIO_BINDING_H

#include <stdint.h>  // the types of the export list

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace opgrid::devicelink {

// The system's handle of a loaded library, and the address of a routine in it.
using LibraryHandle = void *;
using RoutineAddress = void (*)();

// The system's loader, as the binding uses it. Both functions return null on
// failure and then put the system's reason into `reason`.
struct LibraryLoader {
  LibraryHandle (*open)(const char *name, std::string &reason);
  RoutineAddress (*find)(LibraryHandle library, const char *name, std::string &reason);
};

// dlopen/dlsym on Linux, LoadLibraryA/GetProcAddress on Windows.
LibraryLoader SystemLoader();

// The name under which lineio is loaded: its SONAME "liblineio.so.1" on Linux
// (the loader adds no prefix or suffix there), "lineio" on Windows (which adds
// ".dll").
extern const char *const kLineioName;

// The library or one of its routines could not be found: the library by the
// name it was looked for under, the routine by its export name (empty when
// the library itself is missing), and the system's reason where it gave one.
// The window says it in its own words; what() is for the logs of tests.
class BindingError : public std::runtime_error {
 public:
  BindingError(std::string library, std::string routine, std::string reason)
      : std::runtime_error(library + (routine.empty() ? "" : ": " + routine) + (reason.empty() ? "" : ": " + reason)),
        library(std::move(library)),
        routine(std::move(routine)),
        reason(std::move(reason)) {}

  std::string library;
  std::string routine;
  std::string reason;
};

// The library's calling convention: the system's own on 32-bit Windows.
#if defined(_WIN32)
#define OPGRID_LINEIO_CALL __stdcall
#else
#define OPGRID_LINEIO_CALL
#endif

// lineio's routines, in the order of their ordinals, from the library's own
// list of exports.
enum class Routine : std::size_t {
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) name,
#include "lineio/include/lineio_exports.h"
#undef LINEIO_EXPORT
};

inline constexpr std::size_t kRoutineCount = 0
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) +1
#include "lineio/include/lineio_exports.h"
#undef LINEIO_EXPORT
    ;

// A routine's type as the library defines it.
template <Routine>
struct RoutineType;
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters)                                    \
  static_assert(static_cast<std::size_t>(Routine::name) + 1 == (ordinal), "ordinals run from 1"); \
  template <>                                                                                     \
  struct RoutineType<Routine::name> {                                                             \
    using Pointer = result(OPGRID_LINEIO_CALL *) parameters;                                      \
  };
#include "lineio/include/lineio_exports.h"
#undef LINEIO_EXPORT

// The routines of lineio that the device link calls, with the types opgrid
// gives them: results that opgrid takes as 16-bit integers are the low 16
// bits of the library's 32-bit result, and results that opgrid never reads
// are dropped. Any other routine of the list is reached through Call. Every
// call may throw BindingError.
class LineioBinding {
 public:
  explicit LineioBinding(std::string libraryName = kLineioName, LibraryLoader loader = SystemLoader());
  LineioBinding(const LineioBinding &) = delete;
  LineioBinding &operator=(const LineioBinding &) = delete;

  std::int16_t OPENCOM(const char *mode);
  void TIMEOUTS(std::int32_t t);
  void CLOSECOM();
  void DTR(std::int32_t state);
  void RTS(std::int32_t state);
  void TXD(std::int32_t state);
  std::int16_t CTS();
  std::int16_t DSR();
  std::int16_t RI();
  std::int16_t DCD();
  void TIMEINIT();
  void DELAY(double ms);

  // Calls routine `kRoutine` with the library's own argument and result types.
  template <Routine kRoutine, typename... Arguments>
  auto Call(Arguments... arguments) {
    // The cast goes through void (*)(), the one function pointer type that
    // matches every other.
    const auto routine = reinterpret_cast<typename RoutineType<kRoutine>::Pointer>(Address(kRoutine));
    return routine(arguments...);
  }

  // Whether the latest attempt to load the library failed (and none has
  // succeeded). A failed load is tried again at the next call, and a routine
  // not found at the next call of that routine, so a library put in place
  // meanwhile is found.
  bool LoadFailed() const { return loadFailed_; }

 private:
  // The address of `routine`, looked up by its name on first use.
  RoutineAddress Address(Routine routine);

  std::string libraryName_;
  LibraryLoader loader_;
  LibraryHandle library_ = nullptr;
  bool loadFailed_ = false;
  std::array<RoutineAddress, kRoutineCount> addresses_{};
};

// The binding that the program's device link uses, one per process.
LineioBinding &ProcessLineio();

// The low 16 bits of a 32-bit result, as a 16-bit signed integer.
constexpr std::int16_t Low16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_LINEIO_BINDING_H
