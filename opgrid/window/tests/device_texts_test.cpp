// SPDX-License-Identifier: MIT
// What the window says about the device operations, without a toolkit: the
// leading number of a typed text, the page count it makes, the durations,
// the progress from the plans and the question before a long page selection.
#include "window/device_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "window/leading_number.h"

namespace opgrid::window {
namespace {

struct NumberCase {
  const char *name;
  const char *text;
  double value;
};
void PrintTo(const NumberCase &row, std::ostream *out) { *out << row.name; }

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

// --- The page count as typed ----------------------------------------------------

struct PageCountCase {
  const char *name;
  std::string typed;
  std::optional<int> pages;  // nothing: refused once the restart has been made
};
void PrintTo(const PageCountCase &row, std::ostream *out) { *out << row.name; }

class PageCountTest : public ::testing::TestWithParam<PageCountCase> {};

TEST_P(PageCountTest, IsTheWholePartOfTheLeadingNumberOrRefused) {
  EXPECT_EQ(ReadPageCount(GetParam().typed), GetParam().pages) << '"' << GetParam().typed << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PageCountTest,
    ::testing::Values(PageCountCase{"Empty", "", 0}, PageCountCase{"Zero", "0", 0},
                      PageCountCase{"Letters", "abc", 0}, PageCountCase{"Negative", "-3", 0},
                      PageCountCase{"Half", "0.5", 0}, PageCountCase{"One", "1", 1},
                      PageCountCase{"TwoPointNine", "2.9", 2}, PageCountCase{"BlankBefore", " 3", 3},
                      PageCountCase{"LettersAfter", "3x", 3}, PageCountCase{"EightySix", "86", 86},
                      PageCountCase{"MostPages", "2048.9", 2048},
                      PageCountCase{"MinusFourHundredNines", "-" + std::string(400, '9'), 0}),
    [](const auto &info) { return std::string(info.param.name); });

// More pages than any program has.
INSTANTIATE_TEST_SUITE_P(
    Refused, PageCountTest,
    ::testing::Values(PageCountCase{"FirstTooMany", "2049", std::nullopt},
                      PageCountCase{"ThreeThousand", "3000", std::nullopt},
                      PageCountCase{"FourHundredNines", std::string(400, '9'), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageCount, MoreThanAnHourIsAskedAboutFromEightySevenPagesOn) {
  EXPECT_LE(ProgressPlan::PageSelection(86).TotalMs(), kAskBeyondMs);
  EXPECT_GT(ProgressPlan::PageSelection(87).TotalMs(), kAskBeyondMs);
}

// --- Progress from the plan ---------------------------------------------------

struct DurationCase {
  const char *name;
  double ms;
  const char *text;
};
void PrintTo(const DurationCase &row, std::ostream *out) { *out << row.name; }

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, MinutesAndSecondsUnderAnHourThenHoursAndMinutes) {
  EXPECT_EQ(DurationText(GetParam().ms), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, DurationTextTest,
    ::testing::Values(DurationCase{"Nothing", 0, "0:00 min"}, DurationCase{"SecondsRoundUp", 1, "0:01 min"},
                      DurationCase{"ClosingByte", 3600, "0:04 min"}, DurationCase{"TwoThirtyOne", 151000, "2:31 min"},
                      DurationCase{"LastSecondOfTheHour", 3599000, "59:59 min"},
                      DurationCase{"AnHour", 3599001, "1 h 0 min"},
                      // 87 pages, the first count that is asked about.
                      DurationCase{"EightySevenPages", 2200 + 87 * 41700.0, "1 h 1 min"},
                      DurationCase{"ThousandPages", 2200 + 1000 * 41700.0, "11 h 35 min"},
                      DurationCase{"NineHundredNinetyNinePages", 2200 + 999 * 41700.0, "11 h 34 min"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProgressPlan, TransferCountsTheClosingByteAndLeavesThePlannedTime) {
  // 0x10 (4200 ms) and the closing 0 (3600 ms).
  const auto plan = ProgressPlan::Transfer(std::vector<std::uint8_t>{16, 0});
  EXPECT_EQ(plan.TotalMs(), 7800);
  EXPECT_EQ(plan.Items(), 2);
  const auto first = plan.At(0, 0);
  EXPECT_EQ(first.title, "Übertragung");
  EXPECT_EQ(first.text, "Byte 1 von 2 – noch 0:08 min");
  EXPECT_EQ(first.percent, 0);
  const auto second = plan.At(4200, 1);
  EXPECT_EQ(second.text, "Byte 2 von 2 – noch 0:04 min");
  EXPECT_EQ(second.percent, 53);
  EXPECT_EQ(plan.At(7800, 2).percent, 100);
  EXPECT_EQ(plan.CancelledText(1), "Übertragung abgebrochen nach Byte 1 von 2");
}

TEST(ProgressPlan, PageSelectionShowsTheRestartThenThePages) {
  const auto plan = ProgressPlan::PageSelection(5);
  EXPECT_EQ(plan.TotalMs(), 2200 + 5 * 41700);
  EXPECT_EQ(plan.At(0, 0).title, "Seite auswählen");
  EXPECT_EQ(plan.At(0, 0).text, "Neustart – noch 3:31 min");
  EXPECT_EQ(plan.At(2200, 0).text, "Seite 1 von 5 – noch 3:29 min");
  EXPECT_EQ(plan.At(2200 + 41700, 1).text, "Seite 2 von 5 – noch 2:47 min");
  EXPECT_EQ(plan.CancelledText(2), "Seitenwahl abgebrochen nach Seite 2 von 5");
  EXPECT_EQ(ProgressPlan::PageSelection(0).At(0, 0).text, "Neustart – noch 0:03 min");
}

TEST(ProgressPlan, TheQuestionBeforeALongPageSelectionGivesItsLength) {
  EXPECT_EQ(LongPageSelectionQuestion(1000), "Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?");
  EXPECT_EQ(LongPageSelectionQuestion(87), "Die Seitenwahl dauert etwa 1 h 1 min. Fortfahren?");
}

}  // namespace
}  // namespace opgrid::window
