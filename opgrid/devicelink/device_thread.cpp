// SPDX-License-Identifier: MIT
#include "devicelink/device_thread.h"

#include <utility>

namespace opgrid::devicelink {

// A mutex-guarded queue on each side carries closures between threads: a worker loop takes jobs
// until it is stopped, and a waiting thread drains tasks until its condition holds. Both run a
// closure with the mutex released, so it may itself queue another.
DeviceThread::DeviceThread() : thread_([this] { Loop(); }) {}

DeviceThread::~DeviceThread() { Stop(); }

bool DeviceThread::Run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
  return true;
}

void DeviceThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeviceThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    // Tested before the queue is read, so jobs still waiting at a stop never start.
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
}

}  // namespace opgrid::devicelink
