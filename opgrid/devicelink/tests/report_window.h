// SPDX-License-Identifier: MIT
// A window for the device link's tests and benchmark, without a toolkit: it
// takes the link's reports on the test's thread and writes them into the
// same timeline as the library calls.
#ifndef OPGRID_DEVICELINK_TESTS_REPORT_WINDOW_H
#define OPGRID_DEVICELINK_TESTS_REPORT_WINDOW_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "devicelink/device_panel.h"
#include "fake_lineio.h"

namespace opgrid::devicelink {

// How gtest shows a progress report, e.g. "600 ms, 0". Here, where every test
// that keeps the progress sees it, so that each prints it the same way.
inline void PrintTo(const Progressed &progressed, std::ostream *out) {
  *out << progressed.doneMs << " ms, " << progressed.itemsDone;
}

}  // namespace opgrid::devicelink

namespace devicelink_test {

// Plays the window's part for the device link, with the test's thread as the
// window's thread: the link wakes it, and it takes the reports. What the link
// reports goes into `timeline` (the double's call record, when given) as
// pseudo-calls beside the library calls: "Opened=1", "Closed", "Outputs=9",
// "Stopped=1" (the items done), "Refused", "Missing=<text>". A job reports
// these only after its last library call, and the test's thread notes them
// only when it takes them, so the record stays in the order things happened.
// Progress is kept in `progress` only: it is reported between calls.
class ReportWindow {
 public:
  using DeviceJobs = opgrid::devicelink::DeviceJobs;
  using Report = opgrid::devicelink::Report;

  explicit ReportWindow(std::vector<fake_lineio::Call> *timeline = nullptr) : timeline_(timeline) {}

  // The wake-up to make the link with; the link must end before this does.
  opgrid::devicelink::WakeUp WakeUp() {
    return [this] { Post(nullptr); };
  }

  std::vector<opgrid::devicelink::Progressed> progress;
  std::vector<std::string> missing;  // of each LibraryMissing: "library" or "library" "routine"
  int ended = 0;                     // JobEnded reports taken

  // Hands a job over through `start` and plays the window until it has ended.
  void Do(DeviceJobs &link, const std::function<void()> &start) {
    const int before = ended;
    start();
    RunUntil(link, [&] { return ended > before; });
  }
  // Plays the window: takes the reports and runs the tasks posted to it,
  // until `done()`.
  void RunUntil(DeviceJobs &link, const std::function<bool()> &done) {
    for (;;) {
      while (std::optional<Report> report = link.NextReport()) Take(*report);
      if (done()) return;
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      if (task) task();
    }
  }
  // From the device thread (a hook of the double): runs `task` on the window
  // thread, as a user's click in the middle of an operation, and waits for it.
  void Interject(std::function<void()> task) {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    Post([&] {
      task();
      std::lock_guard lock(mutex);
      done = true;
      doneChanged.notify_all();
    });
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
  }

 private:
  template <class... Visitors>
  struct Overloaded : Visitors... {
    using Visitors::operator()...;
  };

  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  void Take(const Report &report) {
    using namespace opgrid::devicelink;
    std::visit(Overloaded{
                   [&](const Progressed &progressed) { progress.push_back(progressed); },
                   [&](const PortOpened &opened) { Note(std::string("Opened=") + (opened.opened ? "1" : "0")); },
                   [&](const PortClosed &) { Note("Closed"); },
                   [&](const OutputsRead &outputs) { Note("Outputs=" + std::to_string(outputs.value)); },
                   [&](const Stopped &stopped) { Note("Stopped=" + std::to_string(stopped.itemsDone)); },
                   [&](const PageCountRefused &) { Note("Refused"); },
                   [&](const LibraryMissing &library) {
                     // Each part quoted, the system's reason left out.
                     std::string text = "\"" + library.library + "\"";
                     if (!library.routine.empty()) text += " \"" + library.routine + "\"";
                     missing.push_back(text);
                     Note("Missing=" + text);
                   },
                   [&](const JobEnded &) { ++ended; },
               },
               report);
  }
  void Note(std::string what) {
    if (timeline_ != nullptr) timeline_->push_back({std::move(what), "", 0, 0});
  }

  std::vector<fake_lineio::Call> *timeline_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// The calls of a record as texts, e.g. {"RTS(1)", "DELAY(600)", "Label21=0"}.
inline std::vector<std::string> Texts(const std::vector<fake_lineio::Call> &calls) {
  std::vector<std::string> texts;
  for (const auto &call : calls) texts.push_back(call.Text());
  return texts;
}

}  // namespace devicelink_test

#endif  // OPGRID_DEVICELINK_TESTS_REPORT_WINDOW_H
