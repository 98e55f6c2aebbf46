// SPDX-License-Identifier: MIT
// The Linux stand-in with its system-call table patched (the test build of
// the library): modem lines emulated for a pty the way a serial driver has
// them, system calls that fail mid-way, and a virtual clock, so that no test
// here waits on real time.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lineio.h"
#include "posix_syscalls.h"
#include "pty_support.h"

namespace {

// The lines of one emulated port.
struct Lines {
  int outputs = TIOCM_DTR | TIOCM_RTS;  // as the kernel leaves them at open
  bool breakOn = false;
  int inputs = 0;                       // TIOCM_CTS, TIOCM_DSR, TIOCM_RNG, TIOCM_CAR
};

std::map<dev_t, Lines> g_lines;
std::vector<unsigned long> g_requests;  // the ioctl requests on emulated ports, in order
int g_firstLowered = -1;                // the lines of the first TIOCMBIC on an emulated port
int g_afterFirstLowering = -1;          // and the output lines right after it
lineio_syscalls g_real;
int g_failWritesAfter = -1;  // writes to let through before EIO; -1: never fail
int g_failReads = 0;         // reads to fail with EIO
int g_interruptPolls = 0;    // polls to interrupt with EINTR
bool g_outputStuck = false;  // the output queue is full and never drains
std::function<void()> g_onWait;  // runs once, at the first poll that would wait

// The virtual clock: CLOCK_MONOTONIC moves when a wait passes time, and by
// g_readingNs at every reading.
constexpr std::int64_t kNsPerMs = 1000000;
std::int64_t g_virtualNs = 0;
std::int64_t g_readingNs = 0;
int g_readings = 0;
int g_sleeps = 0;

void PassMs(int ms) {
  if (ms > 0) g_virtualNs += static_cast<std::int64_t>(ms) * kNsPerMs;
}

double VirtualMs() { return static_cast<double>(g_virtualNs) / kNsPerMs; }

int VirtualClock(clockid_t clock, timespec *now) {
  if (clock != CLOCK_MONOTONIC) return g_real.clock_gettime(clock, now);
  ++g_readings;
  g_virtualNs += g_readingNs;
  now->tv_sec = static_cast<time_t>(g_virtualNs / 1000000000);
  now->tv_nsec = static_cast<long>(g_virtualNs % 1000000000);
  return 0;
}

// A sleep lands exactly on its time.
int VirtualSleep(clockid_t, int flags, const timespec *until, timespec *) {
  const std::int64_t target = static_cast<std::int64_t>(until->tv_sec) * 1000000000 + until->tv_nsec;
  if ((flags & TIMER_ABSTIME) == 0) return EINVAL;
  ++g_sleeps;
  g_virtualNs = std::max(g_virtualNs, target);
  return 0;
}

Lines *LinesOf(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return nullptr;
  const auto it = g_lines.find(st.st_rdev);
  return it == g_lines.end() ? nullptr : &it->second;
}

int EmulatedIoctl(int fd, unsigned long request, void *argument) {
  Lines *lines = LinesOf(fd);
  if (lines == nullptr) return g_real.ioctl(fd, request, argument);
  g_requests.push_back(request);
  switch (request) {
    case TIOCMBIS: lines->outputs |= *static_cast<int *>(argument); return 0;
    case TIOCMBIC:
      lines->outputs &= ~*static_cast<int *>(argument);
      if (g_firstLowered < 0) {
        g_firstLowered = *static_cast<int *>(argument);
        g_afterFirstLowering = lines->outputs;
      }
      return 0;
    case TIOCMGET: *static_cast<int *>(argument) = lines->outputs | lines->inputs; return 0;
    case TIOCSBRK: lines->breakOn = true; return 0;
    case TIOCCBRK: lines->breakOn = false; return 0;
    default: return g_real.ioctl(fd, request, argument);
  }
}

ssize_t FailingWrite(int fd, const void *buffer, size_t size) {
  if (g_outputStuck) {
    errno = EAGAIN;
    return -1;
  }
  if (g_failWritesAfter == 0) {
    errno = EIO;
    return -1;
  }
  if (g_failWritesAfter > 0) {
    --g_failWritesAfter;
    size = size > 1 ? size / 2 : size;  // a partial write before the failure
  }
  return g_real.write(fd, buffer, size);
}

ssize_t FailingRead(int fd, void *buffer, size_t size) {
  if (g_failReads > 0) {
    --g_failReads;
    errno = EIO;
    return -1;
  }
  return g_real.read(fd, buffer, size);
}

// poll on the virtual clock: what is ready is seen at once (a real poll
// without waiting); otherwise the time passes on the virtual clock alone. A
// wait without a deadline must have something to wait for.
int VirtualPoll(pollfd *fds, nfds_t count, int timeoutMs) {
  if (g_interruptPolls > 0) {
    --g_interruptPolls;
    errno = EINTR;
    return -1;
  }
  if (g_onWait && timeoutMs != 0) {
    const std::function<void()> event = std::move(g_onWait);
    g_onWait = nullptr;
    event();
  }
  if (g_outputStuck && count == 1 && fds[0].events == POLLOUT) {
    fds[0].revents = 0;  // never writable
    PassMs(timeoutMs);
    return 0;
  }
  const int ready = g_real.poll(fds, count, 0);
  if (ready != 0) return ready;
  if (timeoutMs < 0) {
    ADD_FAILURE() << "a wait without end on the virtual clock";
    return g_real.poll(fds, count, 2000);
  }
  PassMs(timeoutMs);
  return 0;
}

class Hooked : public ::testing::Test {
 protected:
  void SetUp() override {
    g_real = lineio_test_syscalls;
    lineio_test_syscalls.ioctl = EmulatedIoctl;
    lineio_test_syscalls.write = FailingWrite;
    lineio_test_syscalls.read = FailingRead;
    lineio_test_syscalls.poll = VirtualPoll;
    lineio_test_syscalls.clock_gettime = VirtualClock;
    lineio_test_syscalls.clock_nanosleep = VirtualSleep;
    g_virtualNs = 1000 * kNsPerMs;
    g_readingNs = 0;
    g_lines.clear();
    g_requests.clear();
    g_firstLowered = -1;
    g_afterFirstLowering = -1;
    g_onWait = nullptr;
    g_lines[pty1_.SlaveDevice()] = Lines{};
    g_lines[pty2_.SlaveDevice()] = Lines{};
    g_failWritesAfter = -1;
    g_failReads = 0;
    g_interruptPolls = 0;
    g_outputStuck = false;
    map_.Map(1, pty1_.SlavePath());
    map_.Map(2, pty2_.SlavePath());
  }
  void TearDown() override {
    CLOSECOM();
    CLOSECOM2();
    lineio_test_syscalls = g_real;
  }
  Lines &Port1() { return g_lines[pty1_.SlaveDevice()]; }
  // After a hang-up: slot 1 closes, opens again on a fresh pty and works.
  void ExpectSlotReopensAndSends(char byte) {
    CLOSECOM();
    ptytest::Pty fresh;
    map_.Map(1, fresh.SlavePath());
    ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
    EXPECT_NE(SENDBYTE(byte), 0);
    EXPECT_EQ(fresh.Receive(1), std::string(1, byte));
    CLOSECOM();
  }
  Lines &Port2() { return g_lines[pty2_.SlaveDevice()]; }

