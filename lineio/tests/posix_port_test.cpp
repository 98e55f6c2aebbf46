// The Linux stand-in through the exports of liblineio.so, on pseudo-terminals:
// the device map, exclusive opens, what ptys refuse, hang-ups, the clock and
// the priority switches.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "lineio.h"
#include "pty_support.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class PosixPort : public ::testing::Test {
 protected:
  void TearDown() override {
    CLOSECOM();
    CLOSECOM2();
  }
  // After a fault: slot 1 closes, opens again on a fresh pty and works.
  void ExpectSlotReopensAndSends(char byte) {
    CLOSECOM();
    ptytest::Pty fresh;
    map_.Map(1, fresh.SlavePath());
    ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
    EXPECT_NE(SENDBYTE(byte), 0);
    EXPECT_EQ(fresh.Receive(1), std::string(1, byte));
  }
  ptytest::DeviceMap map_;
  ptytest::Pty pty_;
};

// Runs the open probe (another process) on `mode`: the result of its OPENCOM,
// or -1 if the probe did not run to its end.
int OpenInAnotherProcess(const char *mode) {
  const char *argv[] = {LINEIO_PROBE, mode, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, LINEIO_PROBE, nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code == 10 || code == 11 ? code - 10 : -1;
}

TEST_F(PosixPort, OpensThePortTheMapNamesInAnyLetterCase) {
  map_.Map(4, pty_.SlavePath());
  ASSERT_EQ(OPENCOM("cOm4:19200,N,8,1"), 1);
  EXPECT_NE(SENDBYTE('k'), 0);
  EXPECT_EQ(pty_.Receive(1), "k");
}

TEST_F(PosixPort, RefusesMapEntriesThatAreNoTerminal) {
  struct Row {
    const char *name;
    std::function<void()> map;
  };
  const Row rows[] = {
      {"dangling link", [&] { map_.Map(1, map_.Root() + "/nothing-here"); }},
      // (not the path of a closed pty: another process may reuse its number)
      {"missing device", [&] { map_.Map(1, "/dev/pts/lineio-absent"); }},
      {"regular file", [&] { map_.MapToRegularFile(1); }},
      {"link to a regular file", [&] { map_.MapToRegularFile(2); map_.Map(1, map_.Entry(2)); }},
      {"character device that is no tty", [&] { map_.Map(1, "/dev/null"); }},
      {"directory", [&] { map_.Map(1, map_.Root()); }},
      {"the controlling terminal", [&] { map_.Map(1, "/dev/tty"); }},
      {"the pty multiplexer", [&] { map_.Map(1, "/dev/ptmx"); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    row.map();
    EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 0);
    EXPECT_EQ(SENDBYTE('x'), 0);
    CLOSECOM();
  }
  // Nothing was created by any of the opens.
  std::size_t entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(map_.Root() + "/lineio")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 9u);
}

TEST_F(PosixPort, ExclusiveAgainstTheSameAndAnotherProcess) {
  map_.Map(1, pty_.SlavePath());
  map_.Map(2, pty_.SlavePath());  // a second name for the same device
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  EXPECT_EQ(OPENCOM2("COM1:19200,N,8,1"), 0);
  EXPECT_EQ(OPENCOM2("COM2:19200,N,8,1"), 0);
  EXPECT_EQ(OpenInAnotherProcess("COM1:19200,N,8,1"), 0);
  // Slot 1 kept the port through all of it.
  EXPECT_NE(SENDBYTE('s'), 0);
  EXPECT_EQ(pty_.Receive(1), "s");
  CLOSECOM();
  EXPECT_EQ(OpenInAnotherProcess("COM1:19200,N,8,1"), 1);
  EXPECT_EQ(OPENCOM2("COM2:19200,N,8,1"), 1);
}

// Counts the opens of one device node (inotify's IN_OPEN), whoever makes them.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string &path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "no inotify watch";
  }
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch &) = delete;
  OpenWatch &operator=(const OpenWatch &) = delete;
  // The opens since the last call.
  int Opens() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return opens;
      for (ssize_t at = 0; at < n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if ((event->mask & IN_OPEN) != 0) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

TEST_F(PosixPort, APortThisProcessHoldsIsRefusedWithoutOpeningItAgain) {
  // Every open of a serial device raises its DTR and RTS: a second open of a
  // port that a slot holds must fail before the device is touched.
  map_.Map(1, pty_.SlavePath());
  map_.Map(2, pty_.SlavePath());
  OpenWatch watch(pty_.SlavePath());
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  EXPECT_EQ(watch.Opens(), 1);
  EXPECT_EQ(OPENCOM2("COM1:19200,N,8,1"), 0);
  EXPECT_EQ(OPENCOM2("COM2:19200,N,8,1"), 0);
  EXPECT_EQ(watch.Opens(), 0);
}

TEST_F(PosixPort, SettingsAskingForHandshakeStillGiveNone) {
  map_.Map(1, pty_.SlavePath());
  for (const char *mode : {"COM1:19200,N,8,1,p", "COM1:19200,N,8,1,x", "COM1: baud=9600 xon=on octs=on rts=hs"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(OPENCOM(mode), 1);
    termios t{};
    ASSERT_EQ(tcgetattr(pty_.Master(), &t), 0);  // the master reports the slave's settings
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    CLOSECOM();
  }
  ASSERT_EQ(OPENCOM("COM1:1200,O,7,2"), 1);
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.Master(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  ASSERT_EQ(OPENCOM("COM1:12345,N,8,1"), 1);  // a rate without a Bnnn constant
}

TEST_F(PosixPort, APtyHasNoModemLines) {
  // A pty refuses the modem ioctls: the switches fail and the status reads
  // as every line off.
  map_.Map(1, pty_.SlavePath());
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  EXPECT_EQ(DTR(1), 0);
  EXPECT_EQ(RTS(1), 0);
  EXPECT_EQ(INPUTS(), 0);
  EXPECT_EQ(CTS(), 0);
  EXPECT_EQ(DCD(), 0);
  // The break ioctls exist on a pty (without effect on it).
  EXPECT_NE(TXD(1), 0);
  EXPECT_NE(TXD(0), 0);
}

TEST_F(PosixPort, APortNeverSitsOnStandardInput) {
  map_.Map(1, pty_.SlavePath());
  const int savedStdin = dup(0);
  ASSERT_GE(savedStdin, 0);
  close(0);
  const int32_t opened = OPENCOM("COM1:19200,N,8,1");
  struct stat st{};
  const bool zeroIsOpen = fstat(0, &st) == 0;
  dup2(savedStdin, 0);
  close(savedStdin);
  ASSERT_EQ(opened, 1);
  EXPECT_FALSE(zeroIsOpen);
  EXPECT_NE(SENDBYTE('0'), 0);
  EXPECT_EQ(pty_.Receive(1), "0");
}

TEST_F(PosixPort, AnOpenThatCannotLeaveTheStandardStreamsReleasesTheDevice) {
  // Standard input closed and no descriptor above 2 allowed: the device is
  // opened on 0 and cannot be moved off it, so the open fails, and it must
  // leave the device neither locked nor exclusive.
  map_.Map(1, pty_.SlavePath());
  const int savedStdin = dup(0);
  ASSERT_GE(savedStdin, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 3;
  close(0);
  const bool limited = setrlimit(RLIMIT_NOFILE, &tight) == 0;
  const int32_t opened = OPENCOM("COM1:19200,N,8,1");
  setrlimit(RLIMIT_NOFILE, &saved);
  dup2(savedStdin, 0);
  close(savedStdin);
  ASSERT_TRUE(limited);
  EXPECT_EQ(opened, 0);
  CLOSECOM();
  const int fd = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(fd);
  EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
}

TEST_F(PosixPort, PeerHangsUpDuringAStringRead) {
  map_.Map(1, pty_.SlavePath());
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(5000), 0);
  std::thread peer([&] {
    pty_.Send("AB");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.HangUp();
  });
  const auto start = Clock::now();
  const std::string text = READSTRING();
  const double elapsed = MsSince(start);
  peer.join();
  // The bytes sent just before a hang-up may be thrown away by the pty.
  EXPECT_TRUE(text == "AB" || text.empty()) << text;
  EXPECT_LT(elapsed, 3000.0);  // ended by the hang-up, not by the 5 s timeout
  EXPECT_EQ(READBYTE(), -1);
  EXPECT_EQ(SENDBYTE('x'), 0);
  ExpectSlotReopensAndSends('y');
}

TEST_F(PosixPort, PeerHangsUpDuringAWrite) {
  map_.Map(1, pty_.SlavePath());
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(20000), 0);
  // Far more than a pty holds: the write blocks until the hang-up.
  const std::string big(1 << 20, 'w');
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty_.HangUp();
  });
  const auto start = Clock::now();
  SENDSTRING(big.c_str());
  const double elapsed = MsSince(start);
  peer.join();
  EXPECT_GE(elapsed, 100.0);
  EXPECT_LT(elapsed, 10000.0);
  EXPECT_EQ(SENDBYTE('x'), 0);
  ExpectSlotReopensAndSends('z');
}

