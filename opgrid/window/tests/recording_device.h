// SPDX-License-Identifier: MIT
// Stands in for the device link in the window's tests: writes down each job
// and stop the window asks for, and reports what the test tells it to, as
// the device thread would: Report() queues a report and wakes the window
// (when given a wake-up) on the test's thread. Unless `holds` is set, every
// job ends at once (JobEnded, and nothing else).
#ifndef OPGRID_WINDOW_TESTS_RECORDING_DEVICE_H
#define OPGRID_WINDOW_TESTS_RECORDING_DEVICE_H

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devicelink/device_panel.h"

namespace window_test {

class RecordingDevice final : public opgrid::devicelink::DeviceJobs {
 public:
  explicit RecordingDevice(opgrid::devicelink::WakeUp wake = {}) : wake_(std::move(wake)) {}

  void OpenPort(std::string portNumber) override { Job("OpenPort(" + portNumber + ")"); }
  void CalibrateClock() override { Job("CalibrateClock"); }
  void ClosePort() override { Job("ClosePort"); }
  void PulseReset() override { Job("PulseReset"); }
  void PressS2() override { Job("PressS2"); }
  void SelectPage(std::optional<int> pages) override {
    Job("SelectPage(" + (pages ? std::to_string(*pages) : std::string("refused")) + ")");
  }
  void ReadOutputs() override { Job("ReadOutputs"); }
  void TransferProgram(std::span<const std::uint8_t> bytes) override {
    std::string call = "TransferProgram(";
    for (std::size_t i = 0; i < bytes.size(); ++i) call += (i > 0 ? " " : "") + std::to_string(bytes[i]);
    Job(call + ")");
  }
  void ClosePortForExit() override { Job("ClosePortForExit"); }
  void Cancel() override { calls.push_back("Cancel"); }
  void Abandon() override { calls.push_back("Abandon"); }
  std::optional<opgrid::devicelink::Report> NextReport() override {
    if (reports_.empty()) return std::nullopt;
    opgrid::devicelink::Report report = std::move(reports_.front());
    reports_.pop_front();
    return report;
  }

  // Queues `report` (one of the report types) as the running job's, and
  // wakes the window.
  template <typename Reported>
  void Report(Reported report) {
    reports_.emplace_back(std::move(report));
    if (wake_) wake_();
  }
  // The oldest job not yet ended ends.
  void Finish() {
    if (running_ > 0) --running_;
    Report(opgrid::devicelink::JobEnded{});
  }
  int Running() const { return running_; }

  std::vector<std::string> calls;
  // Jobs end at once unless set.
  bool holds = false;

 private:
  void Job(std::string call) {
    calls.push_back(std::move(call));
    ++running_;
    if (!holds) Finish();
  }

  opgrid::devicelink::WakeUp wake_;
  std::deque<opgrid::devicelink::Report> reports_;
  int running_ = 0;
};

// The device panel's buttons and the job each hands over (the page count 0,
// the port number 1, an empty program).
struct DeviceButton {
  const char *button;
  const char *job;
};
inline constexpr DeviceButton kDeviceButtons[] = {
    {"Command188", "OpenPort(1)"},      {"Command189", "ClosePort"},  {"Command89", "PulseReset"},
    {"Command90", "PressS2"},           {"Command197", "SelectPage(0)"},
    {"Command190", "TransferProgram()"},
};

}  // namespace window_test

#endif  // OPGRID_WINDOW_TESTS_RECORDING_DEVICE_H
