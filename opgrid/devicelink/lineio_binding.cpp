// SPDX-License-Identifier: MIT
#include "devicelink/lineio_binding.h"

#include <utility>

// The library's calling convention: the system's own on 32-bit Windows.
#if defined(_WIN32)
#define OPGRID_LINEIO_CALL __stdcall
#else
#define OPGRID_LINEIO_CALL
#endif

namespace opgrid::devicelink {
namespace {

// Export names, in the order of the library's ordinals 1 to 24.
constexpr std::array<const char *, LineioBinding::kRoutineCount> kRoutineNames = {
    "OPENCOM", "TIMEOUTS", "BUFFERSIZE", "CLOSECOM", "SENDBYTE", "READBYTE",
    "SENDSTRING", "READSTRING", "CLEARBUFFER", "INBUFFER", "OUTBUFFER", "DTR",
    "RTS", "TXD", "CTS", "DSR", "RI", "DCD",
    "INPUTS", "TIMEINIT", "TIMEREAD", "DELAY", "REALTIME", "NORMALTIME",
};

// The routines' types as the library defines them.
using TextToInt = std::int32_t(OPGRID_LINEIO_CALL *)(const char *);
using IntToInt = std::int32_t(OPGRID_LINEIO_CALL *)(std::int32_t);
using NoneToInt = std::int32_t(OPGRID_LINEIO_CALL *)();
using NoneToNone = void(OPGRID_LINEIO_CALL *)();
using TextToNone = void(OPGRID_LINEIO_CALL *)(const char *);
using NoneToText = const char *(OPGRID_LINEIO_CALL *)();
using NoneToDouble = double(OPGRID_LINEIO_CALL *)();
using DoubleToNone = void(OPGRID_LINEIO_CALL *)(double);

// Zero-based positions in kRoutineNames and addresses_, from kOPENCOM = 0 to kNORMALTIME = 23. The
// order must match the names: a swapped pair would look up the other routine and call it through
// the wrong function type.
enum Ordinal : std::size_t {
  kOPENCOM, kTIMEOUTS, kBUFFERSIZE, kCLOSECOM, kSENDBYTE, kREADBYTE,
  kSENDSTRING, kREADSTRING, kCLEARBUFFER, kINBUFFER, kOUTBUFFER, kDTR,
  kRTS, kTXD, kCTS, kDSR, kRI, kDCD,
  kINPUTS, kTIMEINIT, kTIMEREAD, kDELAY, kREALTIME, kNORMALTIME,
};

}  // namespace

// Stores the name and the loader only, so a missing library does not show here but at the first
// routine call.
LineioBinding::LineioBinding(std::string libraryName, LibraryLoader loader)
    : libraryName_(std::move(libraryName)), loader_(loader) {}

// Every routine below goes through here before its call. The handle and the addresses are filled
// in without a lock, so calls must be made one at a time.
RoutineAddress LineioBinding::Address(std::size_t index) {
  // A reference into the array, so the assignment further down also keeps the address for later
  // calls.
  RoutineAddress &address = addresses_[index];
  if (address != nullptr) return address;
  std::string reason;
  if (library_ == nullptr) {
    library_ = loader_.open(libraryName_.c_str(), reason);
    // Set before the throw, so LoadFailed() is already right when the exception is caught.
    // library_ stays null after a failure, which makes the next call try again, and a success then
    // resets the flag.
    loadFailed_ = library_ == nullptr;
    if (loadFailed_) {
      throw BindingError("Die Bibliothek \"" + libraryName_ + "\" wurde nicht gefunden oder kann nicht geladen werden." +
                         (reason.empty() ? "" : "\n" + reason));
    }
  }
  address = loader_.find(library_, kRoutineNames[index], reason);
  // The slot is still null here, so the next call of this routine searches again, in the library
  // that is already loaded.
  if (address == nullptr) {
    throw BindingError("Die Funktion \"" + std::string(kRoutineNames[index]) + "\" fehlt in der Bibliothek \"" +
                       libraryName_ + "\"." + (reason.empty() ? "" : "\n" + reason));
  }
  return address;
}

// A routine's address as its own type. The cast goes through void (*)(), the
// one function pointer type that matches every other.
#define OPGRID_ROUTINE(type, ordinal) reinterpret_cast<type>(Address(ordinal))

// Low16 drops the upper half and keeps the sign bit of the lower one: a library result of 65535
// becomes -1, and 65536 becomes 0.
std::int16_t LineioBinding::OPENCOM(const char *mode) { return Low16(OPGRID_ROUTINE(TextToInt, kOPENCOM)(mode)); }
// The function type still names the integer result, because it has to match the library's
// definition; the value is simply dropped.
void LineioBinding::TIMEOUTS(std::int32_t t) { OPGRID_ROUTINE(IntToInt, kTIMEOUTS)(t); }
std::int32_t LineioBinding::BUFFERSIZE(std::int32_t size) { return OPGRID_ROUTINE(IntToInt, kBUFFERSIZE)(size); }
// Takes the same path as the others, so a close as the very first call loads the library and can
// throw BindingError.
void LineioBinding::CLOSECOM() { OPGRID_ROUTINE(NoneToNone, kCLOSECOM)(); }
std::int32_t LineioBinding::SENDBYTE(std::int32_t value) { return OPGRID_ROUTINE(IntToInt, kSENDBYTE)(value); }
std::int32_t LineioBinding::READBYTE() { return OPGRID_ROUTINE(NoneToInt, kREADBYTE)(); }
void LineioBinding::SENDSTRING(const char *text) { OPGRID_ROUTINE(TextToNone, kSENDSTRING)(text); }
// Passes on the pointer just as the library returned it, with no copy made here.
const char *LineioBinding::READSTRING() { return OPGRID_ROUTINE(NoneToText, kREADSTRING)(); }
std::int32_t LineioBinding::CLEARBUFFER() { return OPGRID_ROUTINE(NoneToInt, kCLEARBUFFER)(); }
std::int32_t LineioBinding::INBUFFER() { return OPGRID_ROUTINE(NoneToInt, kINBUFFER)(); }
std::int32_t LineioBinding::OUTBUFFER() { return OPGRID_ROUTINE(NoneToInt, kOUTBUFFER)(); }
void LineioBinding::DTR(std::int32_t state) { OPGRID_ROUTINE(IntToInt, kDTR)(state); }
void LineioBinding::RTS(std::int32_t state) { OPGRID_ROUTINE(IntToInt, kRTS)(state); }
void LineioBinding::TXD(std::int32_t state) { OPGRID_ROUTINE(IntToInt, kTXD)(state); }
// The four line reads from here to DCD are narrowed to 16 bits, while INPUTS after them returns
// the full 32.
std::int16_t LineioBinding::CTS() { return Low16(OPGRID_ROUTINE(NoneToInt, kCTS)()); }
std::int16_t LineioBinding::DSR() { return Low16(OPGRID_ROUTINE(NoneToInt, kDSR)()); }
std::int16_t LineioBinding::RI() { return Low16(OPGRID_ROUTINE(NoneToInt, kRI)()); }
std::int16_t LineioBinding::DCD() { return Low16(OPGRID_ROUTINE(NoneToInt, kDCD)()); }
std::int32_t LineioBinding::INPUTS() { return OPGRID_ROUTINE(NoneToInt, kINPUTS)(); }
void LineioBinding::TIMEINIT() { OPGRID_ROUTINE(NoneToInt, kTIMEINIT)(); }
double LineioBinding::TIMEREAD() { return OPGRID_ROUTINE(NoneToDouble, kTIMEREAD)(); }
void LineioBinding::DELAY(double ms) { OPGRID_ROUTINE(DoubleToNone, kDELAY)(ms); }
std::int32_t LineioBinding::REALTIME() { return OPGRID_ROUTINE(NoneToInt, kREALTIME)(); }
std::int32_t LineioBinding::NORMALTIME() { return OPGRID_ROUTINE(NoneToInt, kNORMALTIME)(); }

#undef OPGRID_ROUTINE

// Built at the first call, with the default name and the system's loader. Every caller gets the
// same object, so the loaded library and the addresses found so far are shared across the process.
LineioBinding &ProcessLineio() {
  static LineioBinding binding;
  return binding;
}

}  // namespace opgrid::devicelink
