// SPDX-License-Identifier: MIT
// What the device thread adds to the device link: every library call is made
// on it; a running operation refuses others, can be cancelled and is stopped
// by the closing window, always after a key has been released; progress
// follows the plan; page counts that no program needs are refused or asked
// about. A user's click in the middle of an operation is played by a hook of
// the lineio double, on the virtual clock: the device thread waits inside the
// call while the window thread handles the click.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/device_link.h"
#include "editor/program_listing.h"
#include "test_support.h"

namespace {

using devicelink_test::Append;
using devicelink_test::kReadBack;
using devicelink_test::kS1Press;
using devicelink_test::kS2Press;
using devicelink_test::Texts;
using devicelink_test::TimelineView;
using opgrid::devicelink::DeviceControl;
using opgrid::devicelink::DeviceLink;
using opgrid::devicelink::ProcessLineio;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::vector<std::string> kRestart = {"RTS(1)", "TXD(1)", "DELAY(600)", "TXD(0)", "DELAY(1000)", "RTS(0)",
                                           "DELAY(600)"};

// The library calls that key `bytes`, without the read-back.
std::vector<std::string> Keyed(const std::vector<int> &bytes) {
  std::vector<std::string> calls;
  for (int byte : bytes) {
    Append(calls, kS1Press, byte / 16 + 1);
    Append(calls, kS2Press);
    Append(calls, kS1Press, byte % 16 + 1);
    Append(calls, kS2Press);
  }
  return calls;
}

// The library calls of `pages` pages after the restart.
std::vector<std::string> Paged(int pages) {
  std::vector<std::string> calls;
  for (int page = 0; page < pages; ++page) {
    for (int step = 0; step < 16; ++step) {
      Append(calls, kS2Press);
      calls.push_back("DELAY(200)");
      Append(calls, kS2Press);
    }
    calls.push_back("DELAY(100)");
  }
  return calls;
}

std::vector<std::string> First(const std::vector<std::string> &calls, std::size_t count) {
  return std::vector<std::string>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(count));
}

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.Reset(); }

  // Runs `click` on the window thread while the library call with the index
  // `call` (counting library calls from 0) is being made.
  void During(int call, std::function<void()> click) {
    fake.onCall = [this, call, click = std::move(click), seen = 0](const fake_lineio::Call &) mutable {
      if (seen++ == call) view.Interject(click);
    };
  }
  void Compose(const std::vector<int> &bytes) {
    for (int value : bytes) program.AppendInstruction(static_cast<std::uint8_t>(value), ": xx  ", "", false);
  }
  // The last state each line was switched to, or -1.
  int LastState(const std::string &line) const {
    int state = -1;
    for (const auto &call : fake.calls) {
      if (call.routine == line) state = static_cast<int>(call.value);
    }
    return state;
  }

  fake_lineio::State &fake = devicelink_test::FakeState();
  TimelineView view{&fake.calls};
  opgrid::editor::ProgramListing program;
  std::unique_ptr<DeviceLink> link = std::make_unique<DeviceLink>(view, program, ProcessLineio());
};

TEST_F(OperationsTest, EveryLibraryCallIsMadeOnOneThreadThatIsNotTheWindows) {
  std::vector<std::thread::id> threads;
  fake.onCall = [&](const fake_lineio::Call &) { threads.push_back(std::this_thread::get_id()); };
  Compose({0x11});
  fake.answers["OPENCOM"] = 1;
  ASSERT_TRUE(view.Do(*link, &DeviceControl::OpenPort));
  ASSERT_TRUE(view.Do(*link, &DeviceControl::TransferProgram));
  view.Close(*link);
  ASSERT_GT(threads.size(), 40u);
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), static_cast<long>(threads.size()));
}

// ---- Abbrechen --------------------------------------------------------------

struct CancelCase {
  const char *name;
  int cancelAt;          // the library call during which "Abbrechen" is clicked
  std::size_t kept;      // the library calls made, up to the end of that press
  const char *message;
};

class CancelTransferTest : public OperationsTest, public ::testing::WithParamInterface<CancelCase> {};

