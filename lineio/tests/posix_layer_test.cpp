// SPDX-License-Identifier: MIT
// The Linux stand-in's own services, called directly (no core): which device
// a port name opens, the fallback device of an unmapped COM number inside a
// private mount namespace, the refusal of the kernel's consoles, and the
// sleep of DELAY.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os.h"
#include "posix_internal.h"
#include "posix_syscalls.h"
#include "pty_support.h"

// The layer's load and unload call into the core, which this test leaves out.
namespace lineio {
void OnProcessAttach() {}
void OnProcessDetach() {}
}  // namespace lineio

namespace {

namespace os = lineio::os;

// Opens `name` through the layer, sends one byte and closes again; true
// when the byte arrived at `pty`'s far end.
bool OpensAndReaches(const char *name, ptytest::Pty &pty, char byte) {
  const os::Handle handle = os::CreateFileA(name);
  if (handle == os::kInvalidHandle) return false;
  std::uint32_t written = 0;
  const bool sent = os::WriteFile(handle, &byte, 1, &written) != 0 && written == 1;
  os::CloseHandle(handle);
  return sent && pty.Receive(1) == std::string(1, byte);
}

TEST(PosixNames, EveryComNumberFromOneTo255AndNothingElse) {
  ptytest::DeviceMap map;
  ptytest::Pty pty;
  for (const int n : {1, 9, 10, 12, 99, 100, 255}) map.Map(n, pty.SlavePath());
  struct Row {
    const char *name;
    bool opens;
  };
  const Row rows[] = {
      {"COM1", true},     {"com9", true},    {"COM10", true},   {"cOm12", true},  {"COM99", true},
      {"COM100", true},   {"COM255", true},  {"COM256", false}, {"COM0", false},  {"COM01", false},
      {"COM012", false},  {"COM 2", false},  {"COM1abc", false}, {"COM12:", false}, {"COM", false},
      {"COM-1", false},   {"COM+1", false},  {"", false},       {"LPT1", false},  {"COM1000", false},
  };
  char byte = 'a';
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    errno = 0;
    EXPECT_EQ(OpensAndReaches(row.name, pty, byte++), row.opens);
    if (!row.opens) {
      EXPECT_EQ(errno, ENOENT);  // refused by its name, before any path
    }
  }
  EXPECT_EQ(os::CreateFileA(nullptr), os::kInvalidHandle);
}

TEST(PosixNames, AMapFolderThatCannotBeSearchedLeadsNowhere) {
  namespace fs = std::filesystem;
  ptytest::DeviceMap map;
  const fs::path folder = fs::path(map.Root()) / "lineio";
  using lineio::os::posix::DevicePath;
  map.Map(3, map.Root() + "/nothing-here");
  EXPECT_EQ(DevicePath(3), map.Entry(3));  // an entry, whatever it leads to
  map.Unmap(3);
  EXPECT_EQ(DevicePath(3), "/dev/ttyS2");  // no entry: the fallback
  fs::remove_all(folder);
  EXPECT_EQ(DevicePath(3), "/dev/ttyS2");  // no folder: no map at all
  // A plain file where the folder belongs: the entry cannot be looked for,
  // so nothing is opened rather than the fallback (checked first, so that a
  // fault never reaches an open of /dev/ttyS2).
  std::ofstream(folder.string()) << "not a folder\n";
  ASSERT_EQ(DevicePath(3), "");
  EXPECT_EQ(os::CreateFileA("COM3"), os::kInvalidHandle);
}

// ---- The fallback device, in a private mount namespace --------------------

constexpr int kChildSkips = 77;

struct Bind {
  std::string node;    // made in the private /dev
  std::string device;  // bound over it (a pty slave)
};

