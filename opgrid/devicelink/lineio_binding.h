// SPDX-License-Identifier: MIT
// The run-time binding of lineio. The library is loaded by its name through
// the system's standard search at the first call of any of its routines and
// stays loaded until the program ends; each routine is looked up by its export
// name at its own first call and its address is kept for every later call.
// Routines that are never called are never looked up, so a library that lacks
// them still works.
#ifndef OPGRID_DEVICELINK_LINEIO_BINDING_H
#define OPGRID_DEVICELINK_LINEIO_BINDING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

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

// The library or one of its routines could not be found. what() is the text
// for the user: it names what is missing.
class BindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 24 slot-1 and timing routines of lineio that opgrid declares, with the
// types opgrid gives them. Results that opgrid takes as 16-bit integers are
// the low 16 bits of the library's 32-bit result; results that opgrid never
// reads are dropped. Every call may throw BindingError.
class LineioBinding {
 public:
  explicit LineioBinding(std::string libraryName = kLineioName, LibraryLoader loader = SystemLoader());
  LineioBinding(const LineioBinding &) = delete;
  LineioBinding &operator=(const LineioBinding &) = delete;

  std::int16_t OPENCOM(const char *mode);
  void TIMEOUTS(std::int32_t t);
  std::int32_t BUFFERSIZE(std::int32_t size);
  void CLOSECOM();
  std::int32_t SENDBYTE(std::int32_t value);
  std::int32_t READBYTE();
  void SENDSTRING(const char *text);
  const char *READSTRING();
  std::int32_t CLEARBUFFER();
  std::int32_t INBUFFER();
  std::int32_t OUTBUFFER();
  void DTR(std::int32_t state);
  void RTS(std::int32_t state);
  void TXD(std::int32_t state);
  std::int16_t CTS();
  std::int16_t DSR();
  std::int16_t RI();
  std::int16_t DCD();
  std::int32_t INPUTS();
  void TIMEINIT();
  double TIMEREAD();
  void DELAY(double ms);
  std::int32_t REALTIME();
  std::int32_t NORMALTIME();

  static constexpr std::size_t kRoutineCount = 24;

  // Whether the library is loaded; whether the latest attempt to load it
  // failed (and none has succeeded). A failed load is tried again at the
  // next call, and a routine not found at the next call of that routine, so
  // a library put in place meanwhile is found.
  bool Loaded() const { return library_ != nullptr; }
  bool LoadFailed() const { return loadFailed_; }

 private:
  // The address of routine `index` (its ordinal minus 1), looked up on first use.
  RoutineAddress Address(std::size_t index);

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