  ptytest::DeviceMap map_;
  ptytest::Pty pty1_;
  ptytest::Pty pty2_;
};

TEST_F(Hooked, OpenLeavesDtrAndRtsOff) {
  ASSERT_EQ(Port1().outputs, TIOCM_DTR | TIOCM_RTS);
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  EXPECT_EQ(Port1().outputs & (TIOCM_DTR | TIOCM_RTS), 0);
  EXPECT_FALSE(Port1().breakOn);
  // The lines the kernel raised at the open are lowered straight away:
  // apart from the exclusive flag, before anything else is done on the port.
  const auto first = std::find_if(g_requests.begin(), g_requests.end(),
                                  [](unsigned long request) { return request != TIOCEXCL; });
  ASSERT_NE(first, g_requests.end());
  EXPECT_EQ(*first, static_cast<unsigned long>(TIOCMBIC));
  // That first request lowers both lines at once: on a real port a line
  // left up until a later step would look like a press of its key.
  EXPECT_EQ(g_firstLowered, TIOCM_DTR | TIOCM_RTS);
  EXPECT_EQ(g_afterFirstLowering, 0);
}

TEST_F(Hooked, OutputLinesSwitchOnForAnyNonzeroState) {
  struct Row {
    const char *name;
    int32_t (*call)(int32_t);
    int32_t state;
    int dtrRts;    // TIOCM bits of DTR and RTS afterwards
    bool breakOn;  // transmit line held at space afterwards
  };
  const Row rows[] = {
      {"DTR 1", DTR, 1, TIOCM_DTR, false},        {"DTR 0", DTR, 0, 0, false},
      {"DTR -1", DTR, -1, TIOCM_DTR, false},      {"DTR 256", DTR, 256, TIOCM_DTR, false},
      {"DTR 65536", DTR, 65536, TIOCM_DTR, false}, {"RTS 1", RTS, 1, TIOCM_RTS, false},
      {"RTS 0", RTS, 0, 0, false},                {"RTS 256", RTS, 256, TIOCM_RTS, false},
      {"TXD 1", TXD, 1, 0, true},                 {"TXD 0", TXD, 0, 0, false},
      {"TXD -1", TXD, -1, 0, true},
  };
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Port1().outputs = 0;
    Port1().breakOn = false;
    EXPECT_NE(row.call(row.state), 0);
    EXPECT_EQ(Port1().outputs, row.dtrRts);
    EXPECT_EQ(Port1().breakOn, row.breakOn);
  }
}

