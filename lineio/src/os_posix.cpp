// The Linux stand-in for the Win32 serial, timing and priority services of
// os.h, on termios, ioctl, poll, flock, clock_gettime and setpriority.
//
// Ports: only "COM1" to "COM9" name a port. COMn is the symlink com<n> in
// $XDG_CONFIG_HOME/lineio/ (default ~/.config/lineio/) when that entry
// exists, else /dev/ttyS<n-1>. The caller's text never becomes a path.
//
// Handles: index into a small table plus a generation, never a descriptor,
// so that 0 stays "nothing" and a stale or foreign handle is refused before
// any system call.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "lineio.h"
#include "mode_text.h"
#include "port_name.h"
#include "os.h"
#include "posix_syscalls.h"
#include "termios_map.h"

// The kernel's termios2, for baud rates without a Bnnn constant. glibc's
// <termios.h> and the kernel's <asm/termbits.h> cannot both be included, so
// the structure is spelled out here; TCGETS2/TCSETS2 come from <sys/ioctl.h>.
struct termios2 {
  tcflag_t c_iflag;
  tcflag_t c_oflag;
  tcflag_t c_cflag;
  tcflag_t c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
  speed_t c_ispeed;
  speed_t c_ospeed;
};

namespace {

ssize_t SysRead(int fd, void *buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t SysWrite(int fd, const void *buffer, size_t size) { return ::write(fd, buffer, size); }
int SysPoll(struct pollfd *fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
int SysIoctl(int fd, unsigned long request, void *argument) { return ::ioctl(fd, request, argument); }

}  // namespace

#ifdef LINEIO_PATCHABLE_SYSCALLS
extern "C" {
LINEIO_API lineio_syscalls lineio_test_syscalls = {SysRead, SysWrite, SysPoll, SysIoctl};
}
namespace {
const lineio_syscalls &Sys() { return lineio_test_syscalls; }
}  // namespace
#else
namespace {
constexpr lineio_syscalls kSyscalls = {SysRead, SysWrite, SysPoll, SysIoctl};
constexpr const lineio_syscalls &Sys() { return kSyscalls; }
}  // namespace
#endif

namespace lineio::os {
namespace {

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;
constexpr int kMaxPorts = 16;
constexpr unsigned kPtySlaveMajorFirst = 136;  // UNIX98 pty slaves: 136 to 143
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr std::uint32_t kSetXoff = 1;
constexpr std::uint32_t kSetXon = 2;
constexpr std::uint32_t kResetDev = 7;

struct Port {
  bool used = false;
  int fd = -1;
  dev_t rdev = 0;
  bool isPty = false;
  std::uint32_t generation = 0;
  Dcb shadow;                        // what GetCommState reports
  CommTimeouts timeouts{0, 0, 0, 0, 0};
  serial_icounter_struct counts{};   // line error counts at the last look
};

std::mutex g_mutex;
Port g_ports[kMaxPorts];

Handle EncodeHandle(int index, std::uint32_t generation) {
  return (static_cast<Handle>(generation & 0xFFFFFFu) << 8) | static_cast<Handle>(index + 1);
}

// The table index of a live handle, or -1. Call with g_mutex held.
int IndexOf(Handle handle) {
  if (handle == 0 || handle > 0xFFFFFFFFu) return -1;
  const int index = static_cast<int>(handle & 0xFFu) - 1;
  if (index < 0 || index >= kMaxPorts) return -1;
  const Port &port = g_ports[index];
  if (!port.used || EncodeHandle(index, port.generation) != handle) return -1;
  return index;
}

// A copy of the port behind a live handle; false (errno EBADF) otherwise.
bool Lookup(Handle handle, Port &copy) {
  std::lock_guard lock(g_mutex);
  const int index = IndexOf(handle);
  if (index < 0) {
    errno = EBADF;
    return false;
  }
  copy = g_ports[index];
  return true;
}

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A deadline `ms` milliseconds after `start`, or INT64_MAX when there is none.
std::int64_t DeadlineAfter(std::int64_t start, std::uint64_t ms) {
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX - start) / 1000000u;
  return ms >= limit ? INT64_MAX : start + static_cast<std::int64_t>(ms) * 1000000;
}

// poll's timeout for the time left until `deadline`, rounded up so that a
// wait never ends early; -1 for no deadline.
int PollTimeout(std::int64_t deadline, std::int64_t now) {
  if (deadline == INT64_MAX) return -1;
  const std::int64_t left = deadline - now;
  if (left <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>((left + 999999) / 1000000, INT_MAX));
}

// ---- Finding the device ---------------------------------------------------

std::string ReadSmallFile(const char *path) {
  std::string text;
  if (FILE *file = std::fopen(path, "re")) {
    char buffer[256];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    text.assign(buffer, got);
    std::fclose(file);
  }
  return text;
}

bool IsPlainName(const std::string &name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The device number of the tty `name` as sysfs gives it ("4:64"), or 0.
dev_t SysfsTtyDevice(const std::string &name) {
  if (!IsPlainName(name)) return 0;
  const std::string text = ReadSmallFile(("/sys/class/tty/" + name + "/dev").c_str());
  unsigned major = 0;
  unsigned minor = 0;
  if (std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2) return 0;
  return makedev(major, minor);
}

// The kernel's console, the controlling tty, the pty multiplexer (opening it
// creates a pty) and the virtual terminals are never serial lines.
bool IsConsoleOrTerminal(dev_t rdev) {
  const unsigned major = ::major(rdev);
  const unsigned minor = ::minor(rdev);
  if (major == 5 && minor <= 2) return true;  // /dev/tty, /dev/console, /dev/ptmx
  if (major == 4 && minor < 64) return true;  // /dev/tty0 to /dev/tty63
  const std::string active = ReadSmallFile("/sys/class/tty/console/active");
  std::size_t pos = 0;
  while (pos < active.size()) {
    const std::size_t end = active.find_first_of(" \n", pos);
    const std::string name = active.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!name.empty() && SysfsTtyDevice(name) == rdev) return true;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return false;
}

// A character device of the tty class (pty slaves have no sysfs entry).
bool IsTtyDevice(dev_t rdev) {
  const unsigned major = ::major(rdev);
  if (major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/sys/dev/char/%u:%u/subsystem", major, ::minor(rdev));
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const char *slash = std::strrchr(target, '/');
  return slash != nullptr && std::strcmp(slash, "/tty") == 0;
}

// The port number n of "COMn" (the one rule of port_name.h), else 0.
int PortNumber(const char *name) { return name != nullptr ? ComPortNumber(name) : 0; }

// The user's device map directory: $XDG_CONFIG_HOME/lineio or
// ~/.config/lineio (relative settings are ignored, as the XDG rules say).
std::string MapDirectory() {
  const char *config = ::secure_getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/lineio";
  const char *home = ::secure_getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/lineio";
  return {};
}

// The path that port n stands for; empty when its map entry cannot be
// examined (then nothing is opened, and nothing falls back).
std::string DevicePath(int n) {
  const std::string directory = MapDirectory();
  if (!directory.empty()) {
    std::string entry = directory + "/com" + std::to_string(n);
    struct stat st{};
    if (::lstat(entry.c_str(), &st) == 0) return entry;  // followed by the open
    if (errno != ENOENT) return {};
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

// ---- Applying settings ----------------------------------------------------

bool GetSpeed(int fd, std::uint32_t &baud) {
  termios2 t2{};
  if (Sys().ioctl(fd, TCGETS2, &t2) == 0 && t2.c_ospeed != 0) {
    baud = t2.c_ospeed;
    return true;
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  baud = termiosmap::BaudOfSpeed(cfgetospeed(&t));
  return true;
}

// A driver may round a rate it cannot make exactly; a UART tolerates about 3 %.
bool CloseEnough(std::uint32_t wanted, std::uint32_t got) {
  const std::uint64_t difference = wanted > got ? wanted - got : got - wanted;
  return difference * 100 <= static_cast<std::uint64_t>(wanted) * 3;
}

// Applies `dcb` to the descriptor; false (errno EINVAL or the system's) if
// the settings cannot be expressed or the device did not take them.
bool ApplyState(int fd, bool isPty, const Dcb &dcb) {
  termios current{};
  if (::tcgetattr(fd, &current) != 0) return false;
  const termiosmap::Plan plan = termiosmap::FromDcb(dcb, current);
  if (plan.refusal != termiosmap::Refusal::kNone) {
    errno = EINVAL;
    return false;
  }
  if (::tcsetattr(fd, TCSANOW, &plan.tio) != 0) return false;
  termios got{};
  if (::tcgetattr(fd, &got) != 0) return false;
  if (!termiosmap::Took(plan.tio, got, isPty)) {
    errno = EINVAL;
    return false;
  }
  if (!plan.standardSpeed) {
    termios2 t2{};
    if (Sys().ioctl(fd, TCGETS2, &t2) != 0) return false;
    t2.c_cflag = (t2.c_cflag & ~static_cast<tcflag_t>(CBAUD)) | CBAUDEX;  // BOTHER
    t2.c_ispeed = plan.baud;
    t2.c_ospeed = plan.baud;
    if (Sys().ioctl(fd, TCSETS2, &t2) != 0) return false;
    std::uint32_t baud = 0;
    if (!GetSpeed(fd, baud) || !CloseEnough(plan.baud, baud)) {
      errno = EINVAL;
      return false;
    }
  }
  // DTR and RTS follow their control modes as the Win32 driver's do; a pty
  // has no such lines, which is no reason to refuse the settings.
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  const std::uint32_t dtrMode = ControlOf(dcb.flags, kDtrControlShift);
  const std::uint32_t rtsMode = ControlOf(dcb.flags, kRtsControlShift);
  if (dtrMode == kControlEnable) Sys().ioctl(fd, TIOCMBIS, &dtr);
  if (dtrMode == kControlDisable) Sys().ioctl(fd, TIOCMBIC, &dtr);
  if (rtsMode == kControlEnable) Sys().ioctl(fd, TIOCMBIS, &rts);
  if (rtsMode == kControlDisable) Sys().ioctl(fd, TIOCMBIC, &rts);
  return true;
}

void ReleaseDescriptor(int fd) {
  Sys().ioctl(fd, TIOCNXCL, nullptr);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

// Opens and claims the device at `path`; -1 on any refusal. Call with
// g_mutex held, so that the check of the table and the claim are one step.
int OpenDevice(const std::string &path, dev_t &rdev, bool &isPty) {
  struct stat before{};
  if (::stat(path.c_str(), &before) != 0) return -1;
  if (!S_ISCHR(before.st_mode) || !IsTtyDevice(before.st_rdev) || IsConsoleOrTerminal(before.st_rdev)) {
    errno = ENODEV;
    return -1;
  }
  // Every open raises DTR and RTS of a port: a port this process holds is
  // refused before the open.
  for (const Port &port : g_ports) {
    if (port.used && port.rdev == before.st_rdev) {
      errno = EACCES;
      return -1;
    }
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat after{};
  if (::fstat(fd, &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev || !::isatty(fd)) {
    ::close(fd);
    errno = ENODEV;
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  Sys().ioctl(fd, TIOCEXCL, nullptr);
  int lines = TIOCM_DTR | TIOCM_RTS;
  Sys().ioctl(fd, TIOCMBIC, &lines);
  if (fd < 3) {  // never keep a port on a standard stream's number
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) {
      const int error = errno;
      ReleaseDescriptor(fd);  // no exclusive flag left behind on the device
      errno = error;
      return -1;
    }
    ::close(fd);
    fd = moved;
  }
  rdev = before.st_rdev;
  const unsigned major = ::major(rdev);
  isPty = major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
  return fd;
}

// Raw 8-bit transfers at the port's present speed (9600 if it has none),
// every kind of flow control off. The result is the port's first shadow.
bool InitialState(int fd, bool isPty, Dcb &shadow) {
  termios current{};
  if (::tcgetattr(fd, &current) != 0) return false;
  std::uint32_t baud = 0;
  if (!GetSpeed(fd, baud) || baud == 0) baud = 9600;
  Dcb dcb = termiosmap::ToDcb(current, baud);
  dcb.flags = kFBinary;
  if (dcb.XonChar == dcb.XoffChar) {
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
  }
  if (!ApplyState(fd, isPty, dcb)) return false;
  shadow = dcb;
  return true;
}

serial_icounter_struct Counts(int fd) {
  serial_icounter_struct counts{};
  if (Sys().ioctl(fd, TIOCGICOUNT, &counts) != 0) counts = serial_icounter_struct{};
  return counts;
}

}  // namespace

Handle CreateFileA(const char *name) {
  const int n = PortNumber(name);
  if (n == 0) {
    errno = ENOENT;
    return kInvalidHandle;
  }
  const std::string path = DevicePath(n);
  if (path.empty()) return kInvalidHandle;

  std::lock_guard lock(g_mutex);
  int index = 0;
  while (index < kMaxPorts && g_ports[index].used) ++index;
  if (index == kMaxPorts) {
    errno = EMFILE;
    return kInvalidHandle;
  }
  dev_t rdev = 0;
  bool isPty = false;
  const int fd = OpenDevice(path, rdev, isPty);
  if (fd < 0) return kInvalidHandle;
  Dcb shadow;
  if (!InitialState(fd, isPty, shadow)) {
    const int error = errno;
    ReleaseDescriptor(fd);
    errno = error;
    return kInvalidHandle;
  }
  Port &port = g_ports[index];
  port.used = true;
  port.fd = fd;
  port.rdev = rdev;
  port.isPty = isPty;
  port.generation = (port.generation + 1) & 0xFFFFFFu;
  port.shadow = shadow;
  port.timeouts = CommTimeouts{0, 0, 0, 0, 0};
  port.counts = Counts(fd);
  return EncodeHandle(index, port.generation);
}

int CloseHandle(Handle handle) {
  int fd = -1;
  {
    std::lock_guard lock(g_mutex);
    const int index = IndexOf(handle);
    if (index < 0) {
      errno = EBADF;
      return 0;
    }
    fd = g_ports[index].fd;
    g_ports[index].used = false;
    g_ports[index].fd = -1;
  }
  ReleaseDescriptor(fd);
  return 1;
}

int GetCommState(Handle handle, Dcb *dcb) {
  Port port;
  if (!Lookup(handle, port) || dcb == nullptr) return 0;
  *dcb = port.shadow;
  dcb->DCBlength = sizeof(Dcb);
  return 1;
}

int BuildCommDCBA(const char *mode, Dcb *dcb) {
  if (dcb == nullptr || !modetext::Parse(mode, *dcb)) {
    errno = EINVAL;
    return 0;
  }
  return 1;
}

int SetCommState(Handle handle, const Dcb *dcb) {
  Port port;
  if (!Lookup(handle, port) || dcb == nullptr) return 0;
  if (!ApplyState(port.fd, port.isPty, *dcb)) return 0;
  std::lock_guard lock(g_mutex);
  const int index = IndexOf(handle);
  if (index < 0) return 0;
  g_ports[index].shadow = *dcb;
  g_ports[index].shadow.DCBlength = sizeof(Dcb);
  return 1;
}

int SetCommTimeouts(Handle handle, const CommTimeouts *timeouts) {
  if (timeouts == nullptr) return 0;
  std::lock_guard lock(g_mutex);
  const int index = IndexOf(handle);
  if (index < 0) {
    errno = EBADF;
    return 0;
  }
  g_ports[index].timeouts = *timeouts;
  return 1;
}

int SetupComm(Handle handle, std::uint32_t, std::uint32_t) {
  // The sizes are only a recommendation; the tty layer keeps its own queues.
  Port port;
  return Lookup(handle, port) ? 1 : 0;
}

int PurgeComm(Handle handle, std::uint32_t flags) {
  Port port;
  if (!Lookup(handle, port)) return 0;
  if ((flags & ~(kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear)) != 0) {
    errno = EINVAL;
    return 0;
  }
  // All transfers are synchronous, so there is nothing in progress to abort.
  const bool tx = (flags & kPurgeTxClear) != 0;
  const bool rx = (flags & kPurgeRxClear) != 0;
  if (!tx && !rx) return 1;
  return ::tcflush(port.fd, tx && rx ? TCIOFLUSH : (tx ? TCOFLUSH : TCIFLUSH)) == 0 ? 1 : 0;
}

int ClearCommError(Handle handle, std::uint32_t *errors, ComStat *stat) {
  Port port;
  if (!Lookup(handle, port)) return 0;
  int inQueue = 0;
  int outQueue = 0;
  if (Sys().ioctl(port.fd, FIONREAD, &inQueue) != 0) return 0;
  if (Sys().ioctl(port.fd, TIOCOUTQ, &outQueue) != 0) outQueue = 0;
  // Line errors since the last look, from the driver's counters (a pty has
  // none).
  const serial_icounter_struct now = Counts(port.fd);
  std::uint32_t mask = 0;
  if (now.buf_overrun != port.counts.buf_overrun) mask |= 0x01;  // CE_RXOVER
  if (now.overrun != port.counts.overrun) mask |= 0x02;          // CE_OVERRUN
  if (now.parity != port.counts.parity) mask |= 0x04;            // CE_RXPARITY
  if (now.frame != port.counts.frame) mask |= 0x08;              // CE_FRAME
  if (now.brk != port.counts.brk) mask |= 0x10;                  // CE_BREAK
  {
    std::lock_guard lock(g_mutex);
    const int index = IndexOf(handle);
    if (index >= 0) g_ports[index].counts = now;
  }
  if (errors != nullptr) *errors = mask;
  if (stat != nullptr) {
    stat->flags = 0;
    stat->cbInQue = static_cast<std::uint32_t>(std::max(inQueue, 0));
    stat->cbOutQue = static_cast<std::uint32_t>(std::max(outQueue, 0));
  }
  return 1;
}

int ReadFile(Handle handle, void *buffer, std::uint32_t size, std::uint32_t *read) {
  if (read != nullptr) *read = 0;
  Port port;
  if (!Lookup(handle, port) || (buffer == nullptr && size != 0)) return 0;
  if (size == 0) return 1;

  const CommTimeouts &to = port.timeouts;
  // Interval MAXDWORD with both totals 0: what is buffered, at once.
  const bool onlyBuffered =
      to.ReadIntervalTimeout == kMaxDword && to.ReadTotalTimeoutMultiplier == 0 && to.ReadTotalTimeoutConstant == 0;
  // Interval and multiplier MAXDWORD: what is buffered, else the first byte
  // to arrive within the constant.
  const bool firstArrival = to.ReadIntervalTimeout == kMaxDword && to.ReadTotalTimeoutMultiplier == kMaxDword &&
                            to.ReadTotalTimeoutConstant > 0 && to.ReadTotalTimeoutConstant < kMaxDword;
  const std::int64_t start = NowNs();
  std::int64_t totalDeadline = INT64_MAX;
  if (firstArrival) {
    totalDeadline = DeadlineAfter(start, to.ReadTotalTimeoutConstant);
  } else if (to.ReadTotalTimeoutMultiplier != 0 || to.ReadTotalTimeoutConstant != 0) {
    totalDeadline = DeadlineAfter(start, static_cast<std::uint64_t>(to.ReadTotalTimeoutMultiplier) * size +
                                             to.ReadTotalTimeoutConstant);
  }
  const std::uint32_t interval =
      (to.ReadIntervalTimeout != kMaxDword) ? to.ReadIntervalTimeout : 0;  // runs after the first byte

  auto *bytes = static_cast<unsigned char *>(buffer);
  std::uint32_t got = 0;
  std::int64_t lastByte = 0;
  for (;;) {
    const ssize_t n = Sys().read(port.fd, bytes + got, size - got);
    if (n > 0) {
      got += static_cast<std::uint32_t>(n);
      lastByte = NowNs();
      if (got == size || firstArrival) break;
      continue;
    }
    if (n == 0) break;  // hung up: no more bytes will come, stop at once
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      if (read != nullptr) *read = got;
      return 0;
    }
    if (onlyBuffered || (firstArrival && got > 0)) break;
    const std::int64_t now = NowNs();
    std::int64_t deadline = totalDeadline;
    if (interval != 0 && got > 0) deadline = std::min(deadline, DeadlineAfter(lastByte, interval));
    if (deadline != INT64_MAX && now >= deadline) break;  // a timeout is no failure
    pollfd p{port.fd, POLLIN, 0};
    const int ready = Sys().poll(&p, 1, PollTimeout(deadline, now));
    if (ready < 0 && errno != EINTR) {
      if (read != nullptr) *read = got;
      return 0;
    }
    if (ready > 0 && (p.revents & POLLIN) == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
  }
  if (read != nullptr) *read = got;
  return 1;
}

int WriteFile(Handle handle, const void *buffer, std::uint32_t size, std::uint32_t *written) {
  if (written != nullptr) *written = 0;
  Port port;
  if (!Lookup(handle, port) || (buffer == nullptr && size != 0)) return 0;
  if (size == 0) return 1;

  const CommTimeouts &to = port.timeouts;
  const std::int64_t start = NowNs();
  std::int64_t deadline = INT64_MAX;
  if (to.WriteTotalTimeoutMultiplier != 0 || to.WriteTotalTimeoutConstant != 0) {
    deadline = DeadlineAfter(start, static_cast<std::uint64_t>(to.WriteTotalTimeoutMultiplier) * size +
                                        to.WriteTotalTimeoutConstant);
  }
  const auto *bytes = static_cast<const unsigned char *>(buffer);
  std::uint32_t accepted = 0;
  bool timedOut = false;
  while (accepted < size) {
    const ssize_t n = Sys().write(port.fd, bytes + accepted, size - accepted);
    if (n > 0) {
      accepted += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {  // EIO: the line hung up
      if (written != nullptr) *written = accepted;
      return 0;
    }
    const std::int64_t now = NowNs();
    if (now >= deadline) {
      timedOut = true;
      break;
    }
    pollfd p{port.fd, POLLOUT, 0};
    const int ready = Sys().poll(&p, 1, PollTimeout(deadline, now));
    if (ready < 0 && errno != EINTR) {
      if (written != nullptr) *written = accepted;
      return 0;
    }
    if (ready > 0 && (p.revents & POLLOUT) == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      if (written != nullptr) *written = accepted;
      return 0;
    }
  }
  // A synchronous write ends once its bytes have left (a pty reports none
  // waiting at any time).
  int waiting = 0;
  while (!timedOut && Sys().ioctl(port.fd, TIOCOUTQ, &waiting) == 0 && waiting > 0) {
    const std::int64_t now = NowNs();
    if (now >= deadline) {
      timedOut = true;
      break;
    }
    Sys().poll(nullptr, 0, std::min(PollTimeout(deadline, now) < 0 ? 1 : PollTimeout(deadline, now), 1));
  }
  std::uint32_t sent = accepted;
  if (timedOut) {
    // What a timeout cuts off is never sent.
    if (Sys().ioctl(port.fd, TIOCOUTQ, &waiting) != 0) waiting = 0;
    sent -= std::min<std::uint32_t>(accepted, static_cast<std::uint32_t>(std::max(waiting, 0)));
    ::tcflush(port.fd, TCOFLUSH);
  }
  if (written != nullptr) *written = sent;
  return 1;
}

int EscapeCommFunction(Handle handle, std::uint32_t function) {
  Port port;
  if (!Lookup(handle, port)) return 0;
  const std::uint32_t dtrMode = ControlOf(port.shadow.flags, kDtrControlShift);
  const std::uint32_t rtsMode = ControlOf(port.shadow.flags, kRtsControlShift);
  int line = 0;
  int result = -1;
  switch (function) {
    case kSetRts:
    case kClrRts:
      if (rtsMode == kControlHandshake) {  // the driver owns RTS then
        errno = EINVAL;
        return 0;
      }
      line = TIOCM_RTS;
      result = Sys().ioctl(port.fd, function == kSetRts ? TIOCMBIS : TIOCMBIC, &line);
      break;
    case kSetDtr:
    case kClrDtr:
      if (dtrMode == kControlHandshake) {
        errno = EINVAL;
        return 0;
      }
      line = TIOCM_DTR;
      result = Sys().ioctl(port.fd, function == kSetDtr ? TIOCMBIS : TIOCMBIC, &line);
      break;
    case kSetBreak: result = Sys().ioctl(port.fd, TIOCSBRK, nullptr); break;
    case kClrBreak: result = Sys().ioctl(port.fd, TIOCCBRK, nullptr); break;
    case kSetXoff: result = ::tcflow(port.fd, TCOOFF); break;
    case kSetXon: result = ::tcflow(port.fd, TCOON); break;
    case kResetDev: result = 0; break;
    default: errno = EINVAL; return 0;
  }
  return result == 0 ? 1 : 0;
}

int GetCommModemStatus(Handle handle, std::uint32_t *status) {
  Port port;
  if (!Lookup(handle, port) || status == nullptr) return 0;
  int lines = 0;
  if (Sys().ioctl(port.fd, TIOCMGET, &lines) != 0) return 0;
  std::uint32_t word = 0;
  if ((lines & TIOCM_CTS) != 0) word |= kMsCtsOn;
  if ((lines & TIOCM_DSR) != 0) word |= kMsDsrOn;
  if ((lines & TIOCM_RNG) != 0) word |= kMsRingOn;
  if ((lines & TIOCM_CAR) != 0) word |= kMsRlsdOn;
  *status = word;
  return 1;
}

int QueryPerformanceFrequency(std::int64_t *frequency) {
  if (frequency == nullptr) return 0;
  *frequency = 1000000000;
  return 1;
}

int QueryPerformanceCounter(std::int64_t *counter) {
  timespec ts{};
  if (counter == nullptr || clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  *counter = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return 1;
}

namespace {

// The nice level that stands for a Win32 priority class; false for a class
// that does not exist.
bool NiceOfClass(std::uint32_t priorityClass, int &nice) {
  switch (priorityClass) {
    case 0x40: nice = 19; return true;     // IDLE
    case 0x4000: nice = 10; return true;   // BELOW_NORMAL
    case 0x20: nice = 0; return true;      // NORMAL
    case 0x8000: nice = -5; return true;   // ABOVE_NORMAL
    case 0x80: nice = -10; return true;    // HIGH
    case 0x100: nice = -20; return true;   // REALTIME
    default: return false;
  }
}

// Sets one thread's nice level. Without the privilege for it, the thread
// gets the best level the process may take, as Windows quietly gives HIGH for
// REALTIME; only a real failure counts.
bool SetThreadNice(pid_t tid, int nice) {
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
  if (errno == ESRCH) return true;  // the thread has ended meanwhile
  if (errno != EACCES && errno != EPERM) return false;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NICE, &limit) != 0) return true;
  const int best = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
  errno = 0;
  const int present = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) return true;
  const int target = std::max(nice, best);
  if (target < present) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target);
  return true;
}

}  // namespace

int SetPriorityClassOfCurrentProcess(std::uint32_t priorityClass) {
  int nice = 0;
  if (!NiceOfClass(priorityClass, nice)) {
    errno = EINVAL;
    return 0;
  }
  // On Linux a nice level belongs to one thread: set it for each of them.
  DIR *tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return SetThreadNice(::gettid(), nice) ? 1 : 0;
  bool ok = true;
  while (const dirent *entry = ::readdir(tasks)) {
    char *end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || tid <= 0) continue;
    ok = SetThreadNice(static_cast<pid_t>(tid), nice) && ok;
  }
  ::closedir(tasks);
  return ok ? 1 : 0;
}

}  // namespace lineio::os

// Load and unload of the shared object stand for the process attach and
// detach notifications.
__attribute__((constructor)) static void LineioLoad() { lineio::OnProcessAttach(); }
__attribute__((destructor)) static void LineioUnload() { lineio::OnProcessDetach(); }
