// SPDX-License-Identifier: MIT
// The timing of one synchronous read or write, worked out from the port's
// timeouts as the Win32 driver applies them: pure arithmetic on nanoseconds
// of the monotonic clock, no system calls, so that every case is tested by
// table (posix_io_plan_test.cpp).
#ifndef LINEIO_POSIX_IO_PLAN_H
#define LINEIO_POSIX_IO_PLAN_H

#include <algorithm>
#include <climits>
#include <cstdint>

#include "os.h"

namespace lineio::os::posix {

inline constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;
inline constexpr std::int64_t kNoDeadline = INT64_MAX;
inline constexpr std::int64_t kNsPerMs = 1000000;

// A deadline `ms` milliseconds after `start`, or kNoDeadline when it would
// lie past what the clock can hold.
constexpr std::int64_t DeadlineAfter(std::int64_t start, std::uint64_t ms) {
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX - start) / kNsPerMs;
  return ms >= limit ? kNoDeadline : start + static_cast<std::int64_t>(ms) * kNsPerMs;
}

// poll's timeout for the time left until `deadline`, rounded up so that a
// wait never ends early; -1 for no deadline.
constexpr int PollTimeout(std::int64_t deadline, std::int64_t now) {
  if (deadline == kNoDeadline) return -1;
  const std::int64_t left = deadline - now;
  if (left <= 0) return 0;
  const std::int64_t ms = left / kNsPerMs + (left % kNsPerMs != 0 ? 1 : 0);
  return static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
}

enum class ReadMode {
  kWaitForAll,    // until `size` bytes, the total or the interval timeout
  kOnlyBuffered,  // interval MAXDWORD, both totals 0: what is buffered, at once
  kFirstArrival,  // interval and multiplier MAXDWORD: what is buffered, else
                  // the first bytes to arrive within the constant
};

struct ReadLimits {
  ReadMode mode = ReadMode::kWaitForAll;
  std::int64_t totalDeadline = kNoDeadline;
  std::uint32_t intervalMs = 0;  // 0: none; runs from each byte after the first
};

// The limits of a read of `size` bytes that starts at `start`.
constexpr ReadLimits ReadPlan(const CommTimeouts &to, std::uint32_t size, std::int64_t start) {
  ReadLimits plan;
  if (to.ReadIntervalTimeout == kMaxDword && to.ReadTotalTimeoutMultiplier == 0 &&
      to.ReadTotalTimeoutConstant == 0) {
    plan.mode = ReadMode::kOnlyBuffered;
  } else if (to.ReadIntervalTimeout == kMaxDword && to.ReadTotalTimeoutMultiplier == kMaxDword &&
             to.ReadTotalTimeoutConstant > 0 && to.ReadTotalTimeoutConstant < kMaxDword) {
    plan.mode = ReadMode::kFirstArrival;
    plan.totalDeadline = DeadlineAfter(start, to.ReadTotalTimeoutConstant);
  } else if (to.ReadTotalTimeoutMultiplier != 0 || to.ReadTotalTimeoutConstant != 0) {
    plan.totalDeadline = DeadlineAfter(
        start, static_cast<std::uint64_t>(to.ReadTotalTimeoutMultiplier) * size + to.ReadTotalTimeoutConstant);
  }
  plan.intervalMs = to.ReadIntervalTimeout != kMaxDword ? to.ReadIntervalTimeout : 0;
  return plan;
}

// Whether the read ends, without waiting further, once `got` bytes are in
// and nothing more is buffered.
constexpr bool ReadEndsWithoutWaiting(const ReadLimits &plan, std::uint32_t got) {
  return plan.mode == ReadMode::kOnlyBuffered || (plan.mode == ReadMode::kFirstArrival && got > 0);
}

// Whether the read ends as soon as bytes have come in.
constexpr bool ReadEndsOnArrival(const ReadLimits &plan) { return plan.mode == ReadMode::kFirstArrival; }

// Until when the read may wait for more, with `got` bytes in so far, the
// last of them at `lastByte`.
constexpr std::int64_t ReadWaitDeadline(const ReadLimits &plan, std::uint32_t got, std::int64_t lastByte) {
  std::int64_t deadline = plan.totalDeadline;
  if (plan.intervalMs != 0 && got > 0) deadline = std::min(deadline, DeadlineAfter(lastByte, plan.intervalMs));
  return deadline;
}

struct WriteLimits {
  std::int64_t deadline = kNoDeadline;  // for the bytes to be taken and to leave
};

// The limits of a write of `size` bytes that starts at `start`.
constexpr WriteLimits WritePlan(const CommTimeouts &to, std::uint32_t size, std::int64_t start) {
  WriteLimits plan;
  if (to.WriteTotalTimeoutMultiplier != 0 || to.WriteTotalTimeoutConstant != 0) {
    plan.deadline = DeadlineAfter(
        start, static_cast<std::uint64_t>(to.WriteTotalTimeoutMultiplier) * size + to.WriteTotalTimeoutConstant);
  }
  return plan;
}

// How long one look at a draining output queue may wait: at most 1 ms, less
// when the deadline is nearer.
constexpr int DrainPollTimeout(std::int64_t deadline, std::int64_t now) {
  const int left = PollTimeout(deadline, now);
  return left < 0 ? 1 : std::min(left, 1);
}

}  // namespace lineio::os::posix

#endif  // LINEIO_POSIX_IO_PLAN_H