TEST_F(Hooked, InputLinesReadTheirStatusBits) {
  struct Row {
    const char *name;
    int lines;
    int32_t cts, dsr, ri, dcd, inputs;
  };
  const Row rows[] = {
      {"none", 0, 0, 0, 0, 0, 0},
      {"CTS and DCD", TIOCM_CTS | TIOCM_CAR, 1, 0, 0, 1, 9},
      {"DSR and RI", TIOCM_DSR | TIOCM_RNG, 0, 1, 1, 0, 6},
      {"all four", TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR, 1, 1, 1, 1, 15},
  };
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Port1().inputs = row.lines;
    EXPECT_EQ(CTS(), row.cts);
    EXPECT_EQ(DSR(), row.dsr);
    EXPECT_EQ(RI(), row.ri);
    EXPECT_EQ(DCD(), row.dcd);
    EXPECT_EQ(INPUTS(), row.inputs);
  }
  // The output lines are in the same word but are no inputs.
  Port1().inputs = 0;
  ASSERT_NE(DTR(1), 0);
  ASSERT_NE(RTS(1), 0);
  EXPECT_EQ(INPUTS(), 0);
}

TEST_F(Hooked, TwinsActOnSlotTwoOnly) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_EQ(OPENCOM2("COM2:19200,N,8,1"), 1);
  EXPECT_NE(DTR2(1), 0);
  EXPECT_NE(RTS2(7), 0);
  EXPECT_NE(TXD2(1), 0);
  EXPECT_EQ(Port2().outputs, TIOCM_DTR | TIOCM_RTS);
  EXPECT_TRUE(Port2().breakOn);
  EXPECT_EQ(Port1().outputs, 0);
  EXPECT_FALSE(Port1().breakOn);
  EXPECT_NE(DTR(1), 0);
  EXPECT_NE(DTR2(0), 0);
  EXPECT_EQ(Port1().outputs, TIOCM_DTR);
  EXPECT_EQ(Port2().outputs, TIOCM_RTS);

  Port1().inputs = TIOCM_CTS;
  Port2().inputs = TIOCM_DSR | TIOCM_RNG | TIOCM_CAR;
  EXPECT_EQ(CTS2(), 0);
  EXPECT_EQ(DSR2(), 1);
  EXPECT_EQ(RI2(), 1);
  EXPECT_EQ(DCD2(), 1);
  EXPECT_EQ(INPUTS2(), 14);
  EXPECT_EQ(INPUTS(), 1);
}

TEST_F(Hooked, AFailingWriteEndsTheCall) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(2000), 0);
  g_failWritesAfter = 1;  // half of the text goes out, then EIO
  SENDSTRING("abcdefgh");
  EXPECT_EQ(pty1_.Receive(4), "abcd");
  EXPECT_EQ(SENDBYTE('x'), 0);
  g_failWritesAfter = -1;
  EXPECT_NE(SENDBYTE('y'), 0);
  EXPECT_EQ(pty1_.Receive(1), "y");
}

