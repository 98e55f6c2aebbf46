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

// What a thread's waits have learnt about sleeping: the margin, and whether
// sleeping can keep a wait exact at all.
//
// A wake-up later than the ceiling is no lateness of the timer that a margin
// could cover: the thread waited for a core while every core was busy, or the
// system wakes sleepers only coarsely. One such wake-up leaves the margin as
// it is, since spinning longer would not end such a wait on time. When they
// keep coming, sleeping cannot keep the waits exact: the waits then spin
// whole, as they did before the library slept, and one sleeps again now and
// then to see whether the system has changed; each probe that still wakes
// that late doubles the number of waits spun before the next.
struct SleepState {
  std::int64_t margin = 0;
  int lateInARow = 0;  // wake-ups past the ceiling one after another
  int spinWaits = 0;   // waits still to be spun whole
  int backoff = 0;     // waits spun after the last probe; 0 while sleeping is fine
};

inline constexpr int kLateWakeUpsBeforeSpinning = 4;
inline constexpr int kFirstSpinWaits = 16;
inline constexpr int kMostSpinWaits = 4096;

// Whether the wait about to start may sleep; counts a wait spun whole.
constexpr bool MaySleep(SleepState &state) {
  if (state.spinWaits <= 0) return true;
  --state.spinWaits;
  return false;
}

// Takes in a wake-up `lateness` ticks after the planned time.
constexpr void AfterWakeUp(SleepState &state, std::int64_t lateness, MarginBounds bounds) {
  if (lateness <= bounds.ceiling) {
    state.margin = NextMargin(state.margin, lateness, bounds);
    state.lateInARow = 0;
    state.backoff = 0;
    return;
  }
  if (state.backoff > 0) {
    // A probe after spinning: still too late.
    state.backoff = state.backoff >= kMostSpinWaits / 2 ? kMostSpinWaits : 2 * state.backoff;
  } else if (++state.lateInARow >= kLateWakeUpsBeforeSpinning) {
    state.backoff = kFirstSpinWaits;
  } else {
    return;
  }
  state.lateInARow = 0;
  state.spinWaits = state.backoff;
}

}  // namespace lineio

#endif  // LINEIO_SLEEP_MARGIN_H
