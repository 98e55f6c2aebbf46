// SPDX-License-Identifier: MIT
// The device link: opens and closes the port, presses the controller's keys
// S1 and S2 and its reset over the port's modem control lines, reads its four
// outputs back over the modem status lines, selects a page and keys a whole
// program in. Every operation is a fixed sequence of lineio calls made on the
// link's device thread; the waits are the library's.
#ifndef OPGRID_DEVICELINK_DEVICE_LINK_H
#define OPGRID_DEVICELINK_DEVICE_LINK_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/device_panel.h"
#include "devicelink/device_thread.h"
#include "devicelink/lineio_binding.h"
#include "devicelink/progress.h"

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
// A press of S1 and of S2, the restart and one page, as planned.
inline constexpr double kS1PressMs = timing::kS1HeldMs + timing::kS1ReleasedMs;
inline constexpr double kS2PressMs = timing::kS2HeldMs + timing::kS2ReleasedMs;
inline constexpr double kRestartMs = timing::kRestartResetHeldMs + timing::kRestartS2HeldMs + timing::kRestartSettleMs;
inline constexpr double kPageMs =
    kAddressStepsPerPage * (2 * kS2PressMs + timing::kBetweenStepPressesMs) + timing::kAfterPageMs;
// A program holds at most 32,767 instructions and a page passes over 16, so
// no sensible count goes past this many pages.
inline constexpr int kMostPages = 2048;
// A page selection planned for longer than this is asked about first (87
// pages and more).
inline constexpr double kAskBeyondMs = 3600000;

// The planned time of keying the byte `value`: 600 (high + low digit) + 3600.
constexpr double ByteKeyingMs(int value) { return kS1PressMs * (value / 16 + (value & 15) + 2) + 2 * kS2PressMs; }

inline constexpr const char *kPortOpenCaption = "geöffnet";
inline constexpr const char *kPortClosedCaption = "geschlossen";
inline constexpr const char *kPortUnavailableMessage = "Schnittstelle nicht verfügbar";
inline constexpr const char *kInvalidPageCountMessage = "Seitenzahl ungültig";
// The port text is "COM", the port number as typed, and this.
inline constexpr const char *kPortSettings = ":19200,N,8,1";

// The posting device link (see device_panel.h). Owns the device thread.
class DeviceLink final : public DeviceControl {
 public:
  // `afterLibraryMissing`, when given, is called on the window thread after
  // an operation that found the library or one of its routines missing has
  // ended (its message dismissed).
  DeviceLink(DeviceWindow &window, const editor::ProgramListing &program, LineioBinding &lineio,
             std::function<void()> afterLibraryMissing = {});
  // Stops a running operation at its next safe point and ends the thread;
  // makes no further library call (no close). Window thread, not from inside
  // one of the link's own calls.
  ~DeviceLink() override;
  DeviceLink(const DeviceLink &) = delete;
  DeviceLink &operator=(const DeviceLink &) = delete;

  bool OpenPort() override;
  bool ClosePort() override;
  bool PulseReset() override;
  bool PressS2() override;
  bool SelectPage() override;
  bool TransferProgram() override;
  void Cancel() override;
  void WindowClosing() override;
  bool Busy() const override { return busy_; }

 private:
  // Thrown on the device thread at a safe point once the operation is to stop.
  struct Stopped {};
  // What the window thread and the device thread share beyond the link's
  // life: closures still queued in the window find `alive` false and do
  // nothing.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool alive = true;
    bool stopping = false;
  };

  // Window thread.
  bool Idle() const { return !busy_ && !closing_; }
  bool Start(std::function<void()> operation);
  void Ended(bool libraryMissing);
  void StartClose();
  // The link is closed: the window may end the program.
  void Closed(bool libraryMissing);

  // Device thread.
  void Execute(const std::function<void()> &operation);
  void Close();
  bool Abandoning() const;
  // Runs `task` on the window thread and waits until it has returned.
  void OnWindow(std::function<void()> task);
  // Runs `task` on the window thread without waiting.
  void PostToWindow(std::function<void()> task);
  void Caption(void (DeviceView::*set)(std::string_view), std::string caption);
  void Message(std::string text);
  bool Question(std::string text);
  void BeginProgress(ProgressPlan plan);
  void EndProgress();
  // A safe point: reports the progress, and stops the operation when asked to.
  void SafePoint();
  // After a press or wait of `ms` that the plan counts (nothing without one).
  void Passed(double ms);

  void Open(const std::string &portNumber);
  void Reset();
  void PressS2Once();
  void Pages(const std::string &pageCount);
  void Transfer(std::vector<int> values);
  void PulseS1();
  void PulseS2();
  void KeyByte(int value);
  void ShowDeviceOutputs();

  DeviceWindow &window_;
  const editor::ProgramListing &program_;
  LineioBinding &lineio_;
  std::function<void()> afterLibraryMissing_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();

  // Window thread only.
  bool busy_ = false;
  bool closing_ = false;
  bool closed_ = false;

  // Set on the window thread, read at the device thread's safe points.
  std::atomic<bool> cancel_{false};
  std::atomic<bool> closeRequested_{false};

  // Device thread only, during an operation with progress.
  std::optional<ProgressPlan> plan_;
  double doneMs_ = 0;
  int itemsDone_ = 0;
  bool progressShown_ = false;
  Progress lastReported_;

  // Last, so that it starts when everything else is ready.
  DeviceThread thread_;
};

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_LINK_H
