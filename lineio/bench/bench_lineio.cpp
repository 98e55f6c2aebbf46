// SPDX-License-Identifier: MIT
// bench_lineio: how late DELAY returns and how much processor time it
// takes, beside a plain spin on the clock (what DELAY did before it slept)
// and the system's own timed sleep alone (how late it wakes is what the
// layer's margin is chosen from), on an idle machine and with every core
// kept busy by threads of the benchmark; on Linux also what SENDBYTE,
// READBYTE with a byte waiting and DTR cost per call on a pseudo-terminal.
// Prints its figures. The waits are timed by a loop in C (delay_rows.c).
//
// The pty is reached through a device map in a temporary XDG_CONFIG_HOME, as
// in the tests; run it inside scripts/port-guard all the same. The DELAY part
// also builds for Windows (bench_lineio.exe next to lineio.dll).
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "delay_rows.h"
#include "lineio.h"

namespace {

// Processor time of the calling thread (user plus system), in microseconds.
double ThreadCpuUs() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto us = [](const FILETIME &t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10.0;
  };
  return us(kernel) + us(user);
#else
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  const auto us = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  return us(usage.ru_utime) + us(usage.ru_stime);
#endif
}

double Percentile(const std::vector<double> &sorted, double p) {
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

// Threads that keep every core busy while they live.
class Load {
 public:
  explicit Load(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
      threads_.emplace_back([this] {
        volatile unsigned long long work = 0;
        while (!stop_.load(std::memory_order_relaxed)) work = work + 1;
      });
    }
  }
  ~Load() {
    stop_ = true;
    for (std::thread &t : threads_) t.join();
  }
  Load(const Load &) = delete;
  Load &operator=(const Load &) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

void MeasureRow(const char *load, const char *way, lineio_bench_wait wait, double ms, int repetitions) {
  std::vector<double> over(static_cast<std::size_t>(repetitions));
  // The row has a thread of its own, so the thread's processor time at the
  // end is the row's. It is read only then: under Wine the reading is a
  // request to the Wine server, and on a loaded machine a thread that has
  // made it wakes late from many of the sleeps that follow.
  const double wall = lineio_bench_measure(wait, ms, repetitions, over.data());
  const double cpu = ThreadCpuUs();
  const auto early = std::count_if(over.begin(), over.end(), [](double us) { return us < 0; });
  std::sort(over.begin(), over.end());
  std::printf("%-7s %-6s %6.0f %5d %10.3f %10.3f %10.3f %10.3f %6d %7.1f\n", load, way, ms, repetitions, over.front(),
              Percentile(over, 0.5), Percentile(over, 0.99), over.back(), static_cast<int>(early), 100.0 * cpu / wall);
  std::fflush(stdout);
}

// Each row runs on a thread of its own, which starts with no processor time
// and no scheduling history: on a loaded machine a thread that has just spun
// for seconds is owed nothing and may wait longer for a core when it wakes,
// so a row run on the thread of the row before could pay for that row.
void DelayRow(const char *load, const char *way, lineio_bench_wait wait, double ms, int repetitions) {
  std::thread row(MeasureRow, load, way, wait, ms, repetitions);
  row.join();
}

void PrintColumns() {
  std::printf("%-7s %-6s %6s %5s %10s %10s %10s %10s %6s %7s\n", "load", "wait", "ms", "runs", "min", "median", "p99",
              "max", "early", "cpu%");
}

void DelayOvershoot() {
  struct Case {
    double ms;
    int repetitions;
  };
  // 3 s at 10 ms: under Wine a thread's processor time counts in steps of
  // 10 ms, so a shorter row could not tell 5 % from 6 %. With fewer than 100
  // runs, p99 is the largest.
  const Case cases[] = {{10, 300}, {100, 40}, {1000, 5}};
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  TIMEINIT();
  std::printf("DELAY beside a plain spin on the clock and the system's timed sleep alone (\"sleep\", how late\n"
              "it wakes): overshoot (elapsed minus requested, microseconds, on DELAY's own counter around the\n"
              "call), early returns, and the waiting thread's processor time in %% of wall time.\n"
              "\"loaded\": %u busy threads, one per core.\n", cores);
  PrintColumns();
  for (const bool loaded : {false, true}) {
    std::unique_ptr<Load> load;
    if (loaded) load = std::make_unique<Load>(cores);
    const char *name = loaded ? "loaded" : "idle";
    for (const Case &c : cases) {
      DelayRow(name, "sleep", lineio_bench_sleep, c.ms, c.repetitions);
      DelayRow(name, "spin", lineio_bench_spin, c.ms, c.repetitions);
      DelayRow(name, "DELAY", DELAY, c.ms, c.repetitions);
    }
  }
}

// What REALTIME gives here, and DELAY at that priority: the sleep leaves the
// processor to others, and only the margin before the end is spun.
void Realtime() {
  const int result = REALTIME();
#ifdef _WIN32
  std::printf("\nREALTIME returned %d; the process's priority class is now 0x%lx", result,
              static_cast<unsigned long>(GetPriorityClass(GetCurrentProcess())));
  // Under Wine the Linux process is visible through drive Z:.
  if (FILE *stat = std::fopen("Z:\\proc\\self\\stat", "r")) {
    char line[1024] = {};
    const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[got] = '\0';
    const char *field = std::strrchr(line, ')');
    int nice = 0;
    long priority = 0;
    if (field != nullptr &&
        std::sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %ld %d", &priority,
                    &nice) == 2) {
      std::printf(" (under Wine: Linux nice %d, kernel priority %ld)", nice, priority);
    }
  }
  std::printf("\n");
#else
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  std::printf("\nREALTIME returned %d; this thread's nice level is now %d (scheduling policy %d, 0 = normal)\n",
              result, nice, sched_getscheduler(0));
#endif
  PrintColumns();
  DelayRow("rt", "spin", lineio_bench_spin, 10, 60);
  DelayRow("rt", "DELAY", DELAY, 10, 60);
  NORMALTIME();
}

