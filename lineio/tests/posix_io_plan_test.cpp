// SPDX-License-Identifier: MIT
// The timing of reads and writes from the port's timeouts, by table.
#include <gtest/gtest.h>

#include <cstdint>

#include "posix_io_plan.h"

namespace {

using lineio::os::CommTimeouts;
using namespace lineio::os::posix;

// Not zero, so a deadline worked out without adding the start time comes out 5 ms short and fails.
constexpr std::int64_t kStart = 5 * kNsPerMs;
constexpr std::uint32_t kMax = kMaxDword;

TEST(ReadPlan, ModesAndDeadlinesFollowTheTimeouts) {
  struct Row {
    const char *name;
    // The values are the interval, the read multiplier and constant, then the write multiplier and
    // constant, all in milliseconds. For {1, 1, 200, 10, 200} and 3 bytes the read total is 200 +
    // 1 x 3 = 203 ms.
    CommTimeouts timeouts;
    std::uint32_t size;
    ReadMode mode;
    std::int64_t totalDeadline;
    // Zero means no limit on the gap between bytes. An interval of MAXDWORD is expected to come
    // out as 0 as well.
    std::uint32_t intervalMs;
  };
  // In the last row the total is kMax x kMax + kMax, about 1.8e19 ms. That is past a signed 64-bit
  // integer even before conversion to nanoseconds, so the plan must give no deadline instead of a
  // wrapped one.
  const Row rows[] = {
      {"all zero: no timeout at all", {0, 0, 0, 0, 0}, 10, ReadMode::kWaitForAll, kNoDeadline, 0},
      {"the library's own: 1 1 t", {1, 1, 200, 10, 200}, 3, ReadMode::kWaitForAll, kStart + 203 * kNsPerMs, 1},
      {"multiplier only", {0, 7, 0, 0, 0}, 4, ReadMode::kWaitForAll, kStart + 28 * kNsPerMs, 0},
      {"interval only", {15, 0, 0, 0, 0}, 4, ReadMode::kWaitForAll, kNoDeadline, 15},
      {"only what is buffered", {kMax, 0, 0, 0, 0}, 4, ReadMode::kOnlyBuffered, kNoDeadline, 0},
      {"first arrival within the constant", {kMax, kMax, 50, 0, 0}, 4, ReadMode::kFirstArrival,
       kStart + 50 * kNsPerMs, 0},
      // Not the first-arrival form: a constant of MAXDWORD is taken as a total.
      {"interval and multiplier MAXDWORD, constant MAXDWORD", {kMax, kMax, kMax, 0, 0}, 1, ReadMode::kWaitForAll,
       kStart + (2ll * kMax) * kNsPerMs, 0},
      {"interval MAXDWORD with a constant", {kMax, 0, 30, 0, 0}, 4, ReadMode::kWaitForAll, kStart + 30 * kNsPerMs, 0},
      {"a total past the clock's range has none", {0, kMax, kMax, 0, 0}, kMax, ReadMode::kWaitForAll, kNoDeadline,
       0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ReadLimits plan = ReadPlan(row.timeouts, row.size, kStart);
    EXPECT_EQ(plan.mode, row.mode);
    EXPECT_EQ(plan.totalDeadline, row.totalDeadline);
    EXPECT_EQ(plan.intervalMs, row.intervalMs);
  }
}

TEST(ReadPlan, WhenAReadStopsWaiting) {
  const ReadLimits all = ReadPlan({20, 0, 100, 0, 0}, 8, kStart);
  const ReadLimits buffered = ReadPlan({kMax, 0, 0, 0, 0}, 8, kStart);
  const ReadLimits first = ReadPlan({kMax, kMax, 100, 0, 0}, 8, kStart);
  // The interval runs from the last byte, only once one has come, and never
  // past the total.
  EXPECT_EQ(ReadWaitDeadline(all, 0, 0), kStart + 100 * kNsPerMs);
  EXPECT_EQ(ReadWaitDeadline(all, 2, kStart + 10 * kNsPerMs), kStart + 30 * kNsPerMs);
  // The last byte plus 20 ms would be 110 ms after the start, so the total of 100 wins. In the
  // check above, 10 + 20 = 30 comes first and the interval decides.
  EXPECT_EQ(ReadWaitDeadline(all, 2, kStart + 90 * kNsPerMs), kStart + 100 * kNsPerMs);
  EXPECT_FALSE(ReadEndsWithoutWaiting(all, 0));
  EXPECT_FALSE(ReadEndsWithoutWaiting(all, 3));
  EXPECT_FALSE(ReadEndsOnArrival(all));
  EXPECT_TRUE(ReadEndsWithoutWaiting(buffered, 0));
  // The second argument is the number of bytes already received. With none, a first-arrival read
  // still has to wait; with one, it is finished although 8 were asked for.
  EXPECT_FALSE(ReadEndsWithoutWaiting(first, 0));
  EXPECT_TRUE(ReadEndsWithoutWaiting(first, 1));
  EXPECT_TRUE(ReadEndsOnArrival(first));
}

TEST(WritePlan, DeadlineFromMultiplierAndConstant) {
  struct Row {
    const char *name;
    CommTimeouts timeouts;
    std::uint32_t size;
    std::int64_t deadline;
  };
  // The second row works out as 40 + 10 x 3 = 70 ms. With a zero multiplier the size drops out, so
  // 100 bytes still get just the 25 ms constant.
  const Row rows[] = {
      {"no write timeouts", {1, 1, 10, 0, 0}, 5, kNoDeadline},
      {"the library's own: 10 per byte plus t", {1, 1, 40, 10, 40}, 3, kStart + 70 * kNsPerMs},
      {"constant only", {0, 0, 0, 0, 25}, 100, kStart + 25 * kNsPerMs},
      {"past the clock's range", {0, 0, 0, kMax, kMax}, kMax, kNoDeadline},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WritePlan(row.timeouts, row.size, kStart).deadline, row.deadline);
  }
}

TEST(PollTimeout, RoundsUpAndNeverEndsEarly) {
  struct Row {
    const char *name;
    std::int64_t deadline;
    std::int64_t now;
    int poll;
    // The drain wait is capped at 1 ms, even with no deadline, where the plain poll timeout is -1,
    // the value that makes poll wait indefinitely.
    int drain;
  };
  // Cutting 1.5 ms down to 1 would wake the caller before its deadline, hence 2. A remainder too
  // large for an int is held at 2147483647, since a narrowed value could turn negative and wait
  // forever.
  const Row rows[] = {
      {"no deadline", kNoDeadline, 0, -1, 1},
      {"passed", 100, 200, 0, 0},
      {"exactly now", 200, 200, 0, 0},
      {"a nanosecond left is a whole millisecond", 201, 200, 1, 1},
      {"1.5 ms left is 2", 200 + 3 * kNsPerMs / 2, 200, 2, 1},
      {"beyond int milliseconds", kNoDeadline - 1, 0, 2147483647, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PollTimeout(row.deadline, row.now), row.poll);
    EXPECT_EQ(DrainPollTimeout(row.deadline, row.now), row.drain);
  }
  // One millisecond is 1000000 ns and only 10 are left before the maximum, so the sum must become
  // kNoDeadline and not overflow.
  EXPECT_EQ(DeadlineAfter(INT64_MAX - 10, 1), kNoDeadline);
  EXPECT_EQ(DeadlineAfter(0, 3), 3 * kNsPerMs);
}

}  // namespace
