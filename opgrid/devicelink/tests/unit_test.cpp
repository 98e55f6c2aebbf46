// SPDX-License-Identifier: MIT
// What needs no library: the leading number of a text, and what the device
// link does when lineio or one of its routines cannot be found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "devicelink/device_link.h"
#include "devicelink/leading_number.h"
#include "devicelink/progress.h"
#include "editor/program_listing.h"
#include "test_support.h"

namespace {

using opgrid::devicelink::LeadingNumber;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The name becomes the test's suffix through the lambda at the end of each suite, so it must be
// unique within its suite and hold only characters that GoogleTest accepts in a name.
struct NumberCase {
  const char *name;
  const char *text;
  double value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The comparison is exact, not within a tolerance: 2.9 or -.25 must come out as the very double
// the compiler makes of the literal. The quotation marks in the failure text make leading blanks
// visible.
TEST_P(LeadingNumberTest, ReadsTheNumberTheTextBeginsWith) {
  EXPECT_EQ(LeadingNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Reading stops at the first character that cannot continue the number, and what was read so far
// counts: "1e3" stops at the e and gives 1, "0x1F" stops at the x and gives 0, "1,5" stops at the
// comma and gives 1.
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

// A double ends near 1.8e308, so 400 nines overflow to infinity and keep their sign. The last text
// is 1e-401, below the smallest subnormal of about 4.9e-324, and becomes 0.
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
      // "DELAY(300)" has its bracket at 5 and ten characters, so the argument is substr(6, 3),
      // "300". For "CTS" or "Label21=0" find gives npos: the whole text becomes the routine and
      // the argument keeps its default.
      const auto open = text.find('(');
      fake_lineio::Call call;
      call.routine = text.substr(0, open);
      if (open != std::string::npos) call.argument = text.substr(open + 1, text.size() - open - 2);
      calls.push_back(call);
    }
  }
  return calls;
}

// Repeats the whole sequence n times in order, so Times(5, kS1) is five complete presses of four
// calls each; n of 0 gives an empty part.
std::vector<std::string> Times(int n, const std::vector<std::string> &calls) {
  std::vector<std::string> all;
  for (int i = 0; i < n; ++i) all.insert(all.end(), calls.begin(), calls.end());
  return all;
}

// One S1 press takes 600 ms and one S2 press 1200 ms, counting hold and release. The planned times
// in the ProgressPlan tests add up from these same waits.
const std::vector<std::string> kS1 = {"DTR(1)", "DELAY(300)", "DTR(0)", "DELAY(300)"};
const std::vector<std::string> kS2 = {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)"};
const std::vector<std::string> kReadBack = {"CTS", "DSR", "RI", "DCD"};

// Each half byte is sent as its value plus one S1 presses, closed by one S2, high half first. 5
// and 11 presses give 4 and 10, so 0x4A; 16 and 1 give 15 and 0, so 0xF0. The extra press lets a
// half byte of 0 still be seen on the wire. The label entry after the read-back is accepted.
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

// Only the presence of an error is checked, not its wording, so a case also passes when the
// decoder objects to something other than what its name says. Keep the rest of each record well
// formed.
TEST_P(DecodeTransferRejects, AWireThatIsNoTransfer) {
  EXPECT_NE(devicelink_test::DecodeTransfer(Record(GetParam().record)).error, "");
}

// The limits are tight: 17 presses is one more than the 16 that stand for 15, and a hold of 299 ms
// is one short of 300. HalfAByte ends after three half bytes. In CallAfterTheReadBack the label
// entry is allowed, as the decoding test above shows, and DTR(1) is the call too many.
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

// ---- Progress from the plan ---------------------------------------------------

struct DurationCase {
  const char *name;
  double ms;
  const char *text;
};

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, MinutesAndSecondsUnderAnHourThenHoursAndMinutes) {
  EXPECT_EQ(opgrid::devicelink::DurationText(GetParam().ms), GetParam().text);
}

