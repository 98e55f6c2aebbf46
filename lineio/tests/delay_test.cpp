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

#include "fake_os.h"
#include "lineio.h"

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

}  // namespace
