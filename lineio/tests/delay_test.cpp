// SPDX-License-Identifier: MIT
// DELAY over the fake layer: what it asks the layer's sleep for, and that
// the spin after the sleep still ends the wait at the first reading past its
// end, whatever the sleep did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fake_os.h"
#include "lineio.h"
#include "sleep_margin.h"

using fakeos::Calls;
using fakeos::W;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Delay : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::Reset();
    lineio::OnProcessAttach();
  }
};

TEST_F(Delay, SleepsForTheTicksLeftAfterTheSecondReadingThenSpinsToTheEnd) {
  struct Row {
    const char *name;
    std::int64_t frequency;     // 0: no TIMEINIT, the preset scale
    double ms;
    std::int64_t wakesEarly;    // the fake's sleep: -1 returns at once
    const char *sleep;          // the one SleepMostOf call expected
    std::size_t readings;       // QueryPerformanceCounter calls of the DELAY
  };
  // The counter stands at 1000 when DELAY starts and moves 1 tick per reading.
  const Row rows[] = {
      {"1 ms per tick, wakes 3 early", 1000, 100.0, 3, "SleepMostOf(1001, 99)", 2 + 3},
      {"1 ms per tick, sleep returns at once", 1000, 100.0, -1, "SleepMostOf(1001, 99)", 101},
      {"1 ms per tick, wakes on time", 1000, 100.0, 0, "SleepMostOf(1001, 99)", 2 + 1},
      {"fraction of a tick is not slept", 1000, 2.5, 0, "SleepMostOf(1001, 1)", 2 + 1},
      // (a tick of 1000/131072 ms and 100 of them are exact in binary, also on x87)
      {"7.6 us per tick", 131072, 0.762939453125, 5, "SleepMostOf(1001, 99)", 2 + 5},
      // Before TIMEINIT a tick counts 0.000838 ms whatever the counter's rate:
      // (1 ms - 1 tick) is 1192.3 ticks of that scale.
      {"preset scale", 0, 1.0, 2, "SleepMostOf(1001, 1192)", 2 + 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fakeos::Reset();
    lineio::OnProcessAttach();
    W().counterStep = 1;
    if (row.frequency != 0) {
      W().frequency = row.frequency;
      W().counter = 999 - 1;  // TIMEINIT reads 999: the origin
      ASSERT_EQ(TIMEINIT(), 1);
    } else {
      W().counter = 999;
    }
    W().sleepWakesEarly = row.wakesEarly;
    W().log.clear();
    DELAY(row.ms);
    EXPECT_THAT(Calls("SleepMostOf"), ElementsAre(row.sleep));
    EXPECT_EQ(Calls("QueryPerformanceCounter").size(), row.readings);
    // Never early, and at most one reading late.
    const double msPerTick = row.frequency != 0 ? 1000.0 / static_cast<double>(row.frequency) : 0.000838;
    const double start = static_cast<double>(1000 - (row.frequency != 0 ? 999 : 0)) * msPerTick;
    const double last = static_cast<double>(W().counter - (row.frequency != 0 ? 999 : 0)) * msPerTick;
    EXPECT_GE(last, start + row.ms);
    EXPECT_LE(last, start + row.ms + msPerTick);
  }
}

TEST_F(Delay, NothingToWaitForNeverSleeps) {
  const double rows[] = {0.0, -50.0, std::nan(""), -std::numeric_limits<double>::infinity(), 0.0005};
  for (const double ms : rows) {
    SCOPED_TRACE(std::to_string(ms));
    fakeos::Reset();
    lineio::OnProcessAttach();
    W().frequency = 1000;
    ASSERT_EQ(TIMEINIT(), 1);
    W().sleepWakesEarly = 0;
    W().log.clear();
    DELAY(ms);
    EXPECT_THAT(Calls("SleepMostOf"), IsEmpty());
    EXPECT_EQ(Calls("QueryPerformanceCounter").size(), 2u);
  }
}

TEST(SleepMargin, FollowsTheLatenessOfWakeUps) {
  constexpr lineio::MarginBounds kBounds{20, 2000};
  struct Row {
    const char *name;
    std::int64_t margin;
    std::int64_t lateness;
    std::int64_t next;
  };
  const Row rows[] = {
      {"a late wake widens at once to twice its lateness plus the floor", 100, 70, 160},
      {"on time narrows by a sixteenth of the difference", 500, 0, 500 - (500 - 20) / 16},
      {"a little late narrows towards what it needs", 500, 100, 500 - (500 - 220) / 16},
      {"early counts as on time", 500, -40, 500 - (500 - 20) / 16},
      {"never below the floor", 20, 0, 20},
      {"never above the ceiling", 1500, 1000, 2000},
      {"a lateness past the ceiling stays at the ceiling", 100, 50000, 2000},
      {"a lateness that would overflow stays at the ceiling", 100, std::numeric_limits<std::int64_t>::max(), 2000},
      {"a margin out of bounds is brought back in", 99999, 0, 2000 - (2000 - 20) / 16},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(lineio::NextMargin(row.margin, row.lateness, kBounds), row.next);
  }
  EXPECT_EQ(lineio::SleepTicks(1000, 300), 700);
  EXPECT_EQ(lineio::SleepTicks(300, 300), 0);
  EXPECT_EQ(lineio::SleepTicks(100, 300), 0);
}

TEST(SleepMargin, WakeUpsPastTheCeilingOneAfterAnotherTurnSleepingOffForLongerAndLonger) {
  constexpr lineio::MarginBounds kBounds{20, 2000};
  constexpr std::int64_t kOnTime = 10;
  constexpr std::int64_t kPast = 2001;
  // Runs `n` waits that sleep and wake `lateness` late; returns how many of
  // them were allowed to sleep.
  const auto waits = [&](lineio::SleepState &state, int n, std::int64_t lateness) {
    int slept = 0;
    for (int i = 0; i < n; ++i) {
      if (!lineio::MaySleep(state)) continue;
      ++slept;
      lineio::AfterWakeUp(state, lateness, kBounds);
    }
    return slept;
  };
  // The waits spun whole before the next one may sleep; that one then wakes
  // past the ceiling again.
  const auto spunBeforeTheNextProbe = [&](lineio::SleepState &state) {
    int spun = 0;
    while (!lineio::MaySleep(state)) ++spun;
    lineio::AfterWakeUp(state, kPast, kBounds);
    return spun;
  };
  lineio::SleepState state{500};
  // Now and then one past the ceiling, as when every core is busy: sleeping
  // goes on, and such a wake-up leaves the margin alone.
  for (int i = 0; i < 3; ++i) {
    const std::int64_t margin = state.margin;
    EXPECT_EQ(waits(state, 3, kPast), 3);
    EXPECT_EQ(state.margin, margin);
    EXPECT_EQ(waits(state, 1, kOnTime), 1);
  }
  EXPECT_LT(state.margin, 500);
  // Four in a row: the next 16 waits spin whole, and each probe that still
  // wakes that late doubles the waits spun before the next, up to 4096.
  EXPECT_EQ(waits(state, 4, kPast), 4);
  std::vector<int> spun;
  for (int i = 0; i < 10; ++i) spun.push_back(spunBeforeTheNextProbe(state));
  EXPECT_THAT(spun, ElementsAre(16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 4096));
  // A probe on time turns sleeping back on for good.
  while (!lineio::MaySleep(state)) {
  }
  lineio::AfterWakeUp(state, kOnTime, kBounds);
  EXPECT_EQ(waits(state, 20, kOnTime), 20);
  // After that, one late wake-up is again just one.
  EXPECT_EQ(waits(state, 3, kPast), 3);
  EXPECT_EQ(waits(state, 5, kOnTime), 5);
}

}  // namespace
