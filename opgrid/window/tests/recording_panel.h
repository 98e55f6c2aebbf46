// Stands in for the device link in the window's tests: records which
// operation each call was, and runs `whileWorking` inside each, where the
// real device link holds the window's thread.
#ifndef OPGRID_WINDOW_TESTS_RECORDING_PANEL_H
#define OPGRID_WINDOW_TESTS_RECORDING_PANEL_H

#include <functional>
#include <string>
#include <vector>

#include "devicelink/device_panel.h"

namespace window_test {

class RecordingPanel final : public opgrid::devicelink::DevicePanel {
 public:
  void OpenPort() override { Record("OpenPort"); }
  void ClosePort() override { Record("ClosePort"); }
  void PulseReset() override { Record("PulseReset"); }
  void PressS2() override { Record("PressS2"); }
  void SelectPage() override { Record("SelectPage"); }
  void TransferProgram() override { Record("TransferProgram"); }
  void WindowClosing() override { Record("WindowClosing"); }

  std::vector<std::string> calls;
  std::function<void()> whileWorking;

 private:
  void Record(const char *operation) {
    calls.push_back(operation);
    if (whileWorking) whileWorking();
  }
};

// The device panel's buttons and the operation each starts.
struct DeviceButton {
  const char *button;
  const char *operation;
};
inline constexpr DeviceButton kDeviceButtons[] = {
    {"Command188", "OpenPort"},   {"Command189", "ClosePort"},  {"Command89", "PulseReset"},
    {"Command90", "PressS2"},     {"Command197", "SelectPage"}, {"Command190", "TransferProgram"},
};

}  // namespace window_test

#endif  // OPGRID_WINDOW_TESTS_RECORDING_PANEL_H
