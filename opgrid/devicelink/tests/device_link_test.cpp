// SPDX-License-Identifier: MIT
// The device link's operations against the lineio double, loaded by name
// through the program's own binding. The double records every call with a
// virtual clock, so each test sees the exact wire and its timing at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "devicelink/device_link.h"
#include "editor/program_listing.h"
#include "test_support.h"

namespace {

using devicelink_test::Append;
using devicelink_test::DecodeTransfer;
using devicelink_test::kReadBack;
using devicelink_test::kS1Press;
using devicelink_test::kS2Press;
using devicelink_test::Texts;
using devicelink_test::TimelineView;
using opgrid::devicelink::DeviceControl;
using opgrid::devicelink::DeviceLink;
using opgrid::devicelink::ProcessLineio;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class DeviceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.Reset(); }

  // Clicks the operation's button and waits until it has ended.
  void Do(bool (DeviceControl::*operation)()) { ASSERT_TRUE(view.Do(link, operation)); }

  fake_lineio::State &fake = devicelink_test::FakeState();
  TimelineView view{&fake.calls};
  opgrid::editor::ProgramListing program;
  DeviceLink link{view, program, ProcessLineio()};
};

// ---- Key presses --------------------------------------------------------

struct PressCase {
  const char *name;
  bool (DeviceControl::*operation)();
  std::vector<std::string> calls;
  double durationMs;
};

