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
#include "devicelink/lineio_binding.h"
#include "report_window.h"

namespace {

using opgrid::devicelink::DeviceLink;
using opgrid::devicelink::LineioBinding;
using ::testing::ElementsAre;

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
  std::vector<fake_lineio::Call> reports;
  devicelink_test::ReportWindow view{&reports};
  auto link = opgrid::devicelink::StartDeviceLink(view.WakeUp());
  view.Do(*link, [&] { link->OpenPort(""); });  // "COM:" names no port
  view.Do(*link, [&] { link->CalibrateClock(); });
  EXPECT_THAT(devicelink_test::Texts(reports), ElementsAre("Opened=0"));
  // The clock is calibrated now, so a reset takes its 400 ms.
  const auto start = std::chrono::steady_clock::now();
  view.Do(*link, [&] { link->PulseReset(); });
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed.count(), 390.0);
  EXPECT_LT(elapsed.count(), 5000.0);
  view.Do(*link, [&] { link->PressS2(); });
  EXPECT_EQ(reports.back().Text(), "Outputs=0");  // no port: every line reads 0
  view.Do(*link, [&] { link->ClosePort(); });
  EXPECT_TRUE(view.missing.empty());
}

TEST(Win32Binding, AMissingLibraryOrRoutineIsNamed) {
  devicelink_test::ReportWindow view;
  LineioBinding missingLibrary("lineio-not-here");
  {
    DeviceLink noLibrary(missingLibrary, view.WakeUp());
    view.Do(noLibrary, [&] { noLibrary.ClosePort(); });
  }
  // kernel32 is a library without any of lineio's routines.
  LineioBinding otherLibrary("kernel32");
  {
    DeviceLink noRoutine(otherLibrary, view.WakeUp());
    view.Do(noRoutine, [&] { noRoutine.OpenPort(""); });
  }
  ASSERT_EQ(view.missing.size(), 2u);
  EXPECT_EQ(view.missing[0], "\"lineio-not-here\"");
  EXPECT_EQ(view.missing[1], "\"kernel32\" \"OPENCOM\"");
}

}  // namespace