// The program 0x21 is keyed as S1 x3, S2, S1 x2, S2 (calls 0 to 27), then the
// closing 0 as S1, S2, S1, S2 (calls 28 to 43).
TEST_P(CancelTransferTest, StopsOnceTheKeyIsReleasedThenReadsBackAndSaysHowFarItGot) {
  Compose({0x21});
  During(GetParam().cancelAt, [this] { link->Cancel(); });
  ASSERT_TRUE(view.Do(*link, &DeviceControl::TransferProgram));

  std::vector<std::string> expected = First(Keyed({0x21, 0}), GetParam().kept);
  Append(expected, kReadBack);
  expected.push_back(std::string("Message=") + GetParam().message);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(LastState("DTR"), 0);
  EXPECT_NE(LastState("RTS"), 1);
  EXPECT_EQ(view.progressHidden, 1);
  EXPECT_EQ(view.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CancelTransferTest,
    ::testing::Values(CancelCase{"DuringTheFirstHold", 1, 4, "Übertragung abgebrochen nach Byte 0 von 2"},
                      CancelCase{"AtTheFirstRelease", 2, 4, "Übertragung abgebrochen nach Byte 0 von 2"},
                      CancelCase{"DuringTheReleaseWait", 3, 4, "Übertragung abgebrochen nach Byte 0 von 2"},
                      CancelCase{"DuringTheFirstS2", 13, 16, "Übertragung abgebrochen nach Byte 0 von 2"},
                      CancelCase{"DuringTheLastPressOfTheByte", 25, 28, "Übertragung abgebrochen nach Byte 1 von 2"},
                      CancelCase{"DuringTheClosingByte", 30, 32, "Übertragung abgebrochen nach Byte 1 von 2"}),
    [](const auto &info) { return std::string(info.param.name); });

class CancelPageSelectionTest : public OperationsTest, public ::testing::WithParamInterface<CancelCase> {};

// The restart is calls 0 to 6; each page is 145 calls: 16 steps of S2, a
// wait of 200, S2, then a wait of 100.
TEST_P(CancelPageSelectionTest, StopsOnceTheKeyIsReleasedThenReadsBackAndSaysHowFarItGot) {
  view.pageCount = "3";
  During(GetParam().cancelAt, [this] { link->Cancel(); });
  ASSERT_TRUE(view.Do(*link, &DeviceControl::SelectPage));

  std::vector<std::string> all = kRestart;
  Append(all, Paged(3));
  std::vector<std::string> expected = {"Text4?"};
  Append(expected, First(all, GetParam().kept));
  Append(expected, kReadBack);
  expected.push_back(std::string("Message=") + GetParam().message);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(LastState("RTS"), 0);
  EXPECT_EQ(LastState("TXD"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CancelPageSelectionTest,
    ::testing::Values(CancelCase{"DuringTheRestart", 2, 7, "Seitenwahl abgebrochen nach Seite 0 von 3"},
                      CancelCase{"DuringTheFirstPress", 8, 11, "Seitenwahl abgebrochen nach Seite 0 von 3"},
                      CancelCase{"DuringTheWaitBetweenTwoPresses", 11, 12, "Seitenwahl abgebrochen nach Seite 0 von 3"},
                      // The page's last press and its closing wait complete it.
                      CancelCase{"DuringTheLastPressOfAPage", 148, 152, "Seitenwahl abgebrochen nach Seite 1 von 3"},
                      CancelCase{"DuringTheSecondPage", 153, 156, "Seitenwahl abgebrochen nach Seite 1 von 3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationsTest, ARunOfMoreThanAnHourCanBeCancelledLikeAnyOther) {
  view.pageCount = "87";
  view.answer = true;
  During(7 + 145 + 1, [this] { link->Cancel(); });
  ASSERT_TRUE(view.Do(*link, &DeviceControl::SelectPage));
  EXPECT_THAT(view.questions, ElementsAreArray({"Die Seitenwahl dauert etwa 1 h 1 min. Fortfahren?"}));
  EXPECT_THAT(view.messages, ElementsAreArray({"Seitenwahl abgebrochen nach Seite 1 von 87"}));
  EXPECT_EQ(fake.clockMs, 2200 + 41700 + 1200);
}

TEST_F(OperationsTest, CancelWithoutAnOperationChangesNothing) {
  link->Cancel();
  ASSERT_TRUE(view.Do(*link, &DeviceControl::PressS2));
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray({"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI",
                                                   "DCD", "Label21=0"}));
  EXPECT_THAT(view.messages, IsEmpty());
}

// ---- Closing the window ------------------------------------------------------

TEST_F(OperationsTest, ClosingDuringATransferReleasesTheKeyThenClosesThePort) {
  Compose({0x21});
  During(9, [this] { link->WindowClosing(); });  // in the hold of the third S1
  ASSERT_TRUE(view.Do(*link, &DeviceControl::TransferProgram));
  view.RunUntilClosed();
  std::vector<std::string> expected = First(Keyed({0x21, 0}), 12);
  expected.push_back("CLOSECOM");
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_THAT(view.messages, IsEmpty());
  // Nothing is taken after the close.
  EXPECT_FALSE(link->PressS2());
}

TEST_F(OperationsTest, ClosingDuringAPageSelectionReleasesTheKeyThenClosesThePort) {
  view.pageCount = "2";
  During(7 + 145 + 6, [this] { link->WindowClosing(); });  // in the second press of page 2's first step
  ASSERT_TRUE(view.Do(*link, &DeviceControl::SelectPage));
  view.RunUntilClosed();
  std::vector<std::string> all = kRestart;
  Append(all, Paged(2));
  std::vector<std::string> expected = {"Text4?"};
  Append(expected, First(all, 7 + 145 + 9));
  expected.push_back("CLOSECOM");
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_THAT(view.messages, IsEmpty());
}

TEST_F(OperationsTest, ClosingWhileTheQuestionIsOpenPressesNothing) {
  view.pageCount = "1000";
  view.answer = true;
  view.whileAsking = [this] { link->WindowClosing(); };
  ASSERT_TRUE(view.Do(*link, &DeviceControl::SelectPage));
  view.RunUntilClosed();
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray({"Text4?", "Ask=Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?",
                                                   "CLOSECOM"}));
}

TEST_F(OperationsTest, EndingTheLinkDuringATransferWaitsForTheKeysReleaseAndClosesNothing) {
  // Long enough (some 20,000 calls on the virtual clock) that the window ends
  // the link before the device thread could reach the end of it.
  Compose(std::vector<int>(150, 0xFF));
  bool ended = false;
  std::mutex mutex;
  std::condition_variable resettingChanged;
  bool resetting = false;
  fake.onCall = [&, seen = 0](const fake_lineio::Call &) mutable {
    // The window ends the link in the middle of the transfer: the device
    // thread goes on once the window is about to.
    if (seen++ != 5) return;
    view.PostTask([&] {
      {
        std::lock_guard lock(mutex);
        resetting = true;
      }
      resettingChanged.notify_all();
      link.reset();
      ended = true;
    });
    std::unique_lock lock(mutex);
    resettingChanged.wait(lock, [&] { return resetting; });
  };
  ASSERT_TRUE(link->TransferProgram());
  view.RunUntil([&] { return ended; });
  const auto texts = Texts(fake.calls);
  ASSERT_GE(texts.size(), 8u);
  // The record ends with a whole press, on a keyed line's release wait.
  const std::vector<std::string> tail(texts.end() - 4, texts.end());
  EXPECT_TRUE(tail == kS1Press || tail == kS2Press) << ::testing::PrintToString(tail);
  EXPECT_EQ(texts.size() % 4, 0u);
  EXPECT_EQ(LastState("DTR"), 0);
  EXPECT_NE(LastState("RTS"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "CLOSECOM"), 0);
}

// ---- One operation at a time -------------------------------------------------

TEST_F(OperationsTest, ClicksWhileAnOperationRunsAreRefusedAndChangeNothing) {
  Compose({0x4A});
  std::vector<bool> accepted;
  During(20, [&] {
    for (auto operation : {&DeviceControl::OpenPort, &DeviceControl::ClosePort, &DeviceControl::PulseReset,
                           &DeviceControl::PressS2, &DeviceControl::SelectPage, &DeviceControl::TransferProgram}) {
      accepted.push_back(((*link).*operation)());
    }
  });
  ASSERT_TRUE(view.Do(*link, &DeviceControl::TransferProgram));
  EXPECT_EQ(accepted, std::vector<bool>(6, false));
  std::vector<std::string> expected = Keyed({0x4A, 0});
  Append(expected, kReadBack);
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(view.started, 1);
  EXPECT_EQ(view.ended, 1);
  // Once it has ended, the next click is taken.
  EXPECT_TRUE(view.Do(*link, &DeviceControl::PressS2));
}

TEST_F(OperationsTest, TheTransferKeysTheBytesAsTheyWereAtTheClick) {
  Compose({0x4A});
  During(3, [this] { program.AppendInstruction(0xFF, ": FF  ", "", false); });
  ASSERT_TRUE(view.Do(*link, &DeviceControl::TransferProgram));
  const auto decoded = devicelink_test::DecodeTransfer(fake.calls);
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.bytes, (std::vector<int>{0x4A, 0}));
}

// ---- Progress ------------------------------------------------------------------

TEST_F(OperationsTest, TransferProgressFollowsThePlanPressByPress) {
  // 0x10 takes 4200 ms, the closing 0 3600 ms: 7800 ms in all.
  Compose({0x10});
  ASSERT_TRUE(view.Do(*link, &DeviceControl::TransferProgram));
  struct Shown {
    std::string text;
    int percent;
  };
  const std::vector<Shown> expected = {
      {"Byte 1 von 2 – noch 0:08 min", 0},   {"Byte 1 von 2 – noch 0:08 min", 7},  // S1
      {"Byte 1 von 2 – noch 0:07 min", 15},                                       // S1
      {"Byte 1 von 2 – noch 0:06 min", 30},                                       // S2
      {"Byte 1 von 2 – noch 0:05 min", 38},                                       // S1
      {"Byte 2 von 2 – noch 0:04 min", 53},                                       // S2: byte 1 done
      {"Byte 2 von 2 – noch 0:03 min", 61},   {"Byte 2 von 2 – noch 0:02 min", 76},
      {"Byte 2 von 2 – noch 0:02 min", 84},   {"Byte 2 von 2 – noch 0:00 min", 100},
  };
  ASSERT_EQ(view.progress.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.progress[i].title, "Übertragung");
    EXPECT_EQ(view.progress[i].text, expected[i].text);
    EXPECT_EQ(view.progress[i].percent, expected[i].percent);
  }
  EXPECT_EQ(view.progressHidden, 1);
}

TEST_F(OperationsTest, PageSelectionProgressRunsFromTheRestartToTheLastPage) {
  view.pageCount = "2";
  ASSERT_TRUE(view.Do(*link, &DeviceControl::SelectPage));
  ASSERT_GE(view.progress.size(), 3u);
  EXPECT_EQ(view.progress.front().title, "Seite auswählen");
  EXPECT_EQ(view.progress[0].text, "Neustart – noch 1:26 min");
  EXPECT_EQ(view.progress[1].text, "Seite 1 von 2 – noch 1:24 min");
  EXPECT_EQ(view.progress.back().text, "Seite 2 von 2 – noch 0:00 min");
  EXPECT_EQ(view.progress.back().fraction, 1.0);
  for (std::size_t i = 1; i < view.progress.size(); ++i) {
    EXPECT_LE(view.progress[i - 1].fraction, view.progress[i].fraction) << i;
  }
  EXPECT_EQ(view.progressHidden, 1);
}

TEST_F(OperationsTest, RESETAndS2ShowNoProgress) {
  ASSERT_TRUE(view.Do(*link, &DeviceControl::PulseReset));
  ASSERT_TRUE(view.Do(*link, &DeviceControl::PressS2));
  EXPECT_THAT(view.progress, IsEmpty());
  EXPECT_EQ(view.started, 2);
  EXPECT_EQ(view.ended, 2);
}

// ---- Page counts no program needs ----------------------------------------------

struct CountCase {
  const char *name;
  std::string pageCount;
  bool answer;           // to the question, when one is asked
  const char *question;  // "" when none is asked
  bool declined;         // the question was answered with no: nothing is called
  bool invalid;          // "Seitenzahl ungültig" after the restart
  int pages;
};

class PageCountTest : public OperationsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PageCountTest, IsRefusedOrAskedAboutOrStepsItsWholePages) {
  view.pageCount = GetParam().pageCount;
  view.answer = GetParam().answer;
  ASSERT_TRUE(view.Do(*link, &DeviceControl::SelectPage));
  std::vector<std::string> expected = {"Text4?"};
  if (*GetParam().question != '\0') expected.push_back(std::string("Ask=") + GetParam().question);
  if (!GetParam().declined) {
    Append(expected, kRestart);
    if (GetParam().invalid) expected.push_back("Message=Seitenzahl ungültig");
    Append(expected, Paged(GetParam().pages));
    Append(expected, kReadBack);
  }
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(fake.clockMs, GetParam().declined ? 0 : 2200 + 41700.0 * GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PageCountTest,
    ::testing::Values(
        CountCase{"FourHundredNines", std::string(400, '9'), false, "", false, true, 0},
        CountCase{"MinusFourHundredNines", "-" + std::string(400, '9'), false, "", false, false, 0},
        CountCase{"ThreeThousand", "3000", false, "", false, true, 0},
        CountCase{"FirstTooMany", "2049", false, "", false, true, 0},
        CountCase{"ThousandDeclined", "1000", false, "Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?", true,
                  false, 0},
        CountCase{"MostPagesDeclined", "2048.9", false, "Die Seitenwahl dauert etwa 23 h 43 min. Fortfahren?", true,
                  false, 0},
        CountCase{"EightySevenAccepted", "87", true, "Die Seitenwahl dauert etwa 1 h 1 min. Fortfahren?", false, false,
                  87},
        CountCase{"EightySixIsNotAsked", "86", false, "", false, false, 86}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
