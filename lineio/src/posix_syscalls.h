// SPDX-License-Identifier: MIT
// Every system call of the Linux stand-in, as one table: no part of the
// layer calls the system otherwise.
//
// In the library itself the table is a constant. The test build of the
// library (liblineio_testhooks.so, never installed) exports it as
// `lineio_test_syscalls`, so that a test can swap any entry ("fail the
// second write with EIO", "emulate modem lines on a pseudo-terminal", "run
// on a virtual clock", "refuse the settings") and put it back.
#ifndef LINEIO_POSIX_SYSCALLS_H
#define LINEIO_POSIX_SYSCALLS_H

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

extern "C" {

struct lineio_syscalls {
  // ---- Files and devices
  int (*open)(const char *path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void *buffer, size_t size);
  ssize_t (*write)(int fd, const void *buffer, size_t size);
  int (*poll)(struct pollfd *fds, nfds_t count, int timeoutMs);
  // ioctl with its one pointer argument (nullptr for requests without one).
  int (*ioctl)(int fd, unsigned long request, void *argument);
  // fcntl with one integer argument (F_DUPFD_CLOEXEC is the one used).
  int (*fcntl)(int fd, int command, int argument);
  int (*flock)(int fd, int operation);
  int (*stat)(const char *path, struct stat *st);
  int (*lstat)(const char *path, struct stat *st);
  int (*fstat)(int fd, struct stat *st);
  ssize_t (*readlink)(const char *path, char *target, size_t size);
  // ---- Terminals
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, struct termios *settings);
  int (*tcsetattr)(int fd, int when, const struct termios *settings);
  int (*tcflush)(int fd, int queues);
  int (*tcflow)(int fd, int action);
  // ---- The clock (the stand-in reads CLOCK_MONOTONIC only)
  int (*clock_gettime)(clockid_t clock, struct timespec *now);
  // Sleeps as clock_nanosleep does (its result is the error number, 0 when
  // the time was slept through).
  int (*clock_nanosleep)(clockid_t clock, int flags, const struct timespec *until, struct timespec *left);
  // ---- Priorities (the threads of the process are the entries of
  // /proc/self/task)
  int (*setpriority)(int which, id_t who, int priority);
  int (*getpriority)(int which, id_t who);
  int (*getrlimit)(int resource, struct rlimit *limit);
  pid_t (*gettid)(void);
  DIR *(*opendir)(const char *path);
  struct dirent *(*readdir)(DIR *directory);
  int (*closedir)(DIR *directory);
};

// Defined only in the test build of the library.
extern lineio_syscalls lineio_test_syscalls;

}  // extern "C"

#endif  // LINEIO_POSIX_SYSCALLS_H
