// SPDX-License-Identifier: MIT
// The device link's jobs against the lineio double, loaded by name through
// the program's own binding. The double records every call with a virtual
// clock, so each test sees the exact wire, its timing and the reports at
// once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/device_link.h"
#include "test_support.h"

namespace {

using devicelink_test::Append;
using devicelink_test::DecodeTransfer;
using devicelink_test::kReadBack;
using devicelink_test::kRestart;
using devicelink_test::kS1Press;
using devicelink_test::kS2Press;
using devicelink_test::Paged;
using devicelink_test::ReportWindow;
using devicelink_test::Texts;
using opgrid::devicelink::DeviceJobs;
using opgrid::devicelink::DeviceLink;
using opgrid::devicelink::ProcessLineio;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class DeviceLinkTest : public ::testing::Test {
 protected:
  // The double's state lives in the loaded library and outlasts a test, so calls, clock and
  // answers of the previous test have to go first.
  void SetUp() override { fake.Reset(); }

  // Hands the job over and waits until it has ended.
  void Do(const std::function<void()> &start) { view.Do(link, start); }
  void Do(void (DeviceJobs::*job)()) {
    Do([&] { (link.*job)(); });
  }

  fake_lineio::State &fake = devicelink_test::FakeState();
  ReportWindow view{&fake.calls};
  DeviceLink link{ProcessLineio(), view.WakeUp()};
};

// ---- Key presses --------------------------------------------------------

struct PressCase {
  const char *name;
  void (DeviceJobs::*operation)();
  std::vector<std::string> calls;
  double durationMs;
};

class PressTest : public DeviceLinkTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, DrivesTheLinesInOrderForTheirTimes) {
  Do(GetParam().operation);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(GetParam().calls));
  EXPECT_EQ(fake.clockMs, GetParam().durationMs);
  EXPECT_THAT(view.progress, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PressTest,
    ::testing::Values(
        // RESET reads nothing back.
        PressCase{"PulseReset", &DeviceJobs::PulseReset, {"TXD(1)", "DELAY(200)", "TXD(0)", "DELAY(200)"}, 400},
        PressCase{"PressS2",
                  &DeviceJobs::PressS2,
                  {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI", "DCD", "Outputs=0"},
                  1200}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Page selection -----------------------------------------------------

struct PageCase {
  const char *name;
  std::optional<int> pages;  // nothing: a count that no program has
};

class SelectPageTest : public DeviceLinkTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SelectPageTest, RestartsWithS2HeldThenStepsWholePages) {
  Do([&] { link.SelectPage(GetParam().pages); });

  // The restart, then 16 address steps of two S2 presses per page, then the
  // read-back; a refused count stops after the restart.
  const int pages = GetParam().pages.value_or(0);
  std::vector<std::string> expected = kRestart;
  Append(expected, Paged(pages));
  if (GetParam().pages) {
    Append(expected, kReadBack);
  } else {
    expected.push_back("Refused");
  }
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(fake.clockMs, 2200 + 41700 * pages);
}

INSTANTIATE_TEST_SUITE_P(PageCounts, SelectPageTest,
                         ::testing::Values(PageCase{"None", 0}, PageCase{"One", 1}, PageCase{"Two", 2},
                                           PageCase{"Three", 3}, PageCase{"Refused", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Program transfer ---------------------------------------------------

struct TransferCase {
  const char *name;
  // The bytes as listed, each from 0 to 255, without the closing 0 that the transfer adds by
  // itself.
  std::vector<int> program;
  double durationMs;
};

class TransferTest : public DeviceLinkTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, KeysTheProgramsBytesThenOneZero) {
  const std::vector<std::uint8_t> bytes(GetParam().program.begin(), GetParam().program.end());
  Do([&] { link.TransferProgram(bytes); });

  const auto decoded = DecodeTransfer(fake.calls);
  ASSERT_EQ(decoded.error, "");
  std::vector<int> expected = GetParam().program;
  expected.push_back(0);
  EXPECT_THAT(decoded.bytes, ElementsAreArray(expected));
  EXPECT_EQ(fake.calls.back().Text(), "Outputs=0");
  EXPECT_EQ(fake.clockMs, GetParam().durationMs);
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
  const std::vector<std::uint8_t> bytes{0x4A};
  Do([&] { link.TransferProgram(bytes); });

  std::vector<std::string> expected;
  Append(expected, kS1Press, 5);
  Append(expected, kS2Press);
  Append(expected, kS1Press, 11);
  Append(expected, kS2Press);
  Append(expected, kS1Press);  // the closing byte 0
  Append(expected, kS2Press);
  Append(expected, kS1Press);
  Append(expected, kS2Press);
  Append(expected, kReadBack);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
}

// ---- Read-back of the outputs ---------------------------------------------

struct OutputsCase {
  const char *name;
  std::int32_t cts, dsr, ri, dcd;
  int value;
};

class OutputsTest : public DeviceLinkTest, public ::testing::WithParamInterface<OutputsCase> {};

TEST_P(OutputsTest, ReadsTheFourLinesInOrderAsOneHexDigit) {
  fake.answers = {{"CTS", GetParam().cts}, {"DSR", GetParam().dsr}, {"RI", GetParam().ri}, {"DCD", GetParam().dcd}};
  Do(&DeviceJobs::PressS2);  // the press, then the read-back
  const auto texts = Texts(fake.calls);
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_THAT(std::vector<std::string>(texts.begin() + 4, texts.end()),
              ElementsAre("CTS", "DSR", "RI", "DCD", "Outputs=" + std::to_string(GetParam().value)));
}

// The line results are taken as 16-bit integers and compared with 1: a result
// whose low 16 bits are 1 counts, any other does.
INSTANTIATE_TEST_SUITE_P(
    Lines, OutputsTest,
    ::testing::Values(OutputsCase{"CtsAndDcd", 1, 0, 0, 1, 9}, OutputsCase{"AllOn", 1, 1, 1, 1, 15},
                      OutputsCase{"AllOff", 0, 0, 0, 0, 0}, OutputsCase{"DsrAndRi", 0, 1, 1, 0, 6},
                      OutputsCase{"TwoIsNotOn", 2, 2, 2, 2, 0}, OutputsCase{"MinusOneIsNotOn", -1, -1, -1, -1, 0},
                      OutputsCase{"HighBitsAboveOneAreDropped", 0x10001, 0, 0x7FFF0001, 0, 5},
                      OutputsCase{"LowBitsDecide", 0x10000, 0x10002, 0, 0x00020001, 8}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Opening and closing the port -----------------------------------------

struct OpenCase {
  const char *name;
  const char *portNumber;
  // What OPENCOM returns, in full 32 bits: 0x10000 has low bits of 0 and therefore counts as a
  // failure.
  std::int32_t opencomResult;
  std::vector<std::string> timeline;
};

class OpenPortTest : public DeviceLinkTest, public ::testing::WithParamInterface<OpenCase> {};

// The open and the calibration that follows every attempt (once the window
// has said that the port is not available, when it is not).
TEST_P(OpenPortTest, OpensTheNamedPortThenCalibratesAndSetsTimeouts) {
  fake.answers["OPENCOM"] = GetParam().opencomResult;
  Do([&] { link.OpenPort(GetParam().portNumber); });
  Do(&DeviceJobs::CalibrateClock);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(GetParam().timeline));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, OpenPortTest,
    ::testing::Values(
        OpenCase{"Opened", "1", 1, {"OPENCOM(COM1:19200,N,8,1)", "Opened=1", "TIMEINIT", "TIMEOUTS(300)"}},
        OpenCase{"AnyNonZeroLow16IsOpened", "1", 2,
                 {"OPENCOM(COM1:19200,N,8,1)", "Opened=1", "TIMEINIT", "TIMEOUTS(300)"}},
        OpenCase{"Unavailable", "1", 0, {"OPENCOM(COM1:19200,N,8,1)", "Opened=0", "TIMEINIT", "TIMEOUTS(300)"}},
        // Only the low 16 bits of the result are looked at.
        OpenCase{"ZeroLow16IsUnavailable", "1", 0x10000,
                 {"OPENCOM(COM1:19200,N,8,1)", "Opened=0", "TIMEINIT", "TIMEOUTS(300)"}},
        // The text is passed as typed; the library decides what it names.
        OpenCase{"TwoDigits", "12", 1, {"OPENCOM(COM12:19200,N,8,1)", "Opened=1", "TIMEINIT", "TIMEOUTS(300)"}},
        OpenCase{"EmptyNumber", "", 0, {"OPENCOM(COM:19200,N,8,1)", "Opened=0", "TIMEINIT", "TIMEOUTS(300)"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceLinkTest, OpenAfterAnOpenAsksTheLibraryAgainAndFollowsItsAnswer) {
  fake.answers["OPENCOM"] = 1;
  Do([&] { link.OpenPort("1"); });
  fake.answers["OPENCOM"] = 0;
  Do([&] { link.OpenPort("2"); });
  EXPECT_THAT(Texts(fake.calls),
              ElementsAre("OPENCOM(COM1:19200,N,8,1)", "Opened=1", "OPENCOM(COM2:19200,N,8,1)", "Opened=0"));
}

TEST_F(DeviceLinkTest, CloseWithoutAnOpenPortClosesAndReportsIt) {
  Do(&DeviceJobs::ClosePort);
  EXPECT_THAT(Texts(fake.calls), ElementsAre("CLOSECOM", "Closed"));
}

TEST_F(DeviceLinkTest, ClosingTheWindowOnlyClosesThePort) {
  Do(&DeviceJobs::ClosePortForExit);
  EXPECT_THAT(Texts(fake.calls), ElementsAre("CLOSECOM"));
}

}  // namespace
