// SPDX-License-Identifier: MIT
// Lines: the modem output lines (DTR, RTS, break, flow) and the status
// lines (CTS, DSR, RI, DCD).
#include <errno.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdint>

#include "posix_internal.h"

namespace lineio::os {
namespace posix {
namespace {

// The escape codes of EscapeCommFunction that os.h does not name.
constexpr std::uint32_t kSetXoff = 1;
constexpr std::uint32_t kSetXon = 2;
constexpr std::uint32_t kResetDev = 7;

// DTR or RTS through EscapeCommFunction: refused while the settings leave
// the line to the driver (handshake), as Win32 refuses it.
int EscapeLine(const Port &port, int line, std::uint32_t controlShift, bool on) {
  if (ControlOf(port.shadow.flags, controlShift) == kControlHandshake) {
    errno = EINVAL;
    return -1;
  }
  return SwitchLines(port.fd, line, on);
}

}  // namespace

int SwitchLines(int fd, int lines, bool on) { return Sys().ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines); }

}  // namespace posix

using namespace posix;

int EscapeCommFunction(Handle handle, std::uint32_t function) {
  Port port;
  if (!Lookup(handle, port)) return 0;
  int result = -1;
  switch (function) {
    case kSetRts:
    case kClrRts: result = EscapeLine(port, TIOCM_RTS, kRtsControlShift, function == kSetRts); break;
    case kSetDtr:
    case kClrDtr: result = EscapeLine(port, TIOCM_DTR, kDtrControlShift, function == kSetDtr); break;
    case kSetBreak: result = Sys().ioctl(port.fd, TIOCSBRK, nullptr); break;
    case kClrBreak: result = Sys().ioctl(port.fd, TIOCCBRK, nullptr); break;
    case kSetXoff: result = Sys().tcflow(port.fd, TCOOFF); break;
    case kSetXon: result = Sys().tcflow(port.fd, TCOON); break;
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

}  // namespace lineio::os
