// SPDX-License-Identifier: MIT
// The seam between the window and the device link.
//
// Threads. Every device job runs on the device link's one device thread, one
// at a time and in the order the window hands them over; every lineio call,
// the loading of the library included, is made there. The window never calls
// the library.
//
// One way. The window hands a job over with everything it needs (the port
// number as typed, the page count, the program's bytes), on its own thread;
// the call returns at once. The device thread never waits for the window:
// what a job finds out it reports, each report goes into a plain locked
// queue, and the first report into an empty queue calls the window's wake-up.
// The wake-up is called on the device thread and must only make the window
// take the reports (NextReport) soon, on its own thread; the window takes
// them until the queue is empty, or stops at a report that it must show in a
// message box first and takes the rest once the box is dismissed.
//
// A job reports, in this order: Progressed at its safe points (page selection
// and transfer only), then what it found out (PortOpened, PortClosed,
// OutputsRead, Stopped, PageCountRefused, LibraryMissing), and JobEnded last.
//
// Stopping. Cancel() ("Abbrechen") and Abandon() (the window is closing) set
// one flag that the running job reads at its safe points: after the release
// of a key and its wait, never with a key held and never inside a wait. After
// Cancel the job reads the outputs back and reports Stopped; after Abandon it
// makes no further call and reports nothing more than JobEnded. Handing a job
// over clears the flag: the window hands a job over only once the one before
// has passed its last safe point.
//
// Neither side knows the other's toolkit, so the device link is tested
// without a window and the window without the device thread.
#ifndef OPGRID_DEVICELINK_DEVICE_PANEL_H
#define OPGRID_DEVICELINK_DEVICE_PANEL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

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
inline constexpr double kRestartMs =
    timing::kRestartResetHeldMs + timing::kRestartS2HeldMs + timing::kRestartSettleMs;
inline constexpr double kPageMs =
    kAddressStepsPerPage * (2 * kS2PressMs + timing::kBetweenStepPressesMs) + timing::kAfterPageMs;

// A transfer keys the program's bytes and then this one, which ends it.
inline constexpr std::uint8_t kClosingByte = 0;

// The planned time of keying the byte `value`: 600 (high + low digit) + 3600.
constexpr double ByteKeyingMs(int value) { return kS1PressMs * (value / 16 + (value & 15) + 2) + 2 * kS2PressMs; }

// --- Reports ----------------------------------------------------------------------

// OPENCOM was made; `opened` when the low 16 bits of its result were not 0.
struct PortOpened {
  bool opened;
};
// CLOSECOM was made for "Close".
struct PortClosed {};
// The outputs were read: CTS is bit 0, DSR bit 1, RI bit 2, DCD bit 3.
struct OutputsRead {
  int value;
};
// A safe point of a page selection or transfer: `doneMs` of its planned time
// have passed and `itemsDone` pages or bytes are complete.
struct Progressed {
  double doneMs;
  int itemsDone;
  bool operator==(const Progressed &) const = default;
};
// The job stopped after "Abbrechen" with `itemsDone` pages or bytes complete;
// the outputs have been read back (OutputsRead came first).
struct Stopped {
  int itemsDone;
};
// The restart of a page selection with a count that no program has is made,
// and nothing more: the window says so, then reads back (ReadOutputs).
struct PageCountRefused {};
// The library or one of its routines is missing; the job stopped at the call
// that needed it. The library by the name it was looked for under, the
// routine by its export name (empty: the library itself is missing), and the
// system's reason where it gave one.
struct LibraryMissing {
  std::string library;
  std::string routine;
  std::string reason;
};
// The job is over; it reports nothing after this.
struct JobEnded {};

using Report =
    std::variant<PortOpened, PortClosed, OutputsRead, Progressed, Stopped, PageCountRefused, LibraryMissing, JobEnded>;

// --- Jobs ------------------------------------------------------------------------------

// The jobs of the device panel, handed to the device thread. Window thread
// only; each call returns at once.
class DeviceJobs {
 public:
  // "Open": OPENCOM("COM" + the number as typed + ":19200,N,8,1"); reports
  // PortOpened.
  virtual void OpenPort(std::string portNumber) = 0;
  // After every attempt to open: calibrates the clock that the waits run on
  // and sets the timeouts that replace those of the open (TIMEINIT,
  // TIMEOUTS(300)).
  virtual void CalibrateClock() = 0;
  // "Close": CLOSECOM; reports PortClosed.
  virtual void ClosePort() = 0;
  // "RESET": the reset held for 200 ms, then 200 ms.
  virtual void PulseReset() = 0;
  // "S2": one press of S2, then the outputs are read.
  virtual void PressS2() = 0;
  // "auswählen": restarts the controller with S2 held, then steps `pages`
  // whole pages (0 to the most any program has) and reads the outputs. A
  // count that no program has (nothing) is refused once the restart has been
  // made: PageCountRefused instead of the pages and the read-back.
  virtual void SelectPage(std::optional<int> pages) = 0;
  // Reads the outputs; reports OutputsRead.
  virtual void ReadOutputs() = 0;
  // "YKV-Prog": keys `bytes` (copied here) and then kClosingByte, each as two
  // hexadecimal digits, a digit d as d + 1 presses of S1 and one of S2, then
  // reads the outputs.
  virtual void TransferProgram(std::span<const std::uint8_t> bytes) = 0;
  // The window is closing: CLOSECOM, unless the library could not be loaded
  // (then nothing can be open, and it is not asked for again).
  virtual void ClosePortForExit() = 0;
  // See "Stopping" above. Cancel stops only a page selection or transfer.
  virtual void Cancel() = 0;
  virtual void Abandon() = 0;
  // The oldest report not yet taken, or nothing.
  virtual std::optional<Report> NextReport() = 0;

  virtual ~DeviceJobs() = default;
};

// Called on the device thread when a report arrives in an empty queue.
using WakeUp = std::function<void()>;

// The device link over the process's lineio (loaded by name at the first call
// of one of its routines, never here), with its device thread running.
// Destroying it abandons the running job, drops those not yet started and
// waits for the running one to stop; from then on it wakes nobody.
std::unique_ptr<DeviceJobs> StartDeviceLink(WakeUp wake);

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_PANEL_H
