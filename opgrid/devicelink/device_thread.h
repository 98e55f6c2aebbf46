// SPDX-License-Identifier: MIT
// The device thread.
#ifndef OPGRID_DEVICELINK_DEVICE_THREAD_H
#define OPGRID_DEVICELINK_DEVICE_THREAD_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace opgrid::devicelink {

// One long-lived thread that runs jobs one at a time, in the order they were
// handed over; started at construction and ended by Stop() or the destructor.
// Whether a job may be handed over at all is its owner's decision.
class DeviceThread {
 public:
  DeviceThread();
  ~DeviceThread();
  DeviceThread(const DeviceThread &) = delete;
  DeviceThread &operator=(const DeviceThread &) = delete;

  // Hands `job` to the thread, to run after those handed over before; false,
  // and `job` is dropped, once the thread has been stopped.
  bool Run(std::function<void()> job);
  // Waits until the running job (if any) has returned, then ends the thread;
  // jobs not yet started are dropped. The running job itself must be brought
  // to an end by its owner.
  void Stop();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_DEVICE_THREAD_H