// Milliseconds are first rounded up to whole seconds, so 3599001 becomes 3600 s and changes to the
// hour form. There the minutes go to the nearest: 87 pages are 3630100 ms, 3631 s or 60.5 min,
// shown as 1 h 1 min, while 1000 pages are 695.05 min and stay at 11 h 35 min.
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
  const auto plan = opgrid::devicelink::ProgressPlan::Transfer({16, 0});
  // 0x10 needs 2 + 1 presses of S1 and two of S2: 3 * 600 + 2 * 1200 = 4200 ms. The closing 0
  // needs 1 + 1 and two: 1200 + 2400 = 3600 ms.
  EXPECT_EQ(plan.TotalMs(), 7800);
  EXPECT_EQ(plan.Items(), 2);
  // At takes the milliseconds gone by and the items finished, so the text names the item after the
  // finished ones. The time left is rounded up: 7800 ms shows as 0:08.
  const auto first = plan.At(0, 0);
  EXPECT_EQ(first.title, "Übertragung");
  EXPECT_EQ(first.text, "Byte 1 von 2 – noch 0:08 min");
  EXPECT_EQ(first.percent, 0);
  const auto second = plan.At(4200, 1);
  EXPECT_EQ(second.text, "Byte 2 von 2 – noch 0:04 min");
  EXPECT_DOUBLE_EQ(second.fraction, 4200.0 / 7800.0);
  // 4200 of 7800 is 53.8 percent; the whole number is cut off, not rounded to 54.
  EXPECT_EQ(second.percent, 53);
  EXPECT_EQ(plan.At(7800, 2).percent, 100);
  EXPECT_EQ(plan.CancelledText(1), "Übertragung abgebrochen nach Byte 1 von 2");
}

// The plan is 2200 ms for the restart and 41700 ms for each page. With five pages, 210700 ms are
// left at the start, shown as 3:31, and 208500 ms after the restart, shown as 3:29.
TEST(ProgressPlan, PageSelectionShowsTheRestartThenThePages) {
  const auto plan = opgrid::devicelink::ProgressPlan::PageSelection(5);
  EXPECT_EQ(plan.TotalMs(), 2200 + 5 * 41700);
  EXPECT_EQ(plan.At(0, 0).title, "Seite auswählen");
  EXPECT_EQ(plan.At(0, 0).text, "Neustart – noch 3:31 min");
  // No page is finished here either, as in the call before; only the elapsed 2200 ms tell that the
  // restart is over and page 1 is running.
  EXPECT_EQ(plan.At(2200, 0).text, "Seite 1 von 5 – noch 3:29 min");
  EXPECT_EQ(plan.At(2200 + 41700, 1).text, "Seite 2 von 5 – noch 2:47 min");
  EXPECT_EQ(plan.CancelledText(2), "Seitenwahl abgebrochen nach Seite 2 von 5");
  // With no pages the plan is the restart alone, and 2200 ms round up to 3 s.
  EXPECT_EQ(opgrid::devicelink::ProgressPlan::PageSelection(0).At(0, 0).text, "Neustart – noch 0:03 min");
}

TEST(ProgressPlan, TheQuestionBeforeALongPageSelectionGivesItsLength) {
  EXPECT_EQ(opgrid::devicelink::LongPageSelectionQuestion(1000), "Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?");
  EXPECT_EQ(opgrid::devicelink::LongPageSelectionQuestion(87), "Die Seitenwahl dauert etwa 1 h 1 min. Fortfahren?");
}

// ---- A missing library or routine -------------------------------------------

using opgrid::devicelink::DeviceControl;
using opgrid::devicelink::LibraryHandle;
using opgrid::devicelink::LibraryLoader;
using opgrid::devicelink::LineioBinding;
using opgrid::devicelink::RoutineAddress;

// The system's loader, with a count of the attempts to load.
int loadAttempts = 0;
// Passes the name and the reason on to the system's loader unchanged, so the tests see real load
// failures and their real texts.
LibraryHandle CountedOpen(const char *name, std::string &reason) {
  ++loadAttempts;
  return opgrid::devicelink::SystemLoader().open(name, reason);
}
RoutineAddress SystemFind(LibraryHandle library, const char *name, std::string &reason) {
  return opgrid::devicelink::SystemLoader().find(library, name, reason);
}

class MissingTest : public ::testing::Test {
 protected:
  // The counter is a global shared by the tests of this program, so it must go back to 0 before
  // each one for the expected counts to hold.
  void SetUp() override { loadAttempts = 0; }
  // The overload with an error code does not throw for a file system error, so a folder that
  // cannot be removed fails no test. remove_all deletes a symbolic link itself and leaves the
  // library it points to alone.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static std::filesystem::path NewFolder() {
    // mkdtemp writes the final name over the six X in place, so it needs a string of its own that
    // can be changed, and the same string is then returned as the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "opgrid-lib-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    return pattern;
  }

  devicelink_test::TimelineView view;
  opgrid::editor::ProgramListing program;
  // An empty folder; the library is looked for there by its path.
  std::filesystem::path folder = NewFolder();
  // Members are initialised in the order they are declared, so this must stay below folder, whose
  // value it uses.
  std::string libraryPath = (folder / "liblineio.so").string();
};

