// SPDX-License-Identifier: MIT
// Stands in for the device link in the window's tests: records which
// operation each call was and, as the device link does, makes the window busy
// at once; the test ends the operation (Finish) or lets the port close
// (Closed) when it chooses, as the device thread would.
#ifndef OPGRID_WINDOW_TESTS_RECORDING_PANEL_H
#define OPGRID_WINDOW_TESTS_RECORDING_PANEL_H

#include <string>
#include <vector>

#include "devicelink/device_panel.h"

namespace window_test {

class RecordingControl final : public opgrid::devicelink::DeviceControl {
 public:
  explicit RecordingControl(opgrid::devicelink::DeviceWindow &window) : window_(window) {}

  bool OpenPort() override { return Start("OpenPort"); }
  bool ClosePort() override { return Start("ClosePort"); }
  bool PulseReset() override { return Start("PulseReset"); }
  bool PressS2() override { return Start("PressS2"); }
  bool SelectPage() override { return Start("SelectPage"); }
  bool TransferProgram() override { return Start("TransferProgram"); }
  void Cancel() override { calls.push_back("Cancel"); }
  void WindowClosing() override { calls.push_back("WindowClosing"); }
  bool Busy() const override { return busy_; }

  // The running operation ends, as the device thread reports it.
  void Finish() {
    busy_ = false;
    window_.OperationEnded();
  }
  // The port is closed after WindowClosing().
  void Closed() { window_.DeviceClosed(); }

  std::vector<std::string> calls;
  // Operations end at once unless set.
  bool holds = false;

 private:
  bool Start(const char *operation) {
    if (busy_) return false;
    calls.push_back(operation);
    busy_ = true;
    window_.OperationStarted();
    if (!holds) Finish();
    return true;
  }

  opgrid::devicelink::DeviceWindow &window_;
  bool busy_ = false;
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
