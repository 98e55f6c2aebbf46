// SPDX-License-Identifier: MIT
#include "devicelink/lineio_binding.h"

#include <utility>

namespace opgrid::devicelink {
namespace {

// Export names, in the order of the library's ordinals.
constexpr std::array<const char *, kRoutineCount> kRoutineNames = {
#define LINEIO_EXPORT(ordinal, name, slot, result, parameters) #name,
#include "lineio/include/lineio_exports.h"
#undef LINEIO_EXPORT
};

}  // namespace

// Stores the name and the loader only, so a missing library does not show here but at the first
// routine call.
LineioBinding::LineioBinding(std::string libraryName, LibraryLoader loader)
    : libraryName_(std::move(libraryName)), loader_(loader) {}

RoutineAddress LineioBinding::Address(Routine routine) {
  const std::size_t index = static_cast<std::size_t>(routine);
  RoutineAddress &address = addresses_[index];
  if (address != nullptr) return address;
  std::string reason;
  if (library_ == nullptr) {
    library_ = loader_.open(libraryName_.c_str(), reason);
    loadFailed_ = library_ == nullptr;
    if (loadFailed_) {
      throw BindingError(libraryName_, {}, std::move(reason));
    }
  }
  address = loader_.find(library_, kRoutineNames[index], reason);
  if (address == nullptr) {
    throw BindingError(libraryName_, kRoutineNames[index], std::move(reason));
  }
  return address;
}

std::int16_t LineioBinding::OPENCOM(const char *mode) { return Low16(Call<Routine::OPENCOM>(mode)); }
void LineioBinding::TIMEOUTS(std::int32_t t) { Call<Routine::TIMEOUTS>(t); }
void LineioBinding::CLOSECOM() { Call<Routine::CLOSECOM>(); }
void LineioBinding::DTR(std::int32_t state) { Call<Routine::DTR>(state); }
void LineioBinding::RTS(std::int32_t state) { Call<Routine::RTS>(state); }
void LineioBinding::TXD(std::int32_t state) { Call<Routine::TXD>(state); }
std::int16_t LineioBinding::CTS() { return Low16(Call<Routine::CTS>()); }
std::int16_t LineioBinding::DSR() { return Low16(Call<Routine::DSR>()); }
std::int16_t LineioBinding::RI() { return Low16(Call<Routine::RI>()); }
std::int16_t LineioBinding::DCD() { return Low16(Call<Routine::DCD>()); }
void LineioBinding::TIMEINIT() { Call<Routine::TIMEINIT>(); }
void LineioBinding::DELAY(double ms) { Call<Routine::DELAY>(ms); }

// Built at the first call, with the default name and the system's loader. Every caller gets the
// same object, so the loaded library and the addresses found so far are shared across the process.
LineioBinding &ProcessLineio() {
  static LineioBinding binding;
  return binding;
}

}  // namespace opgrid::devicelink