TEST_F(Hooked, AWriteThatCannotLeaveEndsByItsTimeoutWithoutFailing) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(40), 0);
  g_outputStuck = true;
  double start = VirtualMs();
  EXPECT_NE(SENDBYTE('x'), 0);  // a timeout is no failure
  EXPECT_EQ(VirtualMs() - start, 10 + 40);
  start = VirtualMs();
  SENDSTRING("abc");
  EXPECT_EQ(VirtualMs() - start, 30 + 40);
  g_outputStuck = false;
  EXPECT_NE(SENDBYTE('y'), 0);
  EXPECT_EQ(pty1_.Receive(1), "y");  // nothing of the cut-off writes follows
}

TEST_F(Hooked, AFailingReadGivesNoByte) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(500), 0);
  pty1_.Send("AB\rC");
  g_failReads = 1;
  EXPECT_EQ(READBYTE(), -1);
  EXPECT_STREQ(READSTRING(), "AB");
  g_failReads = 1;
  EXPECT_STREQ(READSTRING(), "");
  EXPECT_EQ(READBYTE(), 'C');
}

TEST_F(Hooked, AnInterruptedWaitIsResumed) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(2000), 0);
  g_interruptPolls = 3;
  g_onWait = [&] { pty1_.Send("Z"); };  // after the interruptions
  EXPECT_EQ(READBYTE(), 'Z');
  EXPECT_EQ(g_interruptPolls, 0);
}

TEST_F(Hooked, AReadWaitsOutItsTimeoutOnTheClock) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  for (const int32_t t : {0, 20, 300}) {
    SCOPED_TRACE("t = " + std::to_string(t));
    ASSERT_NE(TIMEOUTS(t), 0);
    const double start = VirtualMs();
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_EQ(VirtualMs() - start, t + 1);  // 1 ms per byte plus the constant
  }
  // A text read passes no time for the bytes that are there, and waits out
  // one timeout for the carriage return that does not come.
  ASSERT_NE(TIMEOUTS(300), 0);
  pty1_.Send("AB\r");
  double start = VirtualMs();
  EXPECT_STREQ(READSTRING(), "AB");
  EXPECT_EQ(VirtualMs() - start, 0.0);
  pty1_.Send("CD");
  start = VirtualMs();
  EXPECT_STREQ(READSTRING(), "CD");
  EXPECT_EQ(VirtualMs() - start, 301.0);
}

TEST_F(Hooked, PeerHangsUpDuringAStringRead) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(5000), 0);
  g_onWait = [&] { pty1_.HangUp(); };
  const double start = VirtualMs();
  EXPECT_STREQ(READSTRING(), "");
  EXPECT_LT(VirtualMs() - start, 5000.0);  // ended by the hang-up, not by the timeout
  EXPECT_EQ(READBYTE(), -1);
  EXPECT_EQ(SENDBYTE('x'), 0);
  ExpectSlotReopensAndSends('y');
}

TEST_F(Hooked, PeerHangsUpDuringAWrite) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(20000), 0);
  // Far more than a pty holds: the write waits until the hang-up.
  const std::string big(1 << 20, 'w');
  g_onWait = [&] { pty1_.HangUp(); };
  const double start = VirtualMs();
  SENDSTRING(big.c_str());
  EXPECT_LT(VirtualMs() - start, 20000.0);
  EXPECT_EQ(SENDBYTE('x'), 0);
  ExpectSlotReopensAndSends('z');
}

