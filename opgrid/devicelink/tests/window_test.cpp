// SPDX-License-Identifier: MIT
// The device link behind the real window: the harness builds the window and
// the link as the program does, clicks the device panel's buttons and closes
// the window, offscreen, in a subprocess that loads a lineio double (or none)
// by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_run.h"
#include "test_support.h"

namespace {

using devicelink_test::HarnessResult;
using devicelink_test::RunHarness;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The double's record as the harness printed it: "call=DTR(1)@300.000000".
std::vector<fake_lineio::Call> Record(const HarnessResult &result) {
  // Each line is cut at its last '@': what precedes it is the call, what follows is the time in
  // milliseconds. The order of the lines is kept, so an index into the result is the position of
  // the call in the double's record.
  std::vector<fake_lineio::Call> calls;
  for (const auto &line : result.Values("call=")) {
    const auto at = line.rfind('@');
    const std::string text = line.substr(0, at);
    const auto open = text.find('(');
    fake_lineio::Call call;
    call.routine = text.substr(0, open);
    // The closing bracket is dropped along with the opening one. For "DTR(1)", open is 3 and the
    // size 6, so one character is taken from position 4, giving "1". A routine without brackets,
    // such as TIMEINIT, skips this line and is all name.
    if (open != std::string::npos) call.argument = text.substr(open + 1, text.size() - open - 2);
    call.atMs = std::stod(line.substr(at + 1));
    calls.push_back(call);
  }
  return calls;
}

// Three answers are compared in order: after the window has opened, after an instruction has been
// composed and entered, and after the click that opens the port. Only the last may be 1, so a load
// moved forward to start-up or into the editor's path fails here.
TEST(WindowLevel, NothingIsLoadedWhileTheWindowOpensAndAProgramIsComposed) {
  const auto result = RunHarness({"loaded", "compose:17", "compose:74", "click:Command195", "loaded", "click:Command188",
                                  "loaded"},
                                 {{"LD_LIBRARY_PATH", FAKE_FULL_DIR}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_THAT(result.Values("loaded="), ElementsAre("0", "0", "1"));
}

// No button is clicked before the close, so the load has to happen inside the closing itself.
// ElementsAre with a single matcher also rejects any further call, such as an open or a delay made
// on the way out.
TEST(WindowLevel, ClosingTheWindowCallsCloseAsTheLibrarysFirstUse) {
  const auto result = RunHarness({"close", "record"}, {{"LD_LIBRARY_PATH", FAKE_FULL_DIR}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_THAT(result.Values("call="), ElementsAre(::testing::StartsWith("CLOSECOM@")));
  EXPECT_THAT(result.Values("message="), IsEmpty());
}

// One session runs through every device button, and its record is then cut into stretches by
// index: two opens, RESET, S2, the page selection, the transfer and the two closes. A call added
// to or dropped from an early stretch shifts all later ones, so the counts below have to change
// with it.
TEST(WindowLevel, TheDevicePanelsButtonsDriveTheLibrary) {
  const auto result = RunHarness(
      {"compose:16", "click:Command195",
       // A failed open, then one of COM3.
       "click:Command188", "show:Label11", "answer:OPENCOM=1", "text:Text2=3", "click:Command188", "show:Label11",
       // RESET leaves the outputs alone; S2 reads them.
       "answer:CTS=1", "answer:DCD=1", "click:Command89", "show:Label21", "click:Command90", "show:Label21",
       // One page, then the transfer.
       "text:Text4=1", "click:Command197", "answer:CTS=0", "click:Command190", "show:Label21",
       // Close, then the window closes.
       "click:Command189", "show:Label11", "close", "record"},
      {{"LD_LIBRARY_PATH", FAKE_FULL_DIR}});
  ASSERT_EQ(result.exitStatus, 0);
  // Only the first open fails. The second comes after OPENCOM has been told to answer 1, and it
  // must add no message.
  EXPECT_THAT(result.Values("message="), ElementsAre("opgrid|Schnittstelle nicht verfügbar|1"));
  EXPECT_THAT(result.Values("Label11="), ElementsAre("geschlossen", "geöffnet", "geschlossen"));
  // With CTS and DCD both at 1 the label shows 9. CTS goes to 0 only after the page selection, so
  // the final 8, which is DCD alone, must come from a read made during the transfer.
  EXPECT_THAT(result.Values("Label21="), ElementsAre("0", "9", "8"));

  const auto calls = Record(result);
  // The texts run parallel to calls, so one index serves for the wording in texts and for the time
  // in calls.
  const auto texts = devicelink_test::Texts(calls);
  // Each open makes three calls, even the failed one. RESET is the TXD pulse, S2 the RTS pulse
  // followed by the four input reads. The final two entries already belong to the page selection,
  // which begins at index 18.
  const std::vector<std::string> upToTheRestart = {
      "OPENCOM(COM1:19200,N,8,1)", "TIMEINIT", "TIMEOUTS(300)", "OPENCOM(COM3:19200,N,8,1)", "TIMEINIT",
      "TIMEOUTS(300)", "TXD(1)", "DELAY(200)", "TXD(0)", "DELAY(200)", "RTS(1)", "DELAY(600)", "RTS(0)",
      "DELAY(600)", "CTS", "DSR", "RI", "DCD", "RTS(1)", "TXD(1)"};
  // The iterator range below would run past the end of a shorter record, so the test has to stop
  // here instead of carrying on.
  ASSERT_GE(texts.size(), upToTheRestart.size());
  EXPECT_THAT(std::vector<std::string>(texts.begin(), texts.begin() + upToTheRestart.size()),
              ElementsAreArray(upToTheRestart));

  // The page selection: the restart, 16 address steps and the read-back.
  const std::size_t selectStart = 18;
  // This comes to 7 + 144 + 1 + 4 = 156 calls, which puts the first call of the transfer at index
  // 18 + 156 = 174.
  const std::size_t selectCalls = 7 + 16 * 9 + 1 + 4;
  const std::size_t transferStart = selectStart + selectCalls;
  ASSERT_GT(texts.size(), transferStart);
  EXPECT_EQ(texts[transferStart - 1], "DCD");
  // The time is taken from the first call of the selection to the first call of the transfer,
  // 43,900 ms in all. The comparison is exact, so a single delay that is off by a millisecond
  // fails it.
  EXPECT_EQ(calls[transferStart].atMs - calls[selectStart].atMs, 2200 + 41700);

  // The transfer keys 16, the pair 255 255 and the closing 0; the port is
  // closed twice.
  ASSERT_GE(texts.size(), transferStart + 2);
  // One CLOSECOM comes from the click on Command189, the other from closing the window, which
  // closes the port again although it is already closed.
  ASSERT_THAT(std::vector<std::string>(texts.end() - 2, texts.end()), ElementsAre("CLOSECOM", "CLOSECOM"));
  // The two closes are left out, so the decoder is given nothing but the calls of the transfer.
  const std::vector<fake_lineio::Call> transfer(calls.begin() + transferStart, calls.end() - 2);
  const auto decoded = devicelink_test::DecodeTransfer(transfer);
  ASSERT_EQ(decoded.error, "");
  EXPECT_THAT(decoded.bytes, ElementsAre(16, 255, 255, 0));
  // The end of the transfer is read off the first of the two closes, so the expected 51,000 ms
  // also covers any delay after the last key.
  EXPECT_EQ(calls.end()[-2].atMs - calls[transferStart].atMs, 4200 + 2 * 21600 + 3600);
}

// OPENCOM is given no answer here, so both attempts fail. The second must repeat the message and
// all three calls: a failure is not remembered, and it does not cut short the time set-up that
// follows the open.
TEST(WindowLevel, EveryFailedOpenShowsTheMessageOnceAndStillCalibrates) {
  const auto result = RunHarness({"click:Command188", "show:Label11", "click:Command188", "show:Label11", "record"},
                                 {{"LD_LIBRARY_PATH", FAKE_FULL_DIR}});
  ASSERT_EQ(result.exitStatus, 0) << ::testing::PrintToString(result.lines);
  EXPECT_THAT(result.Values("message="), ElementsAre("opgrid|Schnittstelle nicht verfügbar|1",
                                                     "opgrid|Schnittstelle nicht verfügbar|1"));
  EXPECT_THAT(result.Values("Label11="), ElementsAre("geschlossen", "geschlossen"));
  EXPECT_THAT(devicelink_test::Texts(Record(result)),
              ElementsAre("OPENCOM(COM1:19200,N,8,1)", "TIMEINIT", "TIMEOUTS(300)", "OPENCOM(COM1:19200,N,8,1)",
                          "TIMEINIT", "TIMEOUTS(300)"));
}

// At the 41,700 ms per page that the one-page test expects, 1000 pages take 41,700 s, which is the
// 11 h 35 min of the question. The final "loaded" shows that the question comes before the library
// is first used.
TEST(WindowLevel, ALongPageSelectionIsAskedAboutAndDeclinedPressesNothing) {
  const auto result = RunHarness({"text:Text4=1000", "click:Command197", "show:Label21", "loaded"},
                                 {{"LD_LIBRARY_PATH", FAKE_FULL_DIR}});
  ASSERT_EQ(result.exitStatus, 0) << ::testing::PrintToString(result.lines);
  EXPECT_THAT(result.Values("message="),
              ElementsAre("opgrid|Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?|2"));
  EXPECT_THAT(result.Values("buttons="), ElementsAre("Ja|Nein"));
  EXPECT_THAT(result.Values("Label21="), ElementsAre("0"));
  EXPECT_THAT(result.Values("loaded="), ElementsAre("0"));
}

struct FailureCase {
  // This becomes the last part of the test's name, so it has to be unique within the suite and
  // made of letters and digits.
  const char *name;
  const char *libraryDir;  // where LD_LIBRARY_PATH points; "" for nowhere
  std::vector<std::string> steps;
  std::vector<std::string> named;  // what the message must name
  int messages;                    // how often it is shown
};

class MissingTest : public ::testing::TestWithParam<FailureCase> {};

// The number of messages is checked as well as their wording: in the first case two different
// buttons each report the library, in the second S2 stays silent and both RESET clicks report the
// routine.
TEST_P(MissingTest, TheMessageNamesWhatIsMissingAtEveryAttemptAndTheWindowStays) {
  std::vector<std::string> steps = GetParam().steps;
  steps.push_back("show:Label11");  // the window is still there
  const auto result = RunHarness(steps, {{"LD_LIBRARY_PATH", GetParam().libraryDir}});
  EXPECT_EQ(result.exitStatus, 0) << ::testing::PrintToString(result.lines);
  const auto messages = result.Values("message=");
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(GetParam().messages)) << ::testing::PrintToString(result.lines);
  for (const auto &message : messages) {
    EXPECT_THAT(message, ::testing::StartsWith("opgrid|"));
    EXPECT_THAT(message, ::testing::EndsWith("|1"));
    for (const auto &name : GetParam().named) EXPECT_THAT(message, HasSubstr(name));
  }
  // The appended step is the only one that prints this label, so a single value proves that the
  // window still answered after the last failure.
  EXPECT_THAT(result.Values("Label11="), ElementsAre("geschlossen"));
  EXPECT_THAT(result.Values("harness-error="), IsEmpty());
}

// The window closes after the last step; once a load has failed, that close
// shows nothing more.
INSTANTIATE_TEST_SUITE_P(
    Binding, MissingTest,
    ::testing::Values(FailureCase{"LibraryAtEveryClick",
                                  "",
                                  {"compose:17", "click:Command188", "click:Command90", "loaded"},
                                  {"\"liblineio.so.1\""},
                                  2},
                      // S2 works; RESET needs TXD, which the library lacks.
                      FailureCase{"RoutineAtReset",
                                  FAKE_WITHOUT_TXD_DIR,
                                  {"click:Command90", "click:Command89", "click:Command89"},
                                  {"\"TXD\"", "\"liblineio.so.1\""},
                                  2}),
    [](const auto &info) { return std::string(info.param.name); });

// Here no earlier click has reported the missing library, so the close itself must do so, exactly
// once, and the program must still end with status 0.
TEST(WindowLevel, ClosingTheWindowAsTheFirstUseOfAMissingLibraryNamesItAndEnds) {
  const auto result = RunHarness({"close"}, {{"LD_LIBRARY_PATH", ""}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_THAT(result.Values("message="), ElementsAre(HasSubstr("\"liblineio.so.1\"")));
}

}  // namespace
