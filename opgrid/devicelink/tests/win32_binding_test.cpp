// SPDX-License-Identifier: MIT
// The binding on 32-bit Windows against the real lineio.dll, found by the
// name "lineio" beside the test program: the routines are called with the
// system's calling convention (a mismatch would unbalance the stack at the
// first call with an argument), the double argument of DELAY and the double
// result of TIMEREAD pass intact, and a missing library or routine is named.
// No test here names a port that exists: the port text is "COM:...".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "devicelink/device_link.h"
#include "devicelink/device_thread.h"
#include "devicelink/lineio_binding.h"
#include "editor/program_listing.h"

namespace {

using opgrid::devicelink::DeviceLink;
using opgrid::devicelink::LineioBinding;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RecordingView final : public opgrid::devicelink::DeviceView {
 public:
  std::string portNumber;
  std::string portState = "geschlossen";
  std::string outputs = "-";
  std::vector<std::string> messages;
  std::string PortNumberText() const override { return portNumber; }
  std::string PageCountText() const override { return "0"; }
  void SetPortStateCaption(std::string_view caption) override { portState = caption; }
  void SetOutputsCaption(std::string_view caption) override { outputs = caption; }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool Ask(std::string_view) override { return false; }
};

TEST(Win32Binding, CallsTheLibraryWithItsCallingConvention) {
  LineioBinding lineio;
  lineio.TIMEINIT();
  const double before = lineio.Call<opgrid::devicelink::Routine::TIMEREAD>();
  lineio.DELAY(30.0);
  const double waited = lineio.Call<opgrid::devicelink::Routine::TIMEREAD>() - before;
  EXPECT_GE(waited, 30.0);
  EXPECT_LT(waited, 5000.0);
  EXPECT_EQ(lineio.OPENCOM("COM:19200,N,8,1"), 0);
  lineio.TIMEOUTS(300);
  lineio.DTR(1);
  lineio.DTR(0);
  EXPECT_EQ(lineio.CTS(), 0);
  EXPECT_EQ(lineio.DCD(), 0);
  lineio.CLOSECOM();
}

TEST(Win32Binding, TheDeviceLinkRunsOverTheLibraryOnItsThread) {
  RecordingView view;
  opgrid::editor::ProgramListing program;
  int missingCalls = 0;
  auto panel = opgrid::devicelink::CreateDeviceLink(view, program, [&] { ++missingCalls; });
  auto &link = *panel;
  link.OpenPort();  // "COM:" names no port
  EXPECT_EQ(view.portState, "geschlossen");
  EXPECT_THAT(view.messages, ElementsAre("Schnittstelle nicht verfügbar"));
  // The clock is calibrated now, so a reset takes its 400 ms.
  const auto start = std::chrono::steady_clock::now();
  link.PulseReset();
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed.count(), 390.0);
  EXPECT_LT(elapsed.count(), 5000.0);
  link.PressS2();
  EXPECT_EQ(view.outputs, "0");  // no port: every line reads 0
  link.ClosePort();
  EXPECT_EQ(missingCalls, 0);
}

TEST(Win32Binding, AMissingLibraryOrRoutineIsNamed) {
  RecordingView view;
  opgrid::editor::ProgramListing program;
  int missingCalls = 0;
  opgrid::devicelink::WindowQueue queue;
  // Plays the window for the posting link until the operation has ended.
  class Window final : public opgrid::devicelink::DeviceWindow {
   public:
    Window(RecordingView &view, opgrid::devicelink::WindowQueue &queue) : view_(view), queue_(queue) {}
    std::string PortNumberText() const override { return ""; }
    std::string PageCountText() const override { return "0"; }
    void SetPortStateCaption(std::string_view caption) override { view_.SetPortStateCaption(caption); }
    void SetOutputsCaption(std::string_view caption) override { view_.SetOutputsCaption(caption); }
    void ShowMessage(std::string_view text) override { view_.ShowMessage(text); }
    bool Ask(std::string_view) override { return false; }
    void Post(std::function<void()> task) override { queue_.Post(std::move(task)); }
    void OperationStarted() override {}
    void ShowProgress(const opgrid::devicelink::Progress &) override {}
    void HideProgress() override {}
    void OperationEnded() override { ended = true; }
    void DeviceClosed() override { ended = true; }
    bool ended = false;

   private:
    RecordingView &view_;
    opgrid::devicelink::WindowQueue &queue_;
  } window(view, queue);
  auto run = [&](DeviceLink &link, bool (opgrid::devicelink::DeviceControl::*operation)()) {
    window.ended = false;
    ASSERT_TRUE((link.*operation)());
    queue.RunUntil([&] { return window.ended; });
  };
  LineioBinding missingLibrary("lineio-not-here");
  DeviceLink noLibrary(window, program, missingLibrary, [&] { ++missingCalls; });
  run(noLibrary, &opgrid::devicelink::DeviceControl::ClosePort);
  // kernel32 is a library without any of lineio's routines.
  LineioBinding otherLibrary("kernel32");
  DeviceLink noRoutine(window, program, otherLibrary, [&] { ++missingCalls; });
  run(noRoutine, &opgrid::devicelink::DeviceControl::OpenPort);
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_THAT(view.messages[0], HasSubstr("\"lineio-not-here\""));
  EXPECT_THAT(view.messages[1], HasSubstr("\"OPENCOM\""));
  EXPECT_THAT(view.messages[1], HasSubstr("\"kernel32\""));
  EXPECT_EQ(missingCalls, 2);
}

}  // namespace