#ifndef _WIN32
struct PtyPort {
  int master = -1;
  std::string root;

  PtyPort() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::exit(1);
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    close(slave);
    char pattern[] = "/tmp/lineio-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::exit(1);
    root = pattern;
    std::filesystem::create_directory(root + "/lineio");
    for (int n = 2; n <= 255; ++n) {
      std::filesystem::create_symlink(root + "/absent", root + "/lineio/com" + std::to_string(n));
    }
    std::filesystem::create_symlink(name, root + "/lineio/com1");
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  ~PtyPort() {
    close(master);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

template <typename F>
double NsPerCall(int calls, F &&call) {
  const double start = lineio_bench_now_us();
  for (int i = 0; i < calls; ++i) call();
  return (lineio_bench_now_us() - start) * 1000.0 / calls;
}

void CallCosts() {
  PtyPort port;
  if (OPENCOM("COM1:19200,N,8,1") != 1) {
    std::printf("could not open the pty\n");
    return;
  }
  TIMEOUTS(100);
  std::printf("\nCost per call on a pseudo-terminal (nanoseconds)\n");

  // SENDBYTE, with a reader emptying the master so the pty never fills.
  std::atomic<bool> stop{false};
  std::thread drain([&] {
    char buffer[4096];
    while (!stop) {
      pollfd p{port.master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && read(port.master, buffer, sizeof buffer) < 0) break;
    }
  });
  const int sends = 200000;
  int failures = 0;
  const double send = NsPerCall(sends, [&] { failures += SENDBYTE(0x55) == 0 ? 1 : 0; });
  stop = true;
  drain.join();
  std::printf("  SENDBYTE               %9.0f   (%d calls, %d failed)\n", send, sends, failures);

  // READBYTE with the byte already waiting: fill, then time only the reads.
  const int batch = 2000;
  const int rounds = 50;
  double readUs = 0;
  int missing = 0;
  const std::string bytes(batch, 'r');
  CLEARBUFFER();
  for (int r = 0; r < rounds; ++r) {
    if (write(port.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    while (INBUFFER() < batch) usleep(100);
    const double start = lineio_bench_now_us();
    for (int i = 0; i < batch; ++i) missing += READBYTE() < 0 ? 1 : 0;
    readUs += lineio_bench_now_us() - start;
  }
  std::printf("  READBYTE, byte waiting %9.0f   (%d calls, %d without a byte)\n", readUs * 1000.0 / (batch * rounds),
              batch * rounds, missing);

  // DTR on a pty: the kernel refuses the modem ioctl (ENOTTY), so every call
  // returns 0; this is the cost of the whole path up to that refusal.
  int refused = 0;
  const double dtr = NsPerCall(200000, [&] { refused += DTR(1) == 0 ? 1 : 0; });
  std::printf("  DTR (refused, ENOTTY)  %9.0f   (200000 calls, %d returned 0)\n", dtr, refused);
  CLOSECOM();
}

#endif  // _WIN32

}  // namespace

int main() {
  DelayOvershoot();
  Realtime();
#ifndef _WIN32
  CallCosts();
#endif
  return 0;
}
