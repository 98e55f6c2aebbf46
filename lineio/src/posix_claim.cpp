// SPDX-License-Identifier: MIT
// Claim: handles and the exclusive hold on a device.
//
// A handle is an index into a small table plus a generation, never a
// descriptor, so that 0 stays "nothing" and a stale or foreign handle is
// refused before any system call. A port is held three ways: against this
// process by the table, against other processes by flock and by the
// terminal's exclusive flag (TIOCEXCL: another open(2) of the device fails
// with EBUSY unless the opener has CAP_SYS_ADMIN).
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "port_name.h"
#include "posix_internal.h"

namespace lineio::os {
namespace posix {

std::mutex g_mutex;
Port g_ports[kMaxPorts];

namespace {

constexpr Handle kIndexMask = 0xFF;
constexpr std::uint32_t kGenerationMask = 0xFFFFFF;
constexpr int kGenerationShift = 8;
constexpr Handle kLargestHandle = 0xFFFFFFFFu;  // handles fit 32 bits
constexpr int kFirstFreeDescriptor = 3;          // above stdin, stdout, stderr

Handle EncodeHandle(int index, std::uint32_t generation) {
  return (static_cast<Handle>(generation & kGenerationMask) << kGenerationShift) | static_cast<Handle>(index + 1);
}

void ReleaseDescriptor(int fd) {
  Sys().ioctl(fd, TIOCNXCL, nullptr);
  Sys().flock(fd, LOCK_UN);
  Sys().close(fd);
}

// Opens and claims the device at `path`; -1 on any refusal. Call with
// g_mutex held, so that the check of the table and the claim are one step.
int OpenDevice(const std::string &path, dev_t &rdev, bool &isPty) {
  struct stat before{};
  if (Sys().stat(path.c_str(), &before) != 0) return -1;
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
  int fd = Sys().open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat after{};
  if (Sys().fstat(fd, &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev || !Sys().isatty(fd)) {
    Sys().close(fd);
    errno = ENODEV;
    return -1;
  }
  if (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Sys().close(fd);
    errno = EACCES;
    return -1;
  }
  Sys().ioctl(fd, TIOCEXCL, nullptr);
  // The kernel raised both lines at the open: both go down in one request.
  SwitchLines(fd, TIOCM_DTR | TIOCM_RTS, false);
  if (fd < kFirstFreeDescriptor) {  // never keep a port on a standard stream's number
    const int moved = Sys().fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    if (moved < 0) {
      const int error = errno;
      ReleaseDescriptor(fd);  // no exclusive flag left behind on the device
      errno = error;
      return -1;
    }
    Sys().close(fd);
    fd = moved;
  }
  rdev = before.st_rdev;
  isPty = IsPtySlave(rdev);
  return fd;
}

}  // namespace

int IndexOf(Handle handle) {
  if (handle == 0 || handle > kLargestHandle) return -1;
  const int index = static_cast<int>(handle & kIndexMask) - 1;
  if (index < 0 || index >= kMaxPorts) return -1;
  const Port &port = g_ports[index];
  if (!port.used || EncodeHandle(index, port.generation) != handle) return -1;
  return index;
}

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

}  // namespace posix

using namespace posix;

Handle CreateFileA(const char *name) {
  const int n = name == nullptr ? 0 : ComPortNumber(name);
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
  port.generation = (port.generation + 1) & kGenerationMask;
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

}  // namespace lineio::os
