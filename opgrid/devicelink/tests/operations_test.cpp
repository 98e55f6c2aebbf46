// SPDX-License-Identifier: MIT
// What the device thread adds to the device link: every library call is made
// on it; a running page selection or transfer can be cancelled and is
// stopped by the closing window or the end of the link, always after a key
// has been released; a job takes what it needs at its start; progress is
// reported at the safe points. A user's click in the middle of a job is
// played by a hook of the lineio double, on the virtual clock: the device
// thread waits inside the call while the window thread handles the click.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/device_link.h"
#include "test_support.h"

namespace {

using devicelink_test::Append;
using devicelink_test::Keyed;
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
using opgrid::devicelink::Progressed;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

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
  // Hands the job over and plays the window until it has ended.
  void Do(const std::function<void()> &start) { view.Do(*link, start); }
  void Transfer(const std::vector<std::uint8_t> &bytes) {
    Do([&] { link->TransferProgram(bytes); });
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
  ReportWindow view{&fake.calls};
  std::unique_ptr<DeviceLink> link = std::make_unique<DeviceLink>(ProcessLineio(), view.WakeUp());
};

TEST_F(OperationsTest, EveryLibraryCallIsMadeOnOneThreadThatIsNotTheWindows) {
  std::vector<std::thread::id> threads;
  fake.onCall = [&](const fake_lineio::Call &) { threads.push_back(std::this_thread::get_id()); };
  fake.answers["OPENCOM"] = 1;
  Do([&] { link->OpenPort("1"); });
  Do([&] { link->CalibrateClock(); });
  Transfer({0x11});
  Do([&] { link->ClosePortForExit(); });
  ASSERT_GT(threads.size(), 40u);
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), static_cast<long>(threads.size()));
}

// ---- Abbrechen --------------------------------------------------------------

struct CancelCase {
  const char *name;
  int cancelAt;      // the library call during which "Abbrechen" is clicked
  std::size_t kept;  // the library calls made, up to the end of that press
  int itemsDone;     // the bytes or pages complete when it stops
};

class CancelTransferTest : public OperationsTest, public ::testing::WithParamInterface<CancelCase> {};

// The program 0x21 is keyed as S1 x3, S2, S1 x2, S2 (calls 0 to 27), then the
// closing 0 as S1, S2, S1, S2 (calls 28 to 43).
TEST_P(CancelTransferTest, StopsOnceTheKeyIsReleasedThenReadsBackAndSaysHowFarItGot) {
  During(GetParam().cancelAt, [this] { link->Cancel(); });
  Transfer({0x21});

  std::vector<std::string> expected = First(Keyed({0x21, 0}), GetParam().kept);
  Append(expected, kReadBack);
  expected.push_back("Stopped=" + std::to_string(GetParam().itemsDone));
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(LastState("DTR"), 0);
  EXPECT_NE(LastState("RTS"), 1);
  EXPECT_EQ(view.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CancelTransferTest,
    ::testing::Values(CancelCase{"DuringTheFirstHold", 1, 4, 0}, CancelCase{"AtTheFirstRelease", 2, 4, 0},
                      CancelCase{"DuringTheReleaseWait", 3, 4, 0}, CancelCase{"DuringTheFirstS2", 13, 16, 0},
                      CancelCase{"DuringTheLastPressOfTheByte", 25, 28, 1},
                      CancelCase{"DuringTheClosingByte", 30, 32, 1}),
    [](const auto &info) { return std::string(info.param.name); });

class CancelPageSelectionTest : public OperationsTest, public ::testing::WithParamInterface<CancelCase> {};

// The restart is calls 0 to 6; each page is 145 calls: 16 steps of S2, a
// wait of 200, S2, then a wait of 100.
TEST_P(CancelPageSelectionTest, StopsOnceTheKeyIsReleasedThenReadsBackAndSaysHowFarItGot) {
  During(GetParam().cancelAt, [this] { link->Cancel(); });
  Do([&] { link->SelectPage(3); });

  std::vector<std::string> all = kRestart;
  Append(all, Paged(3));
  std::vector<std::string> expected = First(all, GetParam().kept);
  Append(expected, kReadBack);
  expected.push_back("Stopped=" + std::to_string(GetParam().itemsDone));
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
  EXPECT_EQ(LastState("RTS"), 0);
  EXPECT_EQ(LastState("TXD"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CancelPageSelectionTest,
    ::testing::Values(CancelCase{"DuringTheRestart", 2, 7, 0}, CancelCase{"DuringTheFirstPress", 8, 11, 0},
                      CancelCase{"DuringTheWaitBetweenTwoPresses", 11, 12, 0},
                      // The page's last press and its closing wait complete it.
                      CancelCase{"DuringTheLastPressOfAPage", 148, 152, 1},
                      CancelCase{"DuringTheSecondPage", 153, 156, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationsTest, ARunOfMoreThanAnHourCanBeCancelledLikeAnyOther) {
  During(7 + 145 + 1, [this] { link->Cancel(); });
  Do([&] { link->SelectPage(87); });
  EXPECT_EQ(fake.calls.back().Text(), "Stopped=1");
  EXPECT_EQ(fake.clockMs, 2200 + 41700 + 1200);
}

TEST_F(OperationsTest, CancelWithoutAnOperationChangesNothing) {
  link->Cancel();
  Do([&] { link->PressS2(); });
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray({"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI",
                                                   "DCD", "Outputs=0"}));
}

// A stop is the running job's: the next job keys all it has to.
TEST_F(OperationsTest, AfterAbbrechenTheNextTransferAndPageSelectionRunWhole) {
  const struct {
    const char *name;
    std::function<void()> next;
    std::size_t calls;
  } rows[] = {
      {"transfer", [this] { link->TransferProgram(std::vector<std::uint8_t>{0x21}); }, Keyed({0x21, 0}).size() + 5},
      {"page selection", [this] { link->SelectPage(1); }, kRestart.size() + Paged(1).size() + 5},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    fake.Reset();
    During(1, [this] { link->Cancel(); });
    Transfer({0x21});
    ASSERT_EQ(fake.calls.back().Text(), "Stopped=0");
    fake.Reset();
    Do(row.next);
    EXPECT_EQ(fake.calls.size(), row.calls);
    EXPECT_EQ(fake.calls.back().Text(), "Outputs=0");
  }
}

// ---- Closing the window and ending the link ----------------------------------

TEST_F(OperationsTest, ClosingDuringATransferReleasesTheKeyThenClosesThePort) {
  During(9, [this] { link->Abandon(); });  // in the hold of the third S1
  Transfer({0x21});
  Do([&] { link->ClosePortForExit(); });
  std::vector<std::string> expected = First(Keyed({0x21, 0}), 12);
  expected.push_back("CLOSECOM");
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
}

TEST_F(OperationsTest, ClosingDuringAPageSelectionReleasesTheKeyThenClosesThePort) {
  During(7 + 145 + 6, [this] { link->Abandon(); });  // in the second press of page 2's first step
  Do([&] { link->SelectPage(2); });
  Do([&] { link->ClosePortForExit(); });
  std::vector<std::string> all = kRestart;
  Append(all, Paged(2));
  std::vector<std::string> expected = First(all, 7 + 145 + 9);
  expected.push_back("CLOSECOM");
  EXPECT_THAT(Texts(fake.calls), ElementsAreArray(expected));
}

// Ending the link in the middle of a job stops it at its next safe point and
// calls nothing more. The device thread is held inside a call until the end
// has begun, which the test sees without a clock: an ending link wakes
// nobody, and lets the wake-up it was given go before it waits for the job.
TEST_F(OperationsTest, EndingTheLinkDuringATransferWaitsForTheKeysReleaseAndClosesNothing) {
  struct Steps {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;   // the device thread is in the hold of the second S1
    bool ending = false;  // the link has let its wake-up go
    void Set(bool Steps::*step) {
      {
        std::lock_guard lock(mutex);
        this->*step = true;
      }
      changed.notify_all();
    }
    void Await(bool Steps::*step) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return this->*step; });
    }
  };
  auto steps = std::make_shared<Steps>();
  // Sets `ending` when the wake-up that holds it is let go.
  struct EndingSignal {
    explicit EndingSignal(std::shared_ptr<Steps> steps) : steps_(std::move(steps)) {}
    ~EndingSignal() { steps_->Set(&Steps::ending); }
    std::shared_ptr<Steps> steps_;
  };
  link = std::make_unique<DeviceLink>(ProcessLineio(),
                                      [signal = std::make_shared<EndingSignal>(steps), wake = view.WakeUp()] { wake(); });
  fake.onCall = [steps, seen = 0](const fake_lineio::Call &) mutable {
    if (seen++ != 5) return;
    steps->Set(&Steps::held);
    steps->Await(&Steps::ending);
  };
  link->TransferProgram(std::vector<std::uint8_t>(150, 0xFF));
  steps->Await(&Steps::held);
  link.reset();
  const auto texts = Texts(fake.calls);
  // The press in hand ends with its release and its wait, and nothing follows.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.end()), kS1Press);
  EXPECT_EQ(LastState("DTR"), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "CLOSECOM"), 0);
}

