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
// This file holds the system-call table they all go through and the load
// and unload notifications.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "lineio.h"
#include "posix_internal.h"

namespace {

ssize_t SysRead(int fd, void *buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t SysWrite(int fd, const void *buffer, size_t size) { return ::write(fd, buffer, size); }
int SysPoll(struct pollfd *fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
int SysIoctl(int fd, unsigned long request, void *argument) { return ::ioctl(fd, request, argument); }
int SysClockGettime(clockid_t clock, struct timespec *now) { return ::clock_gettime(clock, now); }
int SysClockNanosleep(clockid_t clock, int flags, const struct timespec *until, struct timespec *left) {
  return ::clock_nanosleep(clock, flags, until, left);
}
int SysOpen(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

#ifdef LINEIO_PATCHABLE_SYSCALLS
extern "C" {
LINEIO_API lineio_syscalls lineio_test_syscalls = {SysRead, SysWrite, SysPoll, SysIoctl, SysClockGettime, SysClockNanosleep, SysOpen};
}
const lineio_syscalls &lineio::os::posix::Sys() { return lineio_test_syscalls; }
#else
namespace {
constexpr lineio_syscalls kSyscalls = {SysRead, SysWrite, SysPoll, SysIoctl, SysClockGettime, SysClockNanosleep, SysOpen};
}  // namespace
const lineio_syscalls &lineio::os::posix::Sys() { return kSyscalls; }
#endif

// Load and unload of the shared object stand for the process attach and
// detach notifications.
__attribute__((constructor)) static void LineioLoad() { lineio::OnProcessAttach(); }
__attribute__((destructor)) static void LineioUnload() { lineio::OnProcessDetach(); }