TEST_F(MissingTest, AMissingLibraryIsNamedAtEveryClickAndTheWindowStays) {
  LineioBinding lineio(libraryPath, LibraryLoader{&CountedOpen, &SystemFind});
  opgrid::devicelink::DeviceLink link(view, program, lineio);
  ASSERT_TRUE(view.Do(link, &DeviceControl::OpenPort));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_THAT(view.messages[0], HasSubstr("\"" + libraryPath + "\""));
  EXPECT_THAT(view.messages[0], HasSubstr("Bibliothek"));
  // The operation stopped at the failed call: the label was never touched.
  EXPECT_EQ(view.portState, "geschlossen");
  // Every later click tries again and says so again.
  ASSERT_TRUE(view.Do(link, &DeviceControl::PressS2));
  EXPECT_EQ(view.messages.size(), 2u);
  // Two clicks made two attempts: a failed load is not remembered, which is what lets a library
  // put in place later be found.
  EXPECT_EQ(loadAttempts, 2);
  // Closing the window asks the library for nothing now.
  view.Close(link);
  EXPECT_TRUE(view.deviceClosed);
  EXPECT_EQ(loadAttempts, 2);
  EXPECT_EQ(view.messages.size(), 2u);
}

TEST_F(MissingTest, ALibraryPutInPlaceAfterAFailedLoadIsFoundAtTheNextClick) {
  LineioBinding lineio(libraryPath, LibraryLoader{&CountedOpen, &SystemFind});
  opgrid::devicelink::DeviceLink link(view, program, lineio);
  ASSERT_TRUE(view.Do(link, &DeviceControl::PressS2));
  ASSERT_EQ(view.messages.size(), 1u);
  // The link appears at the very path that failed a moment ago, and the same binding object is
  // used again, so the next click can succeed only by loading anew.
  std::filesystem::create_symlink(FAKE_LINEIO_FULL, libraryPath);
  ASSERT_TRUE(view.Do(link, &DeviceControl::PressS2));
  EXPECT_EQ(view.messages.size(), 1u);
  // RTLD_NOLOAD returns a handle only if the library is already loaded, so this proves that the
  // click loaded it. The handle also counts as a reference of its own, which keeps the double's
  // state readable until dlclose at the end of the test.
  void *library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto state = reinterpret_cast<FakeLineioStateFunction>(dlsym(library, kFakeLineioStateFunction));
  ASSERT_NE(state, nullptr);
  // The record holds the second click alone, since the first never reached a library: one S2
  // press, then the four input lines in read-back order.
  EXPECT_THAT(devicelink_test::Texts(state()->calls),
              ElementsAre("RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI", "DCD"));
  EXPECT_EQ(view.outputs, "0");
  // Loaded now, so the closing window closes the port.
  view.Close(link);
  EXPECT_EQ(state()->calls.back().Text(), "CLOSECOM");
  dlclose(library);
}

// Routines are looked up one by one when first needed, so a library that lacks one is still loaded
// and used, and only the operation that calls the absent routine reports it.
TEST_F(MissingTest, AMissingRoutineIsNamedWithItsLibraryWhenItIsNeededAndTheRestStillWorks) {
  LineioBinding lineio(FAKE_LINEIO_WITHOUT_TXD);
  opgrid::devicelink::DeviceLink link(view, program, lineio);
  // What the library has works; TXD is looked for only when RESET needs it.
  ASSERT_TRUE(view.Do(link, &DeviceControl::PressS2));
  EXPECT_THAT(view.messages, IsEmpty());
  ASSERT_TRUE(view.Do(link, &DeviceControl::PulseReset));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_THAT(view.messages[0], HasSubstr("\"TXD\""));
  EXPECT_THAT(view.messages[0], HasSubstr(std::string("\"") + FAKE_LINEIO_WITHOUT_TXD + "\""));
  // The window stays: S2 still works, RESET is named again.
  view.outputs = "-";
  ASSERT_TRUE(view.Do(link, &DeviceControl::PressS2));
  // The dash set before the click makes this a check of the second press; without it the 0 left by
  // the first press would pass as well.
  EXPECT_EQ(view.outputs, "0");
  ASSERT_TRUE(view.Do(link, &DeviceControl::PulseReset));
  EXPECT_EQ(view.messages.size(), 2u);
  view.Close(link);
  // Closing the window adds no third message, although the routine is still absent from the loaded
  // library.
  EXPECT_EQ(view.messages.size(), 2u);
}

}  // namespace