TEST_F(Hooked, ClockAndDelayRunInMillisecondsOfTheMonotonicClock) {
  // Before TIMEINIT a tick counts 0.000838 ms: 1 ms is 1193 ns of real time.
  g_virtualNs = 2000000;
  EXPECT_DOUBLE_EQ(TIMEREAD(), 2000000 * 0.000838);
  g_virtualNs = 5 * kNsPerMs;
  ASSERT_NE(TIMEINIT(), 0);
  EXPECT_DOUBLE_EQ(TIMEREAD(), 0.0);
  g_virtualNs += 1500000;
  EXPECT_DOUBLE_EQ(TIMEREAD(), 1.5);
  // DELAY sleeps for most of the wait, spins out no more than the margin
  // (well under 1 ms of 1 us readings) and is never early.
  g_readingNs = 1000;
  struct Row {
    double ms;
    int sleeps;
  };
  for (const Row row : {Row{100.0, 1}, Row{10.0, 1}, Row{0.3, 0}}) {
    SCOPED_TRACE(std::to_string(row.ms) + " ms");
    g_readings = 0;
    g_sleeps = 0;
    const double start = TIMEREAD();
    DELAY(row.ms);
    const double elapsed = TIMEREAD() - start;
    EXPECT_GE(elapsed, row.ms);
    EXPECT_LE(elapsed, row.ms + 0.005);
    EXPECT_EQ(g_sleeps, row.sleeps);
    EXPECT_LE(g_readings, 1000);
  }
  g_readingNs = 0;
  const std::int64_t before = g_virtualNs;
  DELAY(0);
  DELAY(-1);
  DELAY(std::nan(""));
  EXPECT_EQ(g_virtualNs, before);
  // A second TIMEINIT starts again at 0.
  g_virtualNs += 20 * kNsPerMs;
  ASSERT_NE(TIMEINIT(), 0);
  EXPECT_DOUBLE_EQ(TIMEREAD(), 0.0);
}

TEST_F(Hooked, ADeviceThatRefusesItsFirstSettingsIsLeftFree) {
  // The settings fail after the device was opened, locked and made
  // exclusive: the open fails and must take all of that back.
  lineio_test_syscalls.tcsetattr = [](int, int, const termios *) {
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 0);
  lineio_test_syscalls.tcsetattr = g_real.tcsetattr;
  const int fd = open(pty1_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // no descriptor of the library holds the lock
  close(fd);
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  EXPECT_NE(SENDBYTE('f'), 0);
  EXPECT_EQ(pty1_.Receive(1), "f");
}

// ---- Priorities, without touching the process's own ----------------------

std::map<id_t, int> g_niceOf;  // per thread, as the patched setpriority left it
int g_bestNice = -20;          // the lowest nice level the process may take
int g_niceError = 0;           // set: every setpriority fails with this errno
rlim_t g_niceLimit = 40;

int PatchedSetpriority(int, id_t who, int nice) {
  if (g_niceError != 0 || nice < g_bestNice) {
    errno = g_niceError != 0 ? g_niceError : EACCES;
    return -1;
  }
  g_niceOf[who] = nice;
  return 0;
}
int PatchedGetpriority(int, id_t who) {
  errno = 0;
  return g_niceOf.count(who) != 0 ? g_niceOf[who] : 0;
}
int PatchedGetrlimit(int resource, rlimit *limit) {
  if (resource != RLIMIT_NICE) return g_real.getrlimit(resource, limit);
  limit->rlim_cur = limit->rlim_max = g_niceLimit;
  return 0;
}

TEST_F(Hooked, RealtimeTakesTheBestNiceLevelAllowedAndFailsOnlyOnARealFailure) {
  lineio_test_syscalls.setpriority = PatchedSetpriority;
  lineio_test_syscalls.getpriority = PatchedGetpriority;
  lineio_test_syscalls.getrlimit = PatchedGetrlimit;
  struct Row {
    const char *name;
    int bestNice;
    rlim_t limit;  // RLIMIT_NICE: 1 for nice 19 to 40 for nice -20
    int error;
    int32_t result;
    int nice;  // this thread's level afterwards
  };
  const Row rows[] = {
      {"privileged", -20, 40, 0, 1, -20},
      {"up to the limit of RLIMIT_NICE", -5, 25, 0, 1, -5},
      {"no raise allowed at all", 0, 0, 0, 1, 0},
      {"a failure other than the privilege", -20, 40, EINVAL, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_niceOf.clear();
    g_bestNice = row.bestNice;
    g_niceLimit = row.limit;
    g_niceError = row.error;
    EXPECT_EQ(REALTIME(), row.result);
    EXPECT_EQ(PatchedGetpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), row.nice);
    g_niceError = 0;
    EXPECT_EQ(NORMALTIME(), 1);
    EXPECT_EQ(PatchedGetpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0);
  }
}

}  // namespace
