// The Linux stand-in with its system-call table patched (the test build of
// the library): modem lines emulated for a pty the way a serial driver has
// them, and system calls that fail mid-way.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <algorithm>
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
lineio_syscalls g_real;
int g_failWritesAfter = -1;  // writes to let through before EIO; -1: never fail
int g_failReads = 0;         // reads to fail with EIO
int g_interruptPolls = 0;    // polls to interrupt with EINTR
bool g_outputStuck = false;  // the output queue is full and never drains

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
    case TIOCMBIC: lines->outputs &= ~*static_cast<int *>(argument); return 0;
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

int InterruptedPoll(pollfd *fds, nfds_t count, int timeoutMs) {
  if (g_interruptPolls > 0) {
    --g_interruptPolls;
    errno = EINTR;
    return -1;
  }
  if (g_outputStuck && count == 1 && fds[0].events == POLLOUT) {
    g_real.poll(nullptr, 0, timeoutMs);  // waits out the time, never writable
    fds[0].revents = 0;
    return 0;
  }
  return g_real.poll(fds, count, timeoutMs);
}

class Hooked : public ::testing::Test {
 protected:
  void SetUp() override {
    g_real = lineio_test_syscalls;
    lineio_test_syscalls.ioctl = EmulatedIoctl;
    lineio_test_syscalls.write = FailingWrite;
    lineio_test_syscalls.read = FailingRead;
    lineio_test_syscalls.poll = InterruptedPoll;
    g_lines.clear();
    g_requests.clear();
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
  using Clock = std::chrono::steady_clock;
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(40), 0);
  g_outputStuck = true;
  auto start = Clock::now();
  EXPECT_NE(SENDBYTE('x'), 0);  // a timeout is no failure
  double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(elapsed, 10 + 40);
  EXPECT_LT(elapsed, 10 + 40 + 1000);
  start = Clock::now();
  SENDSTRING("abc");
  elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(elapsed, 30 + 40);
  EXPECT_LT(elapsed, 30 + 40 + 1000);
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
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty1_.Send("Z");
  });
  EXPECT_EQ(READBYTE(), 'Z');
  peer.join();
  EXPECT_EQ(g_interruptPolls, 0);
}

}  // namespace
