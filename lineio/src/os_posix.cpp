// SPDX-License-Identifier: MIT
// The Linux stand-in for the Win32 serial, timing and priority services of
// os.h, on termios, ioctl, poll, flock, clock_gettime and setpriority. One
// file per concern:
//
//   posix_naming.cpp    which device COMn stands for; what is never a port
//   posix_claim.cpp     handles, the open and the exclusive claim
//   posix_settings.cpp  line settings (DCB <-> termios)
//   posix_io.cpp        timed reads and writes (timing in posix_io_plan.h)
//   posix_lines.cpp     modem lines
//   posix_clock.cpp     the counter and the priority classes
//
// This file holds the system-call table that they all call the system
// through (posix_syscalls.h) and the load and unload notifications.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "lineio.h"
#include "posix_internal.h"

namespace {

// The calls whose declarations take variable arguments, with the one
// argument the layer gives them.
int SysOpen(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SysIoctl(int fd, unsigned long request, void *argument) { return ::ioctl(fd, request, argument); }
int SysFcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

constexpr lineio_syscalls kSyscalls = {
    .open = SysOpen,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .poll = ::poll,
    .ioctl = SysIoctl,
    .fcntl = SysFcntl,
    .flock = ::flock,
    .stat = ::stat,
    .lstat = ::lstat,
    .fstat = ::fstat,
    .readlink = ::readlink,
    .isatty = ::isatty,
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .tcflush = ::tcflush,
    .tcflow = ::tcflow,
    .clock_gettime = ::clock_gettime,
    .clock_nanosleep = ::clock_nanosleep,
    .setpriority = ::setpriority,
    .getpriority = ::getpriority,
    .getrlimit = ::getrlimit,
    .gettid = ::gettid,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
};

}  // namespace

#ifdef LINEIO_PATCHABLE_SYSCALLS
extern "C" {
LINEIO_API lineio_syscalls lineio_test_syscalls = kSyscalls;
}
const lineio_syscalls &lineio::os::posix::Sys() { return lineio_test_syscalls; }
#else
const lineio_syscalls &lineio::os::posix::Sys() { return kSyscalls; }
#endif

// Load and unload of the shared object stand for the process attach and
// detach notifications.
__attribute__((constructor)) static void LineioLoad() { lineio::OnProcessAttach(); }
__attribute__((destructor)) static void LineioUnload() { lineio::OnProcessDetach(); }
