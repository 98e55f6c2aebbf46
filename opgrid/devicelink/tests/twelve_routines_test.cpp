// SPDX-License-Identifier: MIT
// The device link over a lineio double that exports only the twelve routines
// the link calls: nothing is loaded until the first job, and every job works
// because no other routine is ever looked up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "devicelink/device_panel.h"
#include "test_support.h"

namespace {

TEST(TwelveRoutines, NothingIsLoadedBeforeTheFirstJobAndEveryJobWorks) {
  devicelink_test::ReportWindow view;
  // The link the program uses loads nothing when it is made.
  auto link = opgrid::devicelink::StartDeviceLink(view.WakeUp());
  ASSERT_FALSE(devicelink_test::LineioLoaded());

  view.Do(*link, [&] { link->OpenPort("1"); });
  ASSERT_TRUE(devicelink_test::LineioLoaded());
  auto &fake = devicelink_test::FakeState();
  fake.answers = {{"OPENCOM", 1}, {"CTS", 1}, {"DCD", 1}};
  view.Do(*link, [&] { link->CalibrateClock(); });
  view.Do(*link, [&] { link->OpenPort("1"); });
  view.Do(*link, [&] { link->CalibrateClock(); });
  view.Do(*link, [&] { link->PulseReset(); });
  view.Do(*link, [&] { link->PressS2(); });
  view.Do(*link, [&] { link->SelectPage(1); });
  view.Do(*link, [&] { link->SelectPage(std::nullopt); });
  view.Do(*link, [&] { link->ReadOutputs(); });
  view.Do(*link, [&] { link->TransferProgram(std::vector<std::uint8_t>{17}); });
  view.Do(*link, [&] { link->ClosePort(); });
  view.Do(*link, [&] { link->ClosePortForExit(); });

  EXPECT_THAT(view.missing, ::testing::IsEmpty());
  std::set<std::string> called;
  for (const auto &call : fake.calls) called.insert(call.routine);
  EXPECT_EQ(called, (std::set<std::string>{"OPENCOM", "TIMEINIT", "TIMEOUTS", "CLOSECOM", "DTR", "RTS", "TXD", "CTS",
                                           "DSR", "RI", "DCD", "DELAY"}));
  // The double really lacks the other routines.
  void *library = dlopen("liblineio.so.1", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(dlsym(library, "INPUTS"), nullptr);
  EXPECT_EQ(dlsym(library, "READBYTE"), nullptr);
  EXPECT_EQ(dlsym(library, "OPENCOM2"), nullptr);
  dlclose(library);
}

}  // namespace