// ---- What a job takes at its start ----------------------------------------------

TEST_F(OperationsTest, TheTransferKeysTheBytesAsTheyWereWhenItWasHandedOver) {
  std::vector<std::uint8_t> bytes{0x4A};
  During(3, [&] {
    bytes[0] = 0x11;
    bytes.push_back(0xFF);
  });
  Transfer(bytes);
  const auto decoded = devicelink_test::DecodeTransfer(fake.calls);
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.bytes, (std::vector<int>{0x4A, 0}));
}

// ---- Progress ------------------------------------------------------------------

TEST_F(OperationsTest, TransferProgressIsReportedPressByPress) {
  // 0x10 takes 4200 ms, the closing 0 3600 ms: 7800 ms in all.
  Transfer({0x10});
  const std::vector<Progressed> expected = {
      {600, 0},  {1200, 0},  // S1, S1
      {2400, 0},             // S2
      {3000, 0},             // S1
      {4200, 1},             // S2: byte 1 done
      {4800, 1}, {6000, 1}, {6600, 1}, {7800, 2},
  };
  EXPECT_THAT(view.progress, ElementsAreArray(expected));
}

TEST_F(OperationsTest, PageSelectionProgressRunsFromTheRestartToTheLastPage) {
  Do([&] { link->SelectPage(2); });
  ASSERT_GE(view.progress.size(), 3u);
  EXPECT_EQ(view.progress.front().doneMs, 2200);
  EXPECT_EQ(view.progress.front().itemsDone, 0);
  EXPECT_EQ(view.progress.back().doneMs, 2200 + 2 * 41700);
  EXPECT_EQ(view.progress.back().itemsDone, 2);
  for (std::size_t i = 1; i < view.progress.size(); ++i) {
    EXPECT_LT(view.progress[i - 1].doneMs, view.progress[i].doneMs) << i;
    EXPECT_LE(view.progress[i - 1].itemsDone, view.progress[i].itemsDone) << i;
  }
}

TEST_F(OperationsTest, RESETAndS2ReportNoProgress) {
  Do([&] { link->PulseReset(); });
  Do([&] { link->PressS2(); });
  EXPECT_THAT(view.progress, IsEmpty());
  EXPECT_EQ(view.ended, 2);
}

}  // namespace
