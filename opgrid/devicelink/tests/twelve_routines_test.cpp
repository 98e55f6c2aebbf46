// SPDX-License-Identifier: MIT
// The device link over a lineio double that exports only the twelve routines
// the link calls: nothing is loaded until the first operation, and every
// operation works because no other routine is ever looked up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "devicelink/device_link.h"
#include "editor/program_listing.h"
#include "test_support.h"

namespace {

TEST(TwelveRoutines, NothingIsLoadedBeforeTheFirstOperationAndEveryOperationWorks) {
  devicelink_test::TimelineView view;
  opgrid::editor::ProgramListing program;
  program.AppendInstruction(17, ": 11  ", "Port=1", true);
  // Neither form of the link loads anything when it is made; the waiting
  // one, which the program uses, runs every operation.
  auto posting = opgrid::devicelink::StartDeviceLink(view, program);
  auto link = opgrid::devicelink::CreateDeviceLink(view, program);
  ASSERT_FALSE(devicelink_test::LineioLoaded());

  // The double answers 0 to OPENCOM until told otherwise.
  link->OpenPort();
  ASSERT_TRUE(devicelink_test::LineioLoaded());
  EXPECT_THAT(view.messages, ::testing::ElementsAre("Schnittstelle nicht verfügbar"));
  view.messages.clear();
  auto &fake = devicelink_test::FakeState();
  fake.answers = {{"OPENCOM", 1}, {"CTS", 1}, {"DCD", 1}};
  link->OpenPort();
  link->PulseReset();
  link->PressS2();
  view.pageCount = "1";
  link->SelectPage();
  link->TransferProgram();
  link->ClosePort();
  link->WindowClosing();

  EXPECT_THAT(view.messages, ::testing::IsEmpty());
  EXPECT_EQ(view.portState, "geschlossen");
  EXPECT_EQ(view.outputs, "9");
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
