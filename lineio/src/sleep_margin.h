// SPDX-License-Identifier: MIT
// How far before a deadline a sleeping wait wakes up, so that the spin that
// follows ends the wait exactly: learnt from how late the system's wake-ups
// have been. Pure arithmetic in counter ticks (nanoseconds on Linux,
// performance-counter ticks on Windows), shared by every operating-system
// layer that sleeps.
#ifndef LINEIO_SLEEP_MARGIN_H
#define LINEIO_SLEEP_MARGIN_H

#include <cstdint>

namespace lineio {

struct MarginBounds {
  std::int64_t floor;    // the least margin: room for the sleep call itself
  std::int64_t ceiling;  // the most: also the most that is spun, at any priority
};

// The margin after a wake-up `lateness` ticks after the planned time (a
// negative lateness counts as 0). A late wake-up widens the margin at once to
// twice its lateness plus the floor; on time, it narrows by a sixteenth of
// the difference per wait, so a single spike fades over a few dozen waits.
constexpr std::int64_t NextMargin(std::int64_t margin, std::int64_t lateness, MarginBounds bounds) {
  if (lateness < 0) lateness = 0;
  std::int64_t wanted = lateness > bounds.ceiling ? bounds.ceiling : 2 * lateness + bounds.floor;
  if (wanted > bounds.ceiling) wanted = bounds.ceiling;
  if (margin > bounds.ceiling) margin = bounds.ceiling;
  if (margin < bounds.floor) margin = bounds.floor;
  if (wanted >= margin) return wanted;
  return margin - (margin - wanted) / 16;
}

// How long to sleep of a wait with `left` ticks to go: all but the margin,
// 0 when no more than the margin is left.
constexpr std::int64_t SleepTicks(std::int64_t left, std::int64_t margin) { return left > margin ? left - margin : 0; }

}  // namespace lineio

#endif  // LINEIO_SLEEP_MARGIN_H
