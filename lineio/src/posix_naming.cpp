// SPDX-License-Identifier: MIT
// Naming: which device a port number stands for, and which devices are
// never serial lines.
//
// COMn (n from 1 to 255, port_name.h) is what the device map says
// (com_map.h). The caller's text never becomes a path.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com_map.h"
#include "posix_internal.h"

namespace lineio::os::posix {
namespace {

constexpr unsigned kPtySlaveMajorFirst = 136;  // UNIX98 pty slaves: 136 to 143
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kTtyMajor = 4;               // /dev/tty0 to /dev/tty63 (virtual terminals)
constexpr unsigned kVirtualTerminalsEnd = 64;
constexpr unsigned kTtyAuxMajor = 5;            // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kTtyAuxLastMinor = 2;

// The whole of a small system file (sysfs gives at most a page); empty when
// it cannot be read.
std::string ReadWholeFile(const char *path) {
  std::string text;
  const int fd = Sys().open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = Sys().read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  Sys().close(fd);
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
  const std::string text = ReadWholeFile(("/sys/class/tty/" + name + "/dev").c_str());
  unsigned major = 0;
  unsigned minor = 0;
  if (std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2) return 0;
  return makedev(major, minor);
}

// The user's device map folder (com_map.h).
std::string MapDirectory() { return lineio::MapDirectory(::secure_getenv("XDG_CONFIG_HOME"), ::secure_getenv("HOME")); }

}  // namespace

bool IsPtySlave(dev_t rdev) {
  const unsigned major = ::major(rdev);
  return major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
}

bool IsConsoleOrTerminal(dev_t rdev) {
  const unsigned major = ::major(rdev);
  const unsigned minor = ::minor(rdev);
  if (major == kTtyAuxMajor && minor <= kTtyAuxLastMinor) return true;
  if (major == kTtyMajor && minor < kVirtualTerminalsEnd) return true;
  // The kernel's consoles, as many as it lists (each name ends at a blank or
  // the line's end).
  const std::string active = ReadWholeFile("/sys/class/tty/console/active");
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

bool IsTtyDevice(dev_t rdev) {
  if (IsPtySlave(rdev)) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/sys/dev/char/%u:%u/subsystem", ::major(rdev), ::minor(rdev));
  char target[PATH_MAX];
  const ssize_t length = Sys().readlink(path, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const char *slash = std::strrchr(target, '/');
  return slash != nullptr && std::strcmp(slash, "/tty") == 0;
}

std::string DevicePath(int n) {
  const std::string directory = MapDirectory();
  if (!directory.empty()) {
    std::string entry = directory + "/" + MapEntryName(n);
    struct stat st{};
    if (Sys().lstat(entry.c_str(), &st) == 0) return entry;  // followed by the open
    if (errno != ENOENT) return {};
  }
  return DefaultDevicePath(n);
}

}  // namespace lineio::os::posix