TEST_F(PosixPort, ADeviceThatVanishesWhileOpen) {
  map_.Map(1, pty_.SlavePath());
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_NE(TIMEOUTS(5000), 0);
  pty_.HangUp();  // the pty and its device node are gone
  const auto start = Clock::now();
  EXPECT_EQ(READBYTE(), -1);
  EXPECT_STREQ(READSTRING(), "");
  EXPECT_LT(MsSince(start), 3000.0);
  EXPECT_EQ(SENDBYTE('x'), 0);
  SENDSTRING("gone");
  EXPECT_EQ(INPUTS(), 0);
  EXPECT_EQ(DTR(1), 0);
  CLOSECOM();
  EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 0);
}

TEST_F(PosixPort, ClockRunsInMilliseconds) {
  ASSERT_NE(TIMEINIT(), 0);
  const double first = TIMEREAD();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1000.0);
  const auto start = Clock::now();
  DELAY(100);
  const double outside = MsSince(start);
  const double inside = TIMEREAD() - first;
  EXPECT_GE(outside, 100.0);
  EXPECT_GE(inside, 100.0);
  EXPECT_LT(inside, 100.0 + 1000.0);
  // DELAY of nothing returns; a second TIMEINIT starts again near 0.
  DELAY(0);
  DELAY(-1);
  DELAY(std::nan(""));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(TIMEINIT(), 0);
  EXPECT_LT(TIMEREAD(), 15.0);
}

TEST_F(PosixPort, PriorityAppliesToEveryThreadOfTheProcess) {
  std::atomic<bool> stop{false};
  std::atomic<pid_t> worker{0};
  std::thread other([&] {
    worker = gettid();
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (worker == 0) std::this_thread::yield();
  const bool privileged = geteuid() == 0;
  EXPECT_NE(REALTIME(), 0);
  if (privileged) {
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), -20);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(worker.load())), -20);
  }
  EXPECT_NE(NORMALTIME(), 0);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(worker.load())), 0);
  stop = true;
  other.join();
}

}  // namespace
