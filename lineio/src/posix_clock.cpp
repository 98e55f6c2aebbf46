// SPDX-License-Identifier: MIT
// Clock: the performance counter (CLOCK_MONOTONIC in nanoseconds), sleeping
// until shortly before the end of a wait, and the priority classes as nice
// levels.
#include <dirent.h>
#include <errno.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "posix_internal.h"

namespace lineio::os {
namespace posix {
namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

// The Win32 priority classes that os.h does not name.
constexpr std::uint32_t kIdlePriorityClass = 0x40;
constexpr std::uint32_t kBelowNormalPriorityClass = 0x4000;
constexpr std::uint32_t kAboveNormalPriorityClass = 0x8000;
constexpr std::uint32_t kHighPriorityClass = 0x80;

constexpr int kNiceRange = 40;   // RLIMIT_NICE counts 1 (nice 19) to 40 (nice -20)
constexpr int kNiceCeiling = 20;

// The nice level that stands for a Win32 priority class; false for a class
// that does not exist.
bool NiceOfClass(std::uint32_t priorityClass, int &nice) {
  switch (priorityClass) {
    case kIdlePriorityClass: nice = 19; return true;
    case kBelowNormalPriorityClass: nice = 10; return true;
    case kNormalPriorityClass: nice = 0; return true;
    case kAboveNormalPriorityClass: nice = -5; return true;
    case kHighPriorityClass: nice = -10; return true;
    case kRealtimePriorityClass: nice = -20; return true;
    default: return false;
  }
}

// Sets one thread's nice level. Without the privilege for it, the thread
// gets the best level the process may take, as Windows quietly gives HIGH for
// REALTIME; only a real failure counts.
bool SetThreadNice(pid_t tid, int nice) {
  if (Sys().setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
  if (errno == ESRCH) return true;  // the thread has ended meanwhile
  if (errno != EACCES && errno != EPERM) return false;
  rlimit limit{};
  if (Sys().getrlimit(RLIMIT_NICE, &limit) != 0) return true;
  const int best = kNiceCeiling - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kNiceRange));
  errno = 0;
  const int present = Sys().getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) return true;
  const int target = std::max(nice, best);
  if (target < present) Sys().setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target);
  return true;
}

}  // namespace

std::int64_t NowNs() {
  timespec ts{};
  Sys().clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

}  // namespace posix

using namespace posix;

int QueryPerformanceFrequency(std::int64_t *frequency) {
  if (frequency == nullptr) return 0;
  *frequency = kNsPerSecond;
  return 1;
}

int QueryPerformanceCounter(std::int64_t *counter) {
  timespec ts{};
  if (counter == nullptr || Sys().clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  *counter = static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
  return 1;
}

void SleepMostOf(std::int64_t from, std::int64_t ticks) {
  // The counter is CLOCK_MONOTONIC in nanoseconds: a tick is a nanosecond.
  if (ticks <= kSleepMarginNs) return;
  const std::int64_t sleep = ticks - kSleepMarginNs;
  const std::int64_t wake = from > INT64_MAX - sleep ? INT64_MAX : from + sleep;
  const timespec until{static_cast<time_t>(wake / kNsPerSecond), static_cast<long>(wake % kNsPerSecond)};
  // On the absolute clock: a time already past returns at once, and a
  // signal's interruption resumes towards the same time.
  while (Sys().clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

int SetPriorityClassOfCurrentProcess(std::uint32_t priorityClass) {
  int nice = 0;
  if (!NiceOfClass(priorityClass, nice)) {
    errno = EINVAL;
    return 0;
  }
  // On Linux a nice level belongs to one thread: set it for each of them.
  DIR *tasks = Sys().opendir("/proc/self/task");
  if (tasks == nullptr) return SetThreadNice(Sys().gettid(), nice) ? 1 : 0;
  bool ok = true;
  while (const dirent *entry = Sys().readdir(tasks)) {
    char *end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || tid <= 0) continue;
    ok = SetThreadNice(static_cast<pid_t>(tid), nice) && ok;
  }
  Sys().closedir(tasks);
  return ok ? 1 : 0;
}

}  // namespace lineio::os
