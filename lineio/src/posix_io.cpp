// SPDX-License-Identifier: MIT
// I/O: timed reads and writes, the queues and the line errors. The timing of
// each transfer comes from posix_io_plan.h; this file only waits and moves
// bytes.
#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "posix_internal.h"
#include "posix_io_plan.h"

namespace lineio::os {
namespace posix {
namespace {

// The line error bits of ClearCommError, as Win32 numbers them.
constexpr std::uint32_t kCeRxOver = 0x01;
constexpr std::uint32_t kCeOverrun = 0x02;
constexpr std::uint32_t kCeRxParity = 0x04;
constexpr std::uint32_t kCeFrame = 0x08;
constexpr std::uint32_t kCeBreak = 0x10;

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

// The port of `handle` for a transfer of `size` bytes from `buffer`; false
// (the call fails) for a dead handle or a missing buffer.
bool TransferPort(Handle handle, const void *buffer, std::uint32_t size, Port &port) {
  return Lookup(handle, port) && (buffer != nullptr || size == 0);
}

// Waits until `fd` is ready for `events` or `deadline` passes; false on a
// failure of the wait itself. `gone` tells whether the line has hung up.
bool WaitReady(int fd, short events, std::int64_t deadline, std::int64_t now, bool &gone) {
  pollfd p{fd, events, 0};
  const int ready = Sys().poll(&p, 1, PollTimeout(deadline, now));
  if (ready < 0 && errno != EINTR) return false;
  gone = ready > 0 && (p.revents & events) == 0 && (p.revents & kGoneEvents) != 0;
  return true;
}

}  // namespace

serial_icounter_struct Counts(int fd) {
  serial_icounter_struct counts{};
  if (Sys().ioctl(fd, TIOCGICOUNT, &counts) != 0) counts = serial_icounter_struct{};
  return counts;
}

}  // namespace posix

using namespace posix;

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
  return Sys().tcflush(port.fd, tx && rx ? TCIOFLUSH : (tx ? TCOFLUSH : TCIFLUSH)) == 0 ? 1 : 0;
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
  if (now.buf_overrun != port.counts.buf_overrun) mask |= kCeRxOver;
  if (now.overrun != port.counts.overrun) mask |= kCeOverrun;
  if (now.parity != port.counts.parity) mask |= kCeRxParity;
  if (now.frame != port.counts.frame) mask |= kCeFrame;
  if (now.brk != port.counts.brk) mask |= kCeBreak;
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
  if (!TransferPort(handle, buffer, size, port)) return 0;
  if (size == 0) return 1;

  const ReadLimits plan = ReadPlan(port.timeouts, size, NowNs());
  auto *bytes = static_cast<unsigned char *>(buffer);
  std::uint32_t got = 0;
  std::int64_t lastByte = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = Sys().read(port.fd, bytes + got, size - got);
    if (n > 0) {
      got += static_cast<std::uint32_t>(n);
      lastByte = NowNs();
      if (got == size || ReadEndsOnArrival(plan)) break;
      continue;
    }
    if (n == 0) break;  // hung up: no more bytes will come, stop at once
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      ok = false;
      break;
    }
    if (ReadEndsWithoutWaiting(plan, got)) break;
    const std::int64_t now = NowNs();
    const std::int64_t deadline = ReadWaitDeadline(plan, got, lastByte);
    if (deadline != kNoDeadline && now >= deadline) break;  // a timeout is no failure
    bool gone = false;
    if (!WaitReady(port.fd, POLLIN, deadline, now, gone)) {
      ok = false;
      break;
    }
    if (gone) break;
  }
  if (read != nullptr) *read = got;
  return ok ? 1 : 0;
}

int WriteFile(Handle handle, const void *buffer, std::uint32_t size, std::uint32_t *written) {
  if (written != nullptr) *written = 0;
  Port port;
  if (!TransferPort(handle, buffer, size, port)) return 0;
  if (size == 0) return 1;

  const std::int64_t deadline = WritePlan(port.timeouts, size, NowNs()).deadline;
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
    bool gone = false;
    if (!WaitReady(port.fd, POLLOUT, deadline, now, gone) || gone) {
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
    Sys().poll(nullptr, 0, DrainPollTimeout(deadline, now));
  }
  std::uint32_t sent = accepted;
  if (timedOut) {
    // What a timeout cuts off is never sent.
    if (Sys().ioctl(port.fd, TIOCOUTQ, &waiting) != 0) waiting = 0;
    sent -= std::min<std::uint32_t>(accepted, static_cast<std::uint32_t>(std::max(waiting, 0)));
    Sys().tcflush(port.fd, TCOFLUSH);
  }
  if (written != nullptr) *written = sent;
  return 1;
}

}  // namespace lineio::os
