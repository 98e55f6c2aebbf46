// The device link: opens and closes the port, presses the controller's keys
// S1 and S2 and its reset over the port's modem control lines, reads its four
// outputs back over the modem status lines, selects a page and keys a whole
// program in. Every operation is a fixed sequence of lineio calls on the
// caller's thread; the waits are the library's busy waits.
#ifndef OPGRID_DEVICELINK_DEVICE_LINK_H
#define OPGRID_DEVICELINK_DEVICE_LINK_H

#include <functional>

#include "devicelink/device_panel.h"
#include "devicelink/lineio_binding.h"

namespace opgrid::devicelink {

// Wire convention: DTR is key S1, RTS is key S2, a break on the transmit line
// is the reset; CTS, DSR, RI and DCD carry the outputs' bits 0 to 3.
// All waits in milliseconds.
namespace timing {
inline constexpr double kS1HeldMs = 300;
inline constexpr double kS1ReleasedMs = 300;
inline constexpr double kS2HeldMs = 600;
inline constexpr double kS2ReleasedMs = 600;
inline constexpr double kResetHeldMs = 200;
inline constexpr double kAfterResetMs = 200;
// The restart of the page selection: the reset is held while S2 is held, S2
// stays held after the reset is released, then the controller settles.
inline constexpr double kRestartResetHeldMs = 600;
inline constexpr double kRestartS2HeldMs = 1000;
inline constexpr double kRestartSettleMs = 600;
// Between the two S2 presses of one address step, and after each page.
inline constexpr double kBetweenStepPressesMs = 200;
inline constexpr double kAfterPageMs = 100;
}  // namespace timing

inline constexpr int kAddressStepsPerPage = 16;

inline constexpr const char *kPortOpenCaption = "geöffnet";
inline constexpr const char *kPortClosedCaption = "geschlossen";
inline constexpr const char *kPortUnavailableMessage = "Schnittstelle nicht verfügbar";
// The port text is "COM", the port number as typed, and this.
inline constexpr const char *kPortSettings = ":19200,N,8,1";

class DeviceLink final : public DevicePanel {
 public:
  // Called after the user has been told that lineio or one of its routines
  // is missing; it is expected to end the program. If it returns, the link
  // makes no further library calls.
  using EndProgram = std::function<void()>;

  DeviceLink(DeviceView &view, const editor::ProgramListing &program, LineioBinding &lineio, EndProgram endProgram);

  void OpenPort() override;
  void ClosePort() override;
  void PulseReset() override;
  void PressS2() override;
  void SelectPage() override;
  void TransferProgram() override;
  void WindowClosing() override;

  // The primitives the operations are built from.
  void PulseS1();
  void PulseS2();
  void ShowDeviceOutputs();

 private:
  // Runs one operation; a missing library or routine ends it and the program.
  template <typename Operation>
  void Run(Operation operation);
  void KeyByte(int value);

  DeviceView &view_;
  const editor::ProgramListing &program_;
  LineioBinding &lineio_;
  EndProgram endProgram_;
  bool bindingFailed_ = false;
};

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_LINK_H
