// What needs no library: the leading number of a text, and what the device
// link does when lineio or one of its routines cannot be found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "devicelink/device_link.h"
#include "devicelink/leading_number.h"
#include "editor/program_listing.h"
#include "test_support.h"

namespace {

using opgrid::devicelink::LeadingNumber;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct NumberCase {
  const char *name;
  const char *text;
  double value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberTest, ReadsTheNumberTheTextBeginsWith) {
  EXPECT_EQ(LeadingNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, LeadingNumberTest,
    ::testing::Values(NumberCase{"Digits", "3", 3}, NumberCase{"ByteEntry", " 74", 74},
                      NumberCase{"BlanksAndTab", "  \t 12", 12}, NumberCase{"Fraction", "2.9", 2.9},
                      NumberCase{"PointFirst", ".5", 0.5}, NumberCase{"PointLast", "5.", 5},
                      NumberCase{"Plus", "+7", 7}, NumberCase{"Minus", "-3", -3},
                      NumberCase{"MinusFraction", "-.25", -0.25}, NumberCase{"BlankThenSign", " -4.5", -4.5},
                      NumberCase{"LettersAfter", "3x", 3}, NumberCase{"SecondPointStops", "1.2.3", 1.2},
                      NumberCase{"InnerBlankStops", "1 2", 1}, NumberCase{"NoExponent", "1e3", 1},
                      NumberCase{"NoHex", "0x1F", 0}, NumberCase{"LeadingZeros", "007", 7},
                      NumberCase{"NoThousands", "1,5", 1}, NumberCase{"Long", "123456789012", 123456789012.0}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts that do not begin with a number give 0.
INSTANTIATE_TEST_SUITE_P(
    NotNumbers, LeadingNumberTest,
    ::testing::Values(NumberCase{"Empty", "", 0}, NumberCase{"Blanks", "   ", 0}, NumberCase{"Letters", "abc", 0},
                      NumberCase{"SignOnly", "-", 0}, NumberCase{"PointOnly", ".", 0},
                      NumberCase{"SignPoint", "+.", 0}, NumberCase{"TwoSigns", "--3", 0},
                      NumberCase{"BlankAfterSign", "- 3", 0}, NumberCase{"NewlineIsNoBlank", "\n3", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LeadingNumber, NumbersBeyondTheRangeOfADoubleBecomeInfinityOrZero) {
  EXPECT_EQ(LeadingNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("-" + std::string(400, '9')), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("0." + std::string(400, '0') + "1"), 0.0);
}

// ---- The decoder the transfer tests rely on ----------------------------------

// A record from call texts such as "DTR(1)", "CTS" or "Label21=0".
std::vector<fake_lineio::Call> Record(const std::vector<std::vector<std::string>> &parts) {
  std::vector<fake_lineio::Call> calls;
  for (const auto &part : parts) {
    for (const auto &text : part) {
      const auto open = text.find('(');
      fake_lineio::Call call;
      call.routine = text.substr(0, open);
      if (open != std::string::npos) call.argument = text.substr(open + 1, text.size() - open - 2);
      calls.push_back(call);
    }
  }
  return calls;
}

std::vector<std::string> Times(int n, const std::vector<std::string> &calls) {
  std::vector<std::string> all;
  for (int i = 0; i < n; ++i) all.insert(all.end(), calls.begin(), calls.end());
  return all;
}

const std::vector<std::string> kS1 = {"DTR(1)", "DELAY(300)", "DTR(0)", "DELAY(300)"};
const std::vector<std::string> kS2 = {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)"};
const std::vector<std::string> kReadBack = {"CTS", "DSR", "RI", "DCD"};

TEST(DecodeTransfer, TurnsThePressesBackIntoBytes) {
  const auto decoded = devicelink_test::DecodeTransfer(
      Record({Times(5, kS1), kS2, Times(11, kS1), kS2, Times(16, kS1), kS2, Times(1, kS1), kS2, kReadBack,
              {"Label21=0"}}));
  EXPECT_EQ(decoded.error, "");
  EXPECT_THAT(decoded.bytes, ElementsAre(0x4A, 0xF0));
}

struct MalformedCase {
  const char *name;
  std::vector<std::vector<std::string>> record;
};

class DecodeTransferRejects : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DecodeTransferRejects, AWireThatIsNoTransfer) {
  EXPECT_NE(devicelink_test::DecodeTransfer(Record(GetParam().record)).error, "");
}

INSTANTIATE_TEST_SUITE_P(
    Records, DecodeTransferRejects,
    ::testing::Values(
        MalformedCase{"S2WithoutS1", {kS2, kS1, kS2, kReadBack}},
        MalformedCase{"SeventeenS1", {Times(17, kS1), kS2, kS1, kS2, kReadBack}},
        MalformedCase{"ShortS1Hold", {{"DTR(1)", "DELAY(299)", "DTR(0)", "DELAY(300)"}, kS2, kS1, kS2, kReadBack}},
        MalformedCase{"ShortS2Release", {kS1, {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(500)"}, kS1, kS2, kReadBack}},
        MalformedCase{"WaitBetweenBytes", {kS1, kS2, kS1, kS2, {"DELAY(100)"}, kS1, kS2, kS1, kS2, kReadBack}},
        MalformedCase{"OtherLine", {kS1, kS2, {"TXD(1)"}, kS1, kS2, kReadBack}},
        MalformedCase{"HalfAByte", {kS1, kS2, kS1, kS2, kS1, kS2, kReadBack}},
        MalformedCase{"S1BeforeTheReadBack", {kS1, kS2, kS1, kS2, kS1, kReadBack}},
        MalformedCase{"ReadBackOutOfOrder", {kS1, kS2, kS1, kS2, {"CTS", "RI", "DSR", "DCD"}}},
        MalformedCase{"NoReadBack", {kS1, kS2, kS1, kS2}},
        MalformedCase{"CallAfterTheReadBack", {kS1, kS2, kS1, kS2, kReadBack, {"Label21=0", "DTR(1)"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A missing library or routine -------------------------------------------

class MissingTest : public ::testing::Test {
 protected:
  devicelink_test::TimelineView view;
  opgrid::editor::ProgramListing program;
  int endProgramCalls = 0;
};

TEST_F(MissingTest, AMissingLibraryIsNamedAndEndsTheProgram) {
  opgrid::devicelink::LineioBinding lineio("libno-such-lineio.so");
  opgrid::devicelink::DeviceLink link(view, program, lineio, [this] { ++endProgramCalls; });
  link.OpenPort();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_THAT(view.messages[0], HasSubstr("\"libno-such-lineio.so\""));
  EXPECT_THAT(view.messages[0], HasSubstr("Bibliothek"));
  EXPECT_EQ(endProgramCalls, 1);
  // The operation stopped at the failed call: the label was never touched.
  EXPECT_EQ(view.portState, "geschlossen");
  EXPECT_FALSE(devicelink_test::LineioLoaded());
}

TEST_F(MissingTest, AMissingRoutineIsNamedWithItsLibraryWhenItIsFirstCalled) {
  opgrid::devicelink::LineioBinding lineio(FAKE_LINEIO_WITHOUT_TXD);
  opgrid::devicelink::DeviceLink link(view, program, lineio, [this] { ++endProgramCalls; });
  // What the library has works; TXD is looked for only when RESET needs it.
  link.PressS2();
  EXPECT_THAT(view.messages, IsEmpty());
  link.PulseReset();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_THAT(view.messages[0], HasSubstr("\"TXD\""));
  EXPECT_THAT(view.messages[0], HasSubstr(std::string("\"") + FAKE_LINEIO_WITHOUT_TXD + "\""));
  EXPECT_EQ(endProgramCalls, 1);
  // After the failure the link makes no further calls and shows nothing more.
  link.PressS2();
  link.WindowClosing();
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(endProgramCalls, 1);
}

}  // namespace
