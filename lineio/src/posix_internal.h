// SPDX-License-Identifier: MIT
// What the parts of the Linux stand-in share: the system-call table, the
// table of open ports and the monotonic clock. Each part (posix_naming.cpp,
// posix_claim.cpp, posix_settings.cpp, posix_io.cpp, posix_lines.cpp,
// posix_clock.cpp) implements one concern of os.h on top of this.
#ifndef LINEIO_POSIX_INTERNAL_H
#define LINEIO_POSIX_INTERNAL_H

#include <linux/serial.h>
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "os.h"
#include "posix_syscalls.h"

namespace lineio::os::posix {

// The system calls, through the table a test build can patch.
const lineio_syscalls &Sys();

// ---- The table of open ports (posix_claim.cpp) ----------------------------

inline constexpr int kMaxPorts = 16;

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

extern std::mutex g_mutex;
extern Port g_ports[kMaxPorts];

// The table index of a live handle, or -1. Call with g_mutex held.
int IndexOf(Handle handle);
// A copy of the port behind a live handle; false (errno EBADF) otherwise.
bool Lookup(Handle handle, Port &copy);

// ---- Naming (posix_naming.cpp) --------------------------------------------

// The path that port n (1 to 255) stands for; empty when its map entry
// cannot be examined (then nothing is opened, and nothing falls back).
std::string DevicePath(int n);
// A character device of the tty class (pty slaves have no sysfs entry).
bool IsTtyDevice(dev_t rdev);
// The kernel's console, the controlling tty, the pty multiplexer and the
// virtual terminals: never serial lines.
bool IsConsoleOrTerminal(dev_t rdev);
bool IsPtySlave(dev_t rdev);

// ---- Settings (posix_settings.cpp) ----------------------------------------

// Applies `dcb` to the descriptor; false (errno EINVAL or the system's) if
// the settings cannot be expressed or the device did not take them.
bool ApplyState(int fd, bool isPty, const Dcb &dcb);
// Raw 8-bit transfers at the port's present speed (9600 if it has none),
// every kind of flow control off. The result is the port's first shadow.
bool InitialState(int fd, bool isPty, Dcb &shadow);

// ---- Lines (posix_lines.cpp) ----------------------------------------------

// Raises (`on`) or lowers the modem output lines `lines` (TIOCM_DTR,
// TIOCM_RTS or both) in one request; the ioctl's result.
int SwitchLines(int fd, int lines, bool on);

// ---- I/O (posix_io.cpp) ---------------------------------------------------

serial_icounter_struct Counts(int fd);

// ---- Clock (posix_clock.cpp) ----------------------------------------------

// CLOCK_MONOTONIC in nanoseconds, through the table.
std::int64_t NowNs();

// How long before the end of a wait its sleep ends; DELAY spins the rest.
// clock_nanosleep on the absolute clock wakes late by the thread's timer
// slack (50 us unless set otherwise) plus the time until it runs again.
// Measured with bench_lineio's "sleep" rows on a shared 15-core virtual
// machine (Linux 7.3), three runs, waits of 10 ms to 1 s: 100 to 150 us late
// at the median and 190 to 300 us at p99. 300 us covers that and spins
// about 0.2 ms per wait, 2 % of a 10 ms one.
inline constexpr std::int64_t kSleepMarginNs = 300000;

}  // namespace lineio::os::posix

#endif  // LINEIO_POSIX_INTERNAL_H
