// SPDX-License-Identifier: MIT
// The system calls of the Linux stand-in that tests need to break or to
// replace: transfers, waits, ioctls, the clock and system files.
//
// In the library itself the table is a constant and every call is a direct
// call. The test build of the library (liblineio_testhooks.so, never
// installed) exports the table as `lineio_test_syscalls`, so that a test can
// swap an entry ("fail the second write with EIO", "emulate modem lines on a
// pseudo-terminal", "run on a virtual clock") and put it back.
#ifndef LINEIO_POSIX_SYSCALLS_H
#define LINEIO_POSIX_SYSCALLS_H

#include <poll.h>
#include <sys/types.h>
#include <time.h>

extern "C" {

struct lineio_syscalls {
  ssize_t (*read)(int fd, void *buffer, size_t size);
  ssize_t (*write)(int fd, const void *buffer, size_t size);
  int (*poll)(struct pollfd *fds, nfds_t count, int timeoutMs);
  // ioctl with its one pointer argument (nullptr for requests without one).
  int (*ioctl)(int fd, unsigned long request, void *argument);
  // The clock the stand-in reads (always CLOCK_MONOTONIC).
  int (*clock_gettime)(clockid_t clock, struct timespec *now);
  // Sleeps as clock_nanosleep does (its result is the error number, 0 when
  // the time was slept through).
  int (*clock_nanosleep)(clockid_t clock, int flags, const struct timespec *until, struct timespec *left);
  // open(2) of the system files the stand-in reads (the kernel's console
  // list and the device numbers of ttys).
  int (*open)(const char *path, int flags, mode_t mode);
};

// Defined only in the test build of the library.
extern lineio_syscalls lineio_test_syscalls;

}  // extern "C"

#endif  // LINEIO_POSIX_SYSCALLS_H
