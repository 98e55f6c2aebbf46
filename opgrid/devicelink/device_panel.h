// SPDX-License-Identifier: MIT
// The seam between the window and the device link.
//
// Threads. Every device operation (open, close, RESET, S2, page selection,
// transfer, and the close when the window closes) runs on the device link's
// one device thread; every lineio call, the loading of the library included,
// is made there, one at a time. The window never calls the library.
//
// Posting form (DeviceControl, DeviceWindow; StartDeviceLink):
// - The window calls DeviceControl only on its own thread; each call returns
//   at once. An operation asked for while one runs is refused (returns false
//   and changes nothing).
// - When an operation is accepted, the link takes the texts it needs (Text2,
//   Text4) and a copy of the program's byte entries there and then, calls
//   OperationStarted(), and hands the operation to the device thread.
// - The device thread reaches the window only through DeviceWindow::Post. The
//   closures it posts call the other DeviceWindow methods on the window
//   thread: captions, message boxes and questions (the device thread waits
//   until they have returned, so nothing is called on the port meanwhile),
//   progress (it does not wait), and at the end OperationEnded().
// - Page selection and transfer report progress: ShowProgress() once before
//   the first key and again after each key press that changes what it shows,
//   HideProgress() when the keying ends. RESET, S2, open and close report
//   none (a busy cursor is enough for them). The dialog's "Abbrechen" calls Cancel(): the operation stops after
//   the release of the key being pressed, never with a key held.
// - WindowClosing() stops a running operation as Cancel() does (without its
//   message), closes the port, and calls DeviceClosed(): from then on the
//   program may end. Destroying the link without WindowClosing() stops the
//   thread the same way but calls nothing more.
//
// Waiting form (DevicePanel, DeviceView; CreateDeviceLink): the same device
// thread, for a window that holds its own thread for each operation, as the
// window did before it posted. Each call returns when the operation has
// ended; message boxes and questions are shown on the calling thread
// meanwhile.
//
// Neither side knows the other's toolkit, so the device link is tested
// without a window.
#ifndef OPGRID_DEVICELINK_DEVICE_PANEL_H
#define OPGRID_DEVICELINK_DEVICE_PANEL_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace opgrid::editor {
class ProgramListing;
}

namespace opgrid::devicelink {

// The few controls of the window that the device link reads and writes, on
// the window's thread.
class DeviceView {
 public:
  // The text of Text2 (the port number as typed), in the local 8-bit encoding.
  virtual std::string PortNumberText() const = 0;
  // The text of Text4 (the page count as typed), in the local 8-bit encoding.
  virtual std::string PageCountText() const = 0;
  // Sets the caption of Label11, the port state (UTF-8).
  virtual void SetPortStateCaption(std::string_view caption) = 0;
  // Sets the caption of Label21, the controller's outputs (UTF-8).
  virtual void SetOutputsCaption(std::string_view caption) = 0;
  // Shows a modal message box with `text` (UTF-8), an OK button only and the
  // program's name as its caption; returns when the user has dismissed it.
  virtual void ShowMessage(std::string_view text) = 0;
  // Asks `question` (UTF-8) in a modal box with the buttons "Ja" and "Nein"
  // and the program's name as its caption; true when the user chose "Ja".
  virtual bool Ask(std::string_view question) = 0;

 protected:
  ~DeviceView() = default;
};

// What a long operation shows in its progress dialog.
struct Progress {
  std::string title;  // the dialog's caption: "Übertragung", "Seite auswählen"
  std::string text;   // "Byte 12 von 41 – noch 2:31 min"
  double fraction = 0;  // of the planned time done, 0 to 1
  int percent = 0;      // the same in whole percent, rounded down
};

// The window as the posting device link uses it. Post may be called from any
// thread; everything else is called on the window thread only, by closures
// that the link posts (or, for OperationStarted, inside the DeviceControl
// call that started the operation).
class DeviceWindow : public DeviceView {
 public:
  // Runs `task` on the window thread, soon, in the order of posting; never
  // inside the call. Qt: a queued invocation on the window; Win32: a message
  // posted to the window carrying the task. A task that can no longer run
  // because the window is gone is dropped.
  virtual void Post(std::function<void()> task) = 0;
  // An operation has been accepted: show the busy cursor and drop the clicks
  // and keys meant for the window's controls until OperationEnded().
  virtual void OperationStarted() = 0;
  // Shows the modal progress dialog with an "Abbrechen" button that calls
  // DeviceControl::Cancel(), or updates it when it is shown.
  virtual void ShowProgress(const Progress &progress) = 0;
  // Removes the progress dialog (nothing when none is shown).
  virtual void HideProgress() = 0;
  // The operation has ended: normal cursor, input is taken again.
  virtual void OperationEnded() = 0;
  // After WindowClosing(): the port is closed and the device thread idle; the
  // program may end now.
  virtual void DeviceClosed() = 0;

 protected:
  ~DeviceWindow() = default;
};

// The device panel's buttons for the posting window. Window thread only.
class DeviceControl {
 public:
  // Each starts its operation on the device thread and returns true, or
  // returns false and changes nothing when an operation runs (or the window
  // is closing).
  virtual bool OpenPort() = 0;         // "Open"
  virtual bool ClosePort() = 0;        // "Close"
  virtual bool PulseReset() = 0;       // "RESET"
  virtual bool PressS2() = 0;          // "S2"
  virtual bool SelectPage() = 0;       // "auswählen"
  virtual bool TransferProgram() = 0;  // "YKV-Prog"
  // "Abbrechen": the running page selection or transfer stops at the next
  // safe point and says how far it got. Nothing when no operation runs.
  virtual void Cancel() = 0;
  // The window is being closed; see the top of this file.
  virtual void WindowClosing() = 0;
  // Whether an operation runs (from its start until OperationEnded()).
  virtual bool Busy() const = 0;

  virtual ~DeviceControl() = default;
};

// The device link over lineio (loaded by name at the first call of one of its
// routines, never here), with its device thread already running. It reads
// `program` only inside the DeviceControl calls and never changes it; both
// arguments must outlive the result.
std::unique_ptr<DeviceControl> StartDeviceLink(DeviceWindow &window, const editor::ProgramListing &program);

// The device panel's buttons for a window that waits: each call returns when
// its operation has ended.
class DevicePanel {
 public:
  virtual void OpenPort() = 0;          // "Open"
  virtual void ClosePort() = 0;         // "Close"
  virtual void PulseReset() = 0;        // "RESET"
  virtual void PressS2() = 0;           // "S2"
  virtual void SelectPage() = 0;        // "auswählen"
  virtual void TransferProgram() = 0;   // "YKV-Prog"
  virtual void WindowClosing() = 0;     // the window is being closed

  virtual ~DevicePanel() = default;
};

// The waiting device link. A missing library or routine is named in a
// message and the window stays; `afterLibraryMissing`, when given, is called
// once that message has been dismissed (a window whose composition still
// ends the program there passes it).
std::unique_ptr<DevicePanel> CreateDeviceLink(DeviceView &view, const editor::ProgramListing &program,
                                              std::function<void()> afterLibraryMissing = {});

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_PANEL_H
