// The seam between the window and the device link. The window calls
// DevicePanel for each button of its device panel and when it closes; the
// device link reads and writes the few controls it needs through DeviceView.
// Neither side knows the other's toolkit, so the device link is tested
// without a window.
#ifndef OPGRID_DEVICELINK_DEVICE_PANEL_H
#define OPGRID_DEVICELINK_DEVICE_PANEL_H

#include <memory>
#include <string>
#include <string_view>

namespace opgrid::editor {
class ProgramListing;
}

namespace opgrid::devicelink {

// What the device link needs from the window.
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

 protected:
  ~DeviceView() = default;
};

// The operations behind the device panel's buttons and the window's closing.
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

// The device link over lineio, which it loads by name at the first call of
// one of its routines (never here). It reads `program` and never changes it;
// both arguments must outlive the result.
std::unique_ptr<DevicePanel> CreateDeviceLink(DeviceView &view, const editor::ProgramListing &program);

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_PANEL_H
