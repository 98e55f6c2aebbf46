// SPDX-License-Identifier: MIT
// Test-side helpers: the lineio double's state as the binding loaded it, a
// window that writes what the link does to it into the same timeline as the
// library calls, and a decoder of keyed bytes.
#ifndef OPGRID_DEVICELINK_TESTS_TEST_SUPPORT_H
#define OPGRID_DEVICELINK_TESTS_TEST_SUPPORT_H

#include <dlfcn.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devicelink/device_panel.h"
#include "devicelink/device_thread.h"
#include "fake_lineio.h"

namespace devicelink_test {

// The double's state in the library found as "liblineio.so.1" (LD_LIBRARY_PATH
// points at the double). Loads the library if nothing has loaded it yet.
inline fake_lineio::State &FakeState() {
  void *library = dlopen("liblineio.so.1", RTLD_NOW);
  if (library == nullptr) throw std::runtime_error(std::string("no lineio double: ") + dlerror());
  auto state = reinterpret_cast<FakeLineioStateFunction>(dlsym(library, kFakeLineioStateFunction));
  if (state == nullptr) throw std::runtime_error("liblineio.so.1 is not the test double");
  return *state();
}

// Whether any library named liblineio.so.1 is loaded in this process.
inline bool LineioLoaded() {
  void *library = dlopen("liblineio.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

// A window whose texts the test sets, with the test's thread as its window
// thread: what the device link posts runs inside Do(), RunUntilClosed() and
// the like. What the link does to it goes into `timeline` (the double's call
// record, when given) as pseudo-calls: "Label11=geöffnet", "Label21=9",
// "Message=...", "Ask=...", "Text2?", "Text4?". Message and Ask are noted
// when they return, that is once the user has answered. Progress is kept in
// `progress` only: the device thread does not wait for it, so it must not
// touch the record.
class TimelineView final : public opgrid::devicelink::DeviceWindow {
 public:
  using DeviceControl = opgrid::devicelink::DeviceControl;

  explicit TimelineView(std::vector<fake_lineio::Call> *timeline = nullptr) : timeline_(timeline) {}

  std::string portNumber = "1";
  std::string pageCount = "0";
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answer = false;  // to every question
  std::function<void()> whileAsking;  // runs while a question is shown
  std::string portState = "geschlossen";
  std::string outputs = "0";
  std::vector<opgrid::devicelink::Progress> progress;
  int started = 0;
  int ended = 0;
  int progressHidden = 0;
  bool deviceClosed = false;

  std::string PortNumberText() const override {
    Note("Text2?");
    return portNumber;
  }
  std::string PageCountText() const override {
    Note("Text4?");
    return pageCount;
  }
  void SetPortStateCaption(std::string_view caption) override {
    portState = caption;
    Note("Label11=" + portState);
  }
  void SetOutputsCaption(std::string_view caption) override {
    outputs = caption;
    Note("Label21=" + outputs);
  }
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    Note("Message=" + messages.back());
  }
  bool Ask(std::string_view question) override {
    questions.emplace_back(question);
    if (whileAsking) whileAsking();
    Note("Ask=" + questions.back());
    return answer;
  }
  void Post(std::function<void()> task) override { queue_.Post(std::move(task)); }
  void OperationStarted() override { ++started; }
  void ShowProgress(const opgrid::devicelink::Progress &shown) override { progress.push_back(shown); }
  void HideProgress() override { ++progressHidden; }
  void OperationEnded() override { ++ended; }
  void DeviceClosed() override { deviceClosed = true; }

  // Clicks the button of `operation` and plays the window until the
  // operation has ended; false when the link refused it.
  bool Do(DeviceControl &link, bool (DeviceControl::*operation)()) {
    const int before = ended;
    if (!(link.*operation)()) return false;
    queue_.RunUntil([&] { return ended > before; });
    return true;
  }
  // Closes the window and plays it until the link says the program may end.
  void Close(DeviceControl &link) {
    link.WindowClosing();
    RunUntilClosed();
  }
  void RunUntilClosed() {
    queue_.RunUntil([&] { return deviceClosed; });
  }
  // Plays the window until `done()`.
  void RunUntil(const std::function<bool()> &done) { queue_.RunUntil(done); }
  // Posts `task` to the window thread without waiting for it.
  void PostTask(std::function<void()> task) { queue_.Post(std::move(task)); }
  // From the device thread (a hook of the double): runs `task` on the window
  // thread, as a user's click in the middle of an operation, and waits for it.
  void Interject(std::function<void()> task) {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    queue_.Post([&] {
      task();
      std::lock_guard lock(mutex);
      done = true;
      doneChanged.notify_all();
    });
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
  }

 private:
  void Note(std::string what) const {
    if (timeline_ != nullptr) timeline_->push_back({std::move(what), "", 0, 0});
  }
  std::vector<fake_lineio::Call> *timeline_;
  opgrid::devicelink::WindowQueue queue_;
};

// A press of S1 and of S2 as library calls, and the read-back of the outputs
// with its caption (all outputs off).
inline const std::vector<std::string> kS1Press = {"DTR(1)", "DELAY(300)", "DTR(0)", "DELAY(300)"};
inline const std::vector<std::string> kS2Press = {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)"};
inline const std::vector<std::string> kReadBack = {"CTS", "DSR", "RI", "DCD", "Label21=0"};

// Appends `calls` to `into`, `times` times over.
inline void Append(std::vector<std::string> &into, const std::vector<std::string> &calls, int times = 1) {
  for (int i = 0; i < times; ++i) into.insert(into.end(), calls.begin(), calls.end());
}

// The calls of a record as texts, e.g. {"RTS(1)", "DELAY(600)", "Label21=0"}.
inline std::vector<std::string> Texts(const std::vector<fake_lineio::Call> &calls) {
  std::vector<std::string> texts;
  for (const auto &call : calls) texts.push_back(call.Text());
  return texts;
}

// Turns a recorded transfer back into the bytes it keyed. A press of S1 must be
// DTR(1), DELAY(300), DTR(0), DELAY(300); a press of S2 RTS(1), DELAY(600),
// RTS(0), DELAY(600). A digit is the number of S1 presses before an S2, minus
// one; two digits make a byte. The record must end with the read-back CTS,
// DSR, RI, DCD, followed by the caption of Label21 where the record holds the
// view's captions too. Anything else is an error.
struct Decoded {
  std::vector<int> bytes;
  std::string error;  // empty when the record is a well-formed transfer
};

inline Decoded DecodeTransfer(const std::vector<fake_lineio::Call> &calls) {
  Decoded result;
  auto at = [&](std::size_t i) { return i < calls.size() ? calls[i].Text() : std::string("(end)"); };
  auto press = [&](std::size_t i, const char *line, const char *held) {
    return at(i) == std::string(line) + "(1)" && at(i + 1) == std::string("DELAY(") + held + ")" &&
           at(i + 2) == std::string(line) + "(0)" && at(i + 3) == std::string("DELAY(") + held + ")";
  };
  std::size_t i = 0;
  int s1Presses = 0;
  int highDigit = -1;  // -1 while the byte's first digit is awaited
  while (i < calls.size() && calls[i].routine != "CTS") {
    if (press(i, "DTR", "300")) {
      ++s1Presses;
    } else if (press(i, "RTS", "600")) {
      if (s1Presses < 1 || s1Presses > 16) {
        result.error = "S2 after " + std::to_string(s1Presses) + " presses of S1 at call " + std::to_string(i);
        return result;
      }
      if (highDigit >= 0) {
        result.bytes.push_back(16 * highDigit + s1Presses - 1);
        highDigit = -1;
      } else {
        highDigit = s1Presses - 1;
      }
      s1Presses = 0;
    } else {
      result.error = "unexpected call " + at(i) + " at call " + std::to_string(i);
      return result;
    }
    i += 4;
  }
  if (s1Presses != 0 || highDigit >= 0) result.error = "a digit or byte left incomplete";
  const std::vector<std::string> readBack = {at(i), at(i + 1), at(i + 2), at(i + 3)};
  const std::size_t end = at(i + 4).rfind("Label21=", 0) == 0 ? i + 5 : i + 4;
  if (readBack != std::vector<std::string>{"CTS", "DSR", "RI", "DCD"} || end != calls.size()) {
    result.error = "the transfer does not end with the read-back, at call " + std::to_string(i);
  }
  return result;
}

}  // namespace devicelink_test

#endif  // OPGRID_DEVICELINK_TESTS_TEST_SUPPORT_H
