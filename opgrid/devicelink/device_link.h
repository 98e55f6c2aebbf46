// SPDX-License-Identifier: MIT
// The device link: opens and closes the port, presses the controller's keys
// S1 and S2 and its reset over the port's modem control lines, reads its four
// outputs back over the modem status lines, selects a page and keys a whole
// program in. Every job is a fixed sequence of lineio calls made on the
// link's device thread; the waits are the library's. See device_panel.h for
// the threads, the reports and stopping.
#ifndef OPGRID_DEVICELINK_DEVICE_LINK_H
#define OPGRID_DEVICELINK_DEVICE_LINK_H

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devicelink/device_panel.h"
#include "devicelink/device_thread.h"
#include "devicelink/lineio_binding.h"

namespace opgrid::devicelink {

class DeviceLink final : public DeviceJobs {
 public:
  // `lineio` must outlive the link; `wake` is called on the device thread.
  DeviceLink(LineioBinding &lineio, WakeUp wake);
  // Window thread, never from inside a job.
  ~DeviceLink() override;
  DeviceLink(const DeviceLink &) = delete;
  DeviceLink &operator=(const DeviceLink &) = delete;

  void OpenPort(std::string portNumber) override;
  void CalibrateClock() override;
  void ClosePort() override;
  void PulseReset() override;
  void PressS2() override;
  void SelectPage(std::optional<int> pages) override;
  void ReadOutputs() override;
  void TransferProgram(std::span<const std::uint8_t> bytes) override;
  void ClosePortForExit() override;
  void Cancel() override;
  void Abandon() override;
  std::optional<Report> NextReport() override;

 private:
  enum class Stop { None, Cancel, Abandon };

  // Window thread: clears the stop flag and hands `job` to the device thread.
  void Hand(std::function<void()> job);

  // Device thread.
  void Execute(const std::function<void()> &job);
  void Post(Report report);
  // A safe point after `ms` more of the plan have passed: reports the
  // progress; false when the job is to stop here.
  bool Passed(double ms);
  // The job stops at a safe point: after "Abbrechen" the outputs are read
  // back and Stopped is reported.
  void StopHere();
  void PulseS1();
  void PulseS2();
  bool KeyByte(int value);
  void SelectPages(std::optional<int> pages);
  void Transfer(const std::vector<std::uint8_t> &bytes);
  void ReadBack();

  LineioBinding &lineio_;

  std::mutex reportsMutex_;
  std::deque<Report> reports_;
  WakeUp wake_;  // under reportsMutex_; emptied when the link ends

  // Set on the window thread, read at the device thread's safe points.
  std::atomic<Stop> stop_{Stop::None};

  // Device thread only, during a page selection or transfer.
  double doneMs_ = 0;
  int itemsDone_ = 0;

  // Last, so that it starts when everything else is ready and ends first.
  DeviceThread thread_;
};

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_LINK_H
