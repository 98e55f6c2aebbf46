// bench_lineio: how late DELAY returns (elapsed minus requested, never
// negative if it is right), and what SENDBYTE, READBYTE with a byte waiting
// and DTR cost per call on a pseudo-terminal. Prints its figures.
//
// The pty is reached through a device map in a temporary XDG_CONFIG_HOME, as
// in the tests; run it inside scripts/port-guard all the same.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lineio.h"

namespace {

double NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double Percentile(const std::vector<double> &sorted, double p) {
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

void DelayOvershoot() {
  struct Case {
    double ms;
    int repetitions;
  };
  const Case cases[] = {{0, 20000}, {1, 1000}, {10, 200}, {100, 30}, {600, 8}};
  TIMEINIT();
  std::printf("DELAY overshoot (elapsed minus requested, microseconds, CLOCK_MONOTONIC around the call)\n");
  std::printf("%8s %7s %9s %9s %9s %9s %6s\n", "ms", "runs", "min", "median", "p99", "max", "early");
  for (const Case &c : cases) {
    std::vector<double> over;
    over.reserve(static_cast<std::size_t>(c.repetitions));
    int early = 0;
    for (int i = 0; i < c.repetitions; ++i) {
      const double start = NowUs();
      DELAY(c.ms);
      const double elapsed = NowUs() - start;
      if (elapsed < c.ms * 1000.0) ++early;
      over.push_back(elapsed - c.ms * 1000.0);
    }
    std::sort(over.begin(), over.end());
    std::printf("%8.0f %7d %9.3f %9.3f %9.3f %9.3f %6d\n", c.ms, c.repetitions, over.front(), Percentile(over, 0.5),
                Percentile(over, 0.99), over.back(), early);
  }
}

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
    for (int n = 2; n <= 9; ++n) {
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
  const double start = NowUs();
  for (int i = 0; i < calls; ++i) call();
  return (NowUs() - start) * 1000.0 / calls;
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
    const double start = NowUs();
    for (int i = 0; i < batch; ++i) missing += READBYTE() < 0 ? 1 : 0;
    readUs += NowUs() - start;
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

}  // namespace

int main() {
  DelayOvershoot();
  CallCosts();
  return 0;
}
