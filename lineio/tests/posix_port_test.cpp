// SPDX-License-Identifier: MIT
// The Linux stand-in through the exports of liblineio.so, on pseudo-terminals:
// the device map, exclusive opens, what ptys refuse, hang-ups, the clock and
// the priority switches.
#include <fcntl.h>
#include <grp.h>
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
  EXPECT_EQ(entries, static_cast<std::size_t>(ptytest::DeviceMap::kLastPort));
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

// What open(2) of `path` gives in a child that has dropped to the
// unprivileged user 65534 (nobody): 0 when it opened, else the errno; -1 when
// the child could not drop its privileges.
int PlainOpenAsNobody(const std::string &path) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || geteuid() != 65534) _exit(255);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    _exit(fd >= 0 ? 0 : (errno > 0 && errno < 255 ? errno : 254));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

TEST_F(PosixPort, AHeldPortCannotBeOpenedByAPlainOpenOfAnotherUser) {
  // The advisory lock binds only those who ask for it; the terminal's
  // exclusive flag makes the kernel refuse every other open (EBUSY) to all
  // but the privileged.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as user 65534";
  map_.Map(1, pty_.SlavePath());
  ASSERT_EQ(chmod(pty_.SlavePath().c_str(), 0666), 0);  // so that only the claim can refuse it
  const int before = PlainOpenAsNobody(pty_.SlavePath());
  if (before == -1) GTEST_SKIP() << "cannot drop to user 65534 here (setuid refused)";
  ASSERT_EQ(before, 0) << std::strerror(before);
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  EXPECT_EQ(PlainOpenAsNobody(pty_.SlavePath()), EBUSY);
  CLOSECOM();
  EXPECT_EQ(PlainOpenAsNobody(pty_.SlavePath()), 0);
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

TEST_F(PosixPort, PriorityAppliesToEveryThreadOfTheProcess) {
  std::atomic<bool> stop{false};
  std::atomic<pid_t> worker{0};
  std::thread other([&] {
    worker = gettid();
    stop.wait(false);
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
  stop.notify_all();
  other.join();
}

}  // namespace
