// SPDX-License-Identifier: MIT
// The binding over the full lineio double, found by name: each routine
// reaches its own export with its arguments and results, the library is
// loaded at the first call, and each routine is looked up once, at its own
// first call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicelink/lineio_binding.h"
#include "test_support.h"

namespace {

using opgrid::devicelink::LibraryHandle;
using opgrid::devicelink::LibraryLoader;
using opgrid::devicelink::LineioBinding;
using opgrid::devicelink::Routine;
using opgrid::devicelink::RoutineAddress;
using opgrid::devicelink::SystemLoader;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The system's loader, with a log of what the binding asked it for.
std::vector<std::string> loaderLog;

LibraryHandle LoggedOpen(const char *name, std::string &reason) {
  loaderLog.push_back(std::string("open ") + name);
  return SystemLoader().open(name, reason);
}
RoutineAddress LoggedFind(LibraryHandle library, const char *name, std::string &reason) {
  loaderLog.push_back(std::string("find ") + name);
  return SystemLoader().find(library, name, reason);
}

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.Reset();
    loaderLog.clear();
  }
  fake_lineio::State &fake = devicelink_test::FakeState();
  LineioBinding lineio{"liblineio.so", LibraryLoader{&LoggedOpen, &LoggedFind}};
};

TEST_F(BindingTest, LoadsAtTheFirstCallAndLooksEachRoutineUpOnceAtItsOwnFirstCall) {
  EXPECT_THAT(loaderLog, IsEmpty());
  lineio.DTR(1);
  lineio.DELAY(300);
  lineio.DTR(0);
  lineio.DELAY(300);
  lineio.CTS();
  EXPECT_THAT(loaderLog, ElementsAre("open liblineio.so", "find DTR", "find DELAY", "find CTS"));
  EXPECT_THAT(devicelink_test::Texts(fake.calls), ElementsAre("DTR(1)", "DELAY(300)", "DTR(0)", "DELAY(300)", "CTS"));
}

TEST_F(BindingTest, EachRoutineTheLinkCallsReachesItsExportWithItsArgumentAndResult) {
  fake.answers = {{"OPENCOM", 1}, {"CTS", 1}, {"DSR", 0x10001}, {"RI", 0x1FFFF}, {"DCD", 2}};
  EXPECT_EQ(lineio.OPENCOM("COM3:19200,N,8,1"), 1);
  lineio.TIMEOUTS(300);
  lineio.CLOSECOM();
  lineio.DTR(1);
  lineio.RTS(0);
  lineio.TXD(1);
  // Taken through their low 16 bits.
  EXPECT_EQ(lineio.CTS(), 1);
  EXPECT_EQ(lineio.DSR(), 1);
  EXPECT_EQ(lineio.RI(), -1);
  EXPECT_EQ(lineio.DCD(), 2);
  lineio.TIMEINIT();
  lineio.DELAY(2.5);

  EXPECT_THAT(devicelink_test::Texts(fake.calls),
              ElementsAre("OPENCOM(COM3:19200,N,8,1)", "TIMEOUTS(300)", "CLOSECOM", "DTR(1)", "RTS(0)", "TXD(1)", "CTS",
                          "DSR", "RI", "DCD", "TIMEINIT", "DELAY(2.5)"));
  // One load, then one lookup per routine, each by its own name.
  EXPECT_THAT(loaderLog, ElementsAre("open liblineio.so", "find OPENCOM", "find TIMEOUTS", "find CLOSECOM", "find DTR",
                                     "find RTS", "find TXD", "find CTS", "find DSR", "find RI", "find DCD",
                                     "find TIMEINIT", "find DELAY"));
}

TEST_F(BindingTest, AnyRoutineOfTheExportListIsCalledWithTheTypesTheListGivesIt) {
  // Every kind of argument and result the list has, and a slot-2 twin.
  fake.answers = {{"OPENCOM2", 0x10001}};
  EXPECT_EQ(lineio.Call<Routine::OPENCOM2>("COM4:9600,N,8,1"), 0x10001);  // all 32 bits
  EXPECT_EQ(lineio.Call<Routine::SENDBYTE>(65), 1);
  EXPECT_EQ(lineio.Call<Routine::READBYTE>(), -1);
  lineio.Call<Routine::SENDSTRING>("AT");
  EXPECT_STREQ(lineio.Call<Routine::READSTRING>(), "");
  lineio.DELAY(2.5);
  EXPECT_EQ(lineio.Call<Routine::TIMEREAD>(), 2.5);
  EXPECT_EQ(lineio.Call<Routine::SENDBYTE>(66), 1);

  EXPECT_THAT(devicelink_test::Texts(fake.calls),
              ElementsAre("OPENCOM2(COM4:9600,N,8,1)", "SENDBYTE(65)", "READBYTE", "SENDSTRING(AT)", "READSTRING",
                          "DELAY(2.5)", "TIMEREAD", "SENDBYTE(66)"));
  EXPECT_THAT(loaderLog, ElementsAre("open liblineio.so", "find OPENCOM2", "find SENDBYTE", "find READBYTE",
                                     "find SENDSTRING", "find READSTRING", "find DELAY", "find TIMEREAD"));
}

TEST(Low16, KeepsTheLow16BitsAsASignedNumber) {
  using opgrid::devicelink::Low16;
  EXPECT_EQ(Low16(0), 0);
  EXPECT_EQ(Low16(1), 1);
  EXPECT_EQ(Low16(0x10001), 1);
  EXPECT_EQ(Low16(0x10000), 0);
  EXPECT_EQ(Low16(0xFFFF), -1);
  EXPECT_EQ(Low16(-1), -1);
  EXPECT_EQ(Low16(0x8000), -32768);
}

}  // namespace
