// SPDX-License-Identifier: MIT
// The binding over the full lineio double, found by name: every declared
// routine reaches its own export with its arguments and results, the library
// is loaded at the first call, and each routine is looked up once, at its own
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

TEST_F(BindingTest, EveryDeclaredRoutineReachesItsExportWithItsArgumentAndResult) {
  fake.answers = {{"OPENCOM", 1}, {"CTS", 1}, {"DSR", 0x10001}, {"RI", 0x1FFFF}, {"DCD", 2}};
  EXPECT_EQ(lineio.OPENCOM("COM3:19200,N,8,1"), 1);
  lineio.TIMEOUTS(300);
  EXPECT_EQ(lineio.BUFFERSIZE(4096), 1);
  lineio.CLOSECOM();
  EXPECT_EQ(lineio.SENDBYTE(65), 1);
  EXPECT_EQ(lineio.READBYTE(), -1);
  lineio.SENDSTRING("AT");
  EXPECT_STREQ(lineio.READSTRING(), "");
  EXPECT_EQ(lineio.CLEARBUFFER(), 1);
  EXPECT_EQ(lineio.INBUFFER(), 0);
  EXPECT_EQ(lineio.OUTBUFFER(), 0);
  lineio.DTR(1);
  lineio.RTS(0);
  lineio.TXD(1);
  // Taken through their low 16 bits.
  EXPECT_EQ(lineio.CTS(), 1);
  EXPECT_EQ(lineio.DSR(), 1);
  EXPECT_EQ(lineio.RI(), -1);
  EXPECT_EQ(lineio.DCD(), 2);
  EXPECT_EQ(lineio.INPUTS(), 1);  // the double counts only CTS, whose answer is exactly 1
  lineio.TIMEINIT();
  lineio.DELAY(2.5);
  EXPECT_EQ(lineio.TIMEREAD(), 2.5);
  EXPECT_EQ(lineio.REALTIME(), 1);
  EXPECT_EQ(lineio.NORMALTIME(), 1);

  EXPECT_THAT(devicelink_test::Texts(fake.calls),
              ElementsAre("OPENCOM(COM3:19200,N,8,1)", "TIMEOUTS(300)", "BUFFERSIZE(4096)", "CLOSECOM", "SENDBYTE(65)",
                          "READBYTE", "SENDSTRING(AT)", "READSTRING", "CLEARBUFFER", "INBUFFER", "OUTBUFFER", "DTR(1)",
                          "RTS(0)", "TXD(1)", "CTS", "DSR", "RI", "DCD", "INPUTS", "TIMEINIT", "DELAY(2.5)", "TIMEREAD",
                          "REALTIME", "NORMALTIME"));
  // One load, then one lookup per routine, none for the slot-2 twins.
  ASSERT_EQ(loaderLog.size(), 25u);
  EXPECT_EQ(loaderLog.front(), "open liblineio.so");
  EXPECT_EQ(std::count_if(loaderLog.begin(), loaderLog.end(),
                          [](const std::string &entry) { return entry.back() == '2'; }),
            0);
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
