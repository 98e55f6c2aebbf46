#include "devicelink/device_link.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "devicelink/leading_number.h"
#include "editor/program_listing.h"

namespace opgrid::devicelink {

using namespace timing;

DeviceLink::DeviceLink(DeviceView &view, const editor::ProgramListing &program, LineioBinding &lineio,
                       EndProgram endProgram)
    : view_(view), program_(program), lineio_(lineio), endProgram_(std::move(endProgram)) {}

template <typename Operation>
void DeviceLink::Run(Operation operation) {
  if (bindingFailed_) return;
  try {
    operation();
  } catch (const BindingError &error) {
    bindingFailed_ = true;
    view_.ShowMessage(error.what());
    endProgram_();
  }
}

void DeviceLink::OpenPort() {
  Run([this] {
    const std::string portText = "COM" + view_.PortNumberText() + kPortSettings;
    if (lineio_.OPENCOM(portText.c_str()) != 0) {
      view_.SetPortStateCaption(kPortOpenCaption);
    } else {
      view_.SetPortStateCaption(kPortClosedCaption);
      view_.ShowMessage(kPortUnavailableMessage);
    }
    // After every attempt: calibrate the clock that the waits run on, and set
    // the timeouts that replace those of the open.
    lineio_.TIMEINIT();
    lineio_.TIMEOUTS(300);
  });
}

void DeviceLink::ClosePort() {
  Run([this] {
    lineio_.CLOSECOM();
    view_.SetPortStateCaption(kPortClosedCaption);
  });
}

void DeviceLink::WindowClosing() {
  Run([this] { lineio_.CLOSECOM(); });
}

void DeviceLink::PulseS1() {
  lineio_.DTR(1);
  lineio_.DELAY(kS1HeldMs);
  lineio_.DTR(0);
  lineio_.DELAY(kS1ReleasedMs);
}

void DeviceLink::PulseS2() {
  lineio_.RTS(1);
  lineio_.DELAY(kS2HeldMs);
  lineio_.RTS(0);
  lineio_.DELAY(kS2ReleasedMs);
}

void DeviceLink::PulseReset() {
  Run([this] {
    lineio_.TXD(1);
    lineio_.DELAY(kResetHeldMs);
    lineio_.TXD(0);
    lineio_.DELAY(kAfterResetMs);
  });
}

void DeviceLink::PressS2() {
  Run([this] {
    PulseS2();
    ShowDeviceOutputs();
  });
}

void DeviceLink::ShowDeviceOutputs() {
  // A line counts when its 16-bit result is exactly 1; the calls go in the
  // order of the bits.
  const int cts = lineio_.CTS() == 1 ? 1 : 0;
  const int dsr = lineio_.DSR() == 1 ? 1 : 0;
  const int ri = lineio_.RI() == 1 ? 1 : 0;
  const int dcd = lineio_.DCD() == 1 ? 1 : 0;
  const int value = cts + 2 * dsr + 4 * ri + 8 * dcd;
  view_.SetOutputsCaption(std::string(1, "0123456789ABCDEF"[value]));
}

void DeviceLink::SelectPage() {
  Run([this] {
    // Restart the controller with S2 held.
    lineio_.RTS(1);
    lineio_.TXD(1);
    lineio_.DELAY(kRestartResetHeldMs);
    lineio_.TXD(0);
    lineio_.DELAY(kRestartS2HeldMs);
    lineio_.RTS(0);
    lineio_.DELAY(kRestartSettleMs);
    // The page count is read only now, after the restart; a page passes over
    // 16 address steps of two S2 presses each.
    const double pages = LeadingNumber(view_.PageCountText());
    for (double page = 1; page <= pages; page += 1) {
      for (int step = 0; step < kAddressStepsPerPage; ++step) {
        PulseS2();
        lineio_.DELAY(kBetweenStepPressesMs);
        PulseS2();
      }
      lineio_.DELAY(kAfterPageMs);
    }
    ShowDeviceOutputs();
  });
}

// A byte goes in as two hexadecimal digits, the high one first; a digit d is
// d + 1 presses of S1 followed by one press of S2.
void DeviceLink::KeyByte(int value) {
  const int high = value / 16;
  const int low = value & 15;
  for (int i = 0; i <= high; ++i) PulseS1();
  PulseS2();
  for (int i = 0; i <= low; ++i) PulseS1();
  PulseS2();
}

void DeviceLink::TransferProgram() {
  Run([this] {
    // The program's bytes in address order, then one closing byte 0 (the
    // entry one past the last, read as the empty text).
    const int count = program_.AddressCounter();
    for (int address = 0; address <= count; ++address) {
      const double number = address < count ? LeadingNumber(program_.ByteEntry(address)) : 0.0;
      // Byte entries always hold 0 to 255; the clamp only keeps the
      // conversion defined.
      KeyByte(static_cast<int>(std::clamp(std::floor(number), 0.0, 255.0)));
    }
    ShowDeviceOutputs();
  });
}

std::unique_ptr<DevicePanel> CreateDeviceLink(DeviceView &view, const editor::ProgramListing &program) {
  // A missing library or routine has been shown to the user; the program
  // ends at once with a failure status, from inside the click handler.
  return std::make_unique<DeviceLink>(view, program, ProcessLineio(), [] { std::exit(EXIT_FAILURE); });
}

}  // namespace opgrid::devicelink