// Runs `body` in a child process inside a mount namespace of its own, in which
// /dev is a tmpfs with only the nodes of `binds`: no real device node exists
// there, so nothing the body opens can be a real serial port. The body's
// result is the child's exit status; `message` gets what it wrote to `report`.
int InPrivateDev(const std::vector<Bind> &binds, const std::function<int(int report)> &body, std::string &message) {
  struct stat parentNamespace{};
  if (::stat("/proc/self/ns/mnt", &parentNamespace) != 0) {
    message = "no /proc/self/ns/mnt";
    return kChildSkips;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const int report = pipeFds[1];
    const auto say = [report](const char *text) { (void)!::write(report, text, std::strlen(text)); };
    if (::unshare(CLONE_NEWNS) != 0) {
      say("cannot make a mount namespace (unshare -m)");
      ::_exit(kChildSkips);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      say("cannot make the mounts private");
      ::_exit(kChildSkips);
    }
    struct stat own{};
    if (::stat("/proc/self/ns/mnt", &own) != 0 || own.st_ino == parentNamespace.st_ino) {
      say("the mount namespace is not a new one");
      ::_exit(1);
    }
    // Opened in the new namespace before /dev is covered: a bind must come
    // from a mount of the namespace it is made in.
    std::vector<int> devices;
    for (const Bind &bind : binds) devices.push_back(::open(bind.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (::mount("lineio-test", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755") != 0) {
      say("cannot mount a tmpfs over /dev");
      ::_exit(kChildSkips);
    }
    struct stat gone{};
    if (::stat("/dev/ttyS0", &gone) == 0 || errno != ENOENT) {
      say("/dev/ttyS0 is still there");
      ::_exit(1);
    }
    for (std::size_t i = 0; i < binds.size(); ++i) {
      const int file = ::open(binds[i].node.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const std::string source = "/proc/self/fd/" + std::to_string(devices[i]);
      if (devices[i] < 0 || file < 0 || ::mount(source.c_str(), binds[i].node.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        say(("cannot bind " + binds[i].node + ": " + std::strerror(errno)).c_str());
        ::_exit(1);
      }
      ::close(file);
      ::close(devices[i]);
    }
    ::_exit(body(report));
  }
  ::close(pipeFds[1]);
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(PosixNames, AnUnmappedNumberOpensTtySOneBelowIt) {
  ptytest::DeviceMap map;  // every com<n> in it leads nowhere
  const int numbers[] = {1, 12, 255};
  std::vector<std::unique_ptr<ptytest::Pty>> ptys;
  std::vector<Bind> binds;
  for (const int n : numbers) {
    ptys.push_back(std::make_unique<ptytest::Pty>());
    binds.push_back({"/dev/ttyS" + std::to_string(n - 1), ptys.back()->SlavePath()});
    map.Unmap(n);
  }
  std::string message;
  const int result = InPrivateDev(
      binds, [&](int report) {
        const auto fail = [report](const std::string &text) {
          (void)!::write(report, text.data(), text.size());
          return 1;
        };
        for (std::size_t i = 0; i < ptys.size(); ++i) {
          ptytest::Pty &pty = *ptys[i];
          const std::string &node = binds[i].node;
          struct stat st{};
          if (::stat(node.c_str(), &st) != 0 || st.st_rdev != pty.SlaveDevice()) return fail(node + " is not the pty");
          const std::string name = "COM" + std::to_string(numbers[i]);
          if (!OpensAndReaches(name.c_str(), pty, static_cast<char>('k' + i))) return fail(name + " did not reach " + node);
        }
        // A number whose /dev/ttyS node does not exist opens nothing.
        if (os::CreateFileA("COM2") != os::kInvalidHandle) return fail("COM2 opened without /dev/ttyS1");
        return 0;
      },
      message);
  if (result == kChildSkips) GTEST_SKIP() << "no private mount namespace: " << message;
  EXPECT_EQ(result, 0) << message;
}

// ---- The kernel's consoles --------------------------------------------------

lineio_syscalls g_real;
std::string g_consoleList;
std::string g_consoleDev;  // "major:minor" of the tty named "lineiotest"

// A file with `text` in it, as a descriptor.
int FileWith(const std::string &text) {
  const int fd = ::memfd_create("lineio-test", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ::close(fd);
    return -1;
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

int ConsoleOpen(const char *path, int flags, mode_t mode) {
  const std::string name = path;
  if (name == "/sys/class/tty/console/active") return FileWith(g_consoleList);
  if (name == "/sys/class/tty/lineiotest/dev") return FileWith(g_consoleDev);
  return g_real.open(path, flags, mode);
}

TEST(PosixConsole, EveryConsoleTheKernelListsIsRefused) {
  ptytest::DeviceMap map;
  ptytest::Pty pty;
  map.Map(1, pty.SlavePath());
  g_real = lineio_test_syscalls;
  lineio_test_syscalls.open = ConsoleOpen;
  g_consoleDev = std::to_string(major(pty.SlaveDevice())) + ":" + std::to_string(minor(pty.SlaveDevice())) + "\n";
  // Names of other ttys up to at least `size` bytes, each followed by a blank.
  const auto others = [](std::size_t size) {
    std::string list;
    while (list.size() < size) list += "ttyQ" + std::to_string(list.size()) + " ";
    return list;
  };
  struct Row {
    const char *name;
    std::string list;
    bool refused;
  };
  const Row rows[] = {
      {"alone", "lineiotest\n", true},
      {"first of several", "lineiotest ttyQ1 ttyQ2\n", true},
      {"past byte 256", others(300) + "lineiotest\n", true},
      {"past byte 4096", others(5000) + "lineiotest\n", true},
      {"not listed", others(5000) + "\n", false},
      {"only a longer name", "lineiotest0 xlineiotest\n", false},
  };
  char byte = 'A';
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_consoleList = row.list;
    EXPECT_EQ(OpensAndReaches("COM1", pty, byte++), !row.refused);
  }
  lineio_test_syscalls = g_real;
}

TEST(PosixConsole, TheFixedTerminalsAreRefusedByTheirDeviceNumbers) {
  g_real = lineio_test_syscalls;
  lineio_test_syscalls.open = ConsoleOpen;
  g_consoleList = "\n";  // the kernel lists no console: only the fixed numbers count
  struct Row {
    const char *name;
    unsigned major;
    unsigned minor;
    bool refused;
  };
  const Row rows[] = {
      {"/dev/tty", 5, 0, true},
      {"/dev/console", 5, 1, true},
      {"/dev/ptmx", 5, 2, true},
      {"the number after them", 5, 3, false},
      {"/dev/tty0", 4, 0, true},
      {"/dev/tty63", 4, 63, true},
      {"/dev/ttyS0, COM1's default device", 4, 64, false},
      {"/dev/ttyS1", 4, 65, false},
      {"a pty slave", 136, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(lineio::os::posix::IsConsoleOrTerminal(makedev(row.major, row.minor)), row.refused);
  }
  lineio_test_syscalls = g_real;
}

}  // namespace

// ---- Sleeping until shortly before the end of a wait -------------------------

namespace sleeping {

std::int64_t g_now = 0;   // CLOCK_MONOTONIC, in ns
int g_interruptions = 0;  // sleeps to end early with EINTR
struct Request {
  clockid_t clock;
  int flags;
  std::int64_t until;
};
std::vector<Request> g_requests;

int Clock(clockid_t, timespec *now) {
  now->tv_sec = static_cast<time_t>(g_now / 1000000000);
  now->tv_nsec = static_cast<long>(g_now % 1000000000);
  return 0;
}

// Wakes exactly at the time asked for, at once for a time already past.
int Sleep(clockid_t clock, int flags, const timespec *until, timespec *) {
  if (until->tv_sec < 0 || until->tv_nsec < 0 || until->tv_nsec >= 1000000000) return EINVAL;
  const std::int64_t target = static_cast<std::int64_t>(until->tv_sec) * 1000000000 + until->tv_nsec;
  g_requests.push_back({clock, flags, target});
  if (g_interruptions > 0) {
    --g_interruptions;
    return EINTR;
  }
  g_now = std::max(g_now, target);
  return 0;
}

}  // namespace sleeping

TEST(PosixSleep, SleepsOnTheAbsoluteClockUntilTheMarginBeforeTheEnd) {
  using namespace sleeping;
  using lineio::os::posix::kSleepMarginNs;
  const lineio_syscalls real = lineio_test_syscalls;
  lineio_test_syscalls.clock_gettime = Clock;
  lineio_test_syscalls.clock_nanosleep = Sleep;
  constexpr std::int64_t kMs = 1000000;
  constexpr std::int64_t kStart = 1000 * kMs;
  struct Row {
    const char *name;
    std::int64_t fromBeforeNow;  // how long ago the wait began
    std::int64_t ticks;
    int interruptions;
    std::vector<std::int64_t> untilAfterStart;  // the sleeps asked for, from kStart
  };
  const Row rows[] = {
      {"nothing to wait", 0, 0, 0, {}},
      {"a negative wait", 0, -5, 0, {}},
      {"no more than the margin", 0, kSleepMarginNs, 0, {}},
      {"just over the margin", 0, kSleepMarginNs + 1, 0, {1}},
      {"10 ms: all but the margin", 0, 10 * kMs, 0, {10 * kMs - kSleepMarginNs}},
      {"counted from the reading, not from now", 4 * kMs, 10 * kMs, 0, {6 * kMs - kSleepMarginNs}},
      {"already past: the system returns at once", 11 * kMs, 10 * kMs, 0, {-kMs - kSleepMarginNs}},
      {"an interrupted sleep resumes towards the same time", 0, 10 * kMs, 2,
       {10 * kMs - kSleepMarginNs, 10 * kMs - kSleepMarginNs, 10 * kMs - kSleepMarginNs}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_now = kStart;
    g_interruptions = row.interruptions;
    g_requests.clear();
    os::SleepMostOf(kStart - row.fromBeforeNow, row.ticks);
    ASSERT_EQ(g_requests.size(), row.untilAfterStart.size());
    for (std::size_t i = 0; i < g_requests.size(); ++i) {
      EXPECT_EQ(g_requests[i].clock, CLOCK_MONOTONIC);
      EXPECT_EQ(g_requests[i].flags, TIMER_ABSTIME);
      EXPECT_EQ(g_requests[i].until - kStart, row.untilAfterStart[i]);
    }
  }
  // A wait of the most ticks there are sleeps with a valid time, far ahead.
  g_now = kStart;
  g_requests.clear();
  os::SleepMostOf(kStart, INT64_MAX);
  ASSERT_EQ(g_requests.size(), 1u);
  EXPECT_GT(g_requests[0].until, INT64_MAX / 2);
  lineio_test_syscalls = real;
}