class PressTest : public DeviceLinkTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, DrivesTheLinesInOrderForTheirTimes) {
  Do(GetParam().operation);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(GetParam().calls));
  EXPECT_EQ(fake.clockMs, GetParam().durationMs);
  EXPECT_THAT(view.messages, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PressTest,
    ::testing::Values(
        // RESET leaves Label21 alone.
        PressCase{"PulseReset", &DeviceControl::PulseReset, {"TXD(1)", "DELAY(200)", "TXD(0)", "DELAY(200)"}, 400},
        PressCase{"PressS2",
                  &DeviceControl::PressS2,
                  {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI", "DCD", "Label21=0"},
                  1200}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Page selection -----------------------------------------------------

struct PageCase {
  const char *name;
  const char *pageCount;
  int pages;
};

class SelectPageTest : public DeviceLinkTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SelectPageTest, RestartsWithS2HeldThenStepsWholePages) {
  view.pageCount = GetParam().pageCount;
  Do(&DeviceControl::SelectPage);

  // The page count is taken at the click; then the restart, then 16 address
  // steps of two S2 presses per page, then the read-back.
  std::vector<std::string> expected = {"Text4?", "RTS(1)", "TXD(1)", "DELAY(600)", "TXD(0)", "DELAY(1000)",
                                       "RTS(0)", "DELAY(600)"};
  for (int page = 0; page < GetParam().pages; ++page) {
    for (int step = 0; step < 16; ++step) {
      Append(expected, kS2Press);
      expected.push_back("DELAY(200)");
      Append(expected, kS2Press);
    }
    expected.push_back("DELAY(100)");
  }
  Append(expected, kReadBack);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(fake.clockMs, 2200 + 41700 * GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(PageCounts, SelectPageTest,
                         ::testing::Values(PageCase{"Empty", "", 0}, PageCase{"Zero", "0", 0},
                                           PageCase{"Letters", "abc", 0}, PageCase{"Negative", "-3", 0},
                                           PageCase{"Half", "0.5", 0}, PageCase{"One", "1", 1},
                                           PageCase{"TwoPointNine", "2.9", 2}, PageCase{"BlankBefore", " 3", 3},
                                           PageCase{"LettersAfter", "3x", 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Program transfer ---------------------------------------------------

struct TransferCase {
  const char *name;
  std::vector<int> program;
  double durationMs;
};

class TransferTest : public DeviceLinkTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, KeysTheProgramsBytesThenOneZero) {
  for (int value : GetParam().program) program.AppendInstruction(static_cast<std::uint8_t>(value), ": xx  ", "", false);
  const std::vector<std::uint8_t> bytesBefore(program.Bytes().begin(), program.Bytes().end());

  Do(&DeviceControl::TransferProgram);

  const auto decoded = DecodeTransfer(fake.calls);
  ASSERT_EQ(decoded.error, "");
  std::vector<int> expected = GetParam().program;
  expected.push_back(0);
  EXPECT_THAT(decoded.bytes, ElementsAreArray(expected));
  EXPECT_EQ(fake.calls.back().Text(), "Label21=0");
  EXPECT_EQ(fake.clockMs, GetParam().durationMs);
  EXPECT_THAT(program.Bytes(), ElementsAreArray(bytesBefore));
}

// T(v) = 600 (high digit + low digit) + 3600 ms per byte.
INSTANTIATE_TEST_SUITE_P(
    Programs, TransferTest,
    ::testing::Values(TransferCase{"Empty", {}, 3600}, TransferCase{"Sixteen", {16}, 7800},
                      TransferCase{"TwoFiftyFive", {255}, 25200},
                      // 0x11, 0x4A, 0x00, 0xFF, 0x01, 0xA0, and the closing 0.
                      TransferCase{"Mixed",
                                   {17, 74, 0, 255, 1, 160},
                                   (2 + 14 + 0 + 30 + 1 + 10) * 600.0 + 7 * 3600.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceLinkTest, TransferKeysEachDigitAsItsPressesWithoutExtraWaits) {
  program.AppendInstruction(0x4A, ": 4A  ", "", false);
  Do(&DeviceControl::TransferProgram);

  std::vector<std::string> expected;
  auto presses = [&](const std::vector<std::string> &press, int times) {
    for (int i = 0; i < times; ++i) Append(expected, press);
  };
  presses(kS1Press, 5);
  presses(kS2Press, 1);
  presses(kS1Press, 11);
  presses(kS2Press, 1);
  presses(kS1Press, 1);  // the closing byte 0
  presses(kS2Press, 1);
  presses(kS1Press, 1);
  presses(kS2Press, 1);
  Append(expected, kReadBack);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
}

// ---- Read-back of the outputs ---------------------------------------------

struct OutputsCase {
  const char *name;
  std::int32_t cts, dsr, ri, dcd;
  const char *caption;
};

class OutputsTest : public DeviceLinkTest, public ::testing::WithParamInterface<OutputsCase> {};

TEST_P(OutputsTest, ReadsTheFourLinesInOrderAsOneHexDigit) {
  fake.answers = {{"CTS", GetParam().cts}, {"DSR", GetParam().dsr}, {"RI", GetParam().ri}, {"DCD", GetParam().dcd}};
  Do(&DeviceControl::PressS2);  // the press, then the read-back
  const auto texts = Texts(fake.calls);
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_THAT(std::vector<std::string>(texts.begin() + 4, texts.end()),
              ElementsAre("CTS", "DSR", "RI", "DCD", std::string("Label21=") + GetParam().caption));
}

// The line results are taken as 16-bit integers and compared with 1: a result
// whose low 16 bits are 1 counts, any other does.
INSTANTIATE_TEST_SUITE_P(
    Lines, OutputsTest,
    ::testing::Values(OutputsCase{"CtsAndDcd", 1, 0, 0, 1, "9"}, OutputsCase{"AllOn", 1, 1, 1, 1, "F"},
                      OutputsCase{"AllOff", 0, 0, 0, 0, "0"}, OutputsCase{"DsrAndRi", 0, 1, 1, 0, "6"},
                      OutputsCase{"TwoIsNotOn", 2, 2, 2, 2, "0"}, OutputsCase{"MinusOneIsNotOn", -1, -1, -1, -1, "0"},
                      OutputsCase{"HighBitsAboveOneAreDropped", 0x10001, 0, 0x7FFF0001, 0, "5"},
                      OutputsCase{"LowBitsDecide", 0x10000, 0x10002, 0, 0x00020001, "8"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Opening and closing the port -----------------------------------------

struct OpenCase {
  const char *name;
  const char *portNumber;
  std::int32_t opencomResult;
  std::vector<std::string> timeline;
};

class OpenPortTest : public DeviceLinkTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenPortTest, OpensTheNamedPortThenCalibratesAndSetsTimeouts) {
  view.portNumber = GetParam().portNumber;
  fake.answers["OPENCOM"] = GetParam().opencomResult;
  Do(&DeviceControl::OpenPort);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(GetParam().timeline));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, OpenPortTest,
    ::testing::Values(
        OpenCase{"Opened",
                 "1",
                 1,
                 {"Text2?", "OPENCOM(COM1:19200,N,8,1)", "Label11=geöffnet", "TIMEINIT", "TIMEOUTS(300)"}},
        OpenCase{"AnyNonZeroLow16IsOpened",
                 "1",
                 2,
                 {"Text2?", "OPENCOM(COM1:19200,N,8,1)", "Label11=geöffnet", "TIMEINIT", "TIMEOUTS(300)"}},
        // The message comes once, after the label, and the clock is
        // calibrated (which still happens) only once it has been dismissed.
        OpenCase{"Unavailable",
                 "1",
                 0,
                 {"Text2?", "OPENCOM(COM1:19200,N,8,1)", "Label11=geschlossen",
                  "Message=Schnittstelle nicht verfügbar", "TIMEINIT", "TIMEOUTS(300)"}},
        // Only the low 16 bits of the result are looked at.
        OpenCase{"ZeroLow16IsUnavailable",
                 "1",
                 0x10000,
                 {"Text2?", "OPENCOM(COM1:19200,N,8,1)", "Label11=geschlossen",
                  "Message=Schnittstelle nicht verfügbar", "TIMEINIT", "TIMEOUTS(300)"}},
        // The text is passed as typed; the library decides what it names.
        OpenCase{"TwoDigits",
                 "12",
                 1,
                 {"Text2?", "OPENCOM(COM12:19200,N,8,1)", "Label11=geöffnet", "TIMEINIT", "TIMEOUTS(300)"}},
        OpenCase{"EmptyNumber",
                 "",
                 0,
                 {"Text2?", "OPENCOM(COM:19200,N,8,1)", "Label11=geschlossen",
                  "Message=Schnittstelle nicht verfügbar", "TIMEINIT", "TIMEOUTS(300)"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceLinkTest, OpenAfterAnOpenAsksTheLibraryAgainAndFollowsItsAnswer) {
  fake.answers["OPENCOM"] = 1;
  Do(&DeviceControl::OpenPort);
  fake.answers["OPENCOM"] = 0;
  view.portNumber = "2";
  Do(&DeviceControl::OpenPort);
  EXPECT_EQ(view.portState, "geschlossen");
  EXPECT_THAT(view.messages, ElementsAre("Schnittstelle nicht verfügbar"));
  EXPECT_EQ(std::count_if(fake.calls.begin(), fake.calls.end(), [](const auto &c) { return c.routine == "TIMEINIT"; }),
            2);
}

TEST_F(DeviceLinkTest, CloseWithoutAnOpenPortClosesAndShowsClosed) {
  Do(&DeviceControl::ClosePort);
  EXPECT_THAT(Texts(fake.calls), ElementsAre("CLOSECOM", "Label11=geschlossen"));
  EXPECT_THAT(view.messages, IsEmpty());
}

TEST_F(DeviceLinkTest, ClosingTheWindowOnlyClosesThePort) {
  view.Close(link);
  EXPECT_THAT(Texts(fake.calls), ElementsAre("CLOSECOM"));
  EXPECT_TRUE(view.deviceClosed);
}

}  // namespace
