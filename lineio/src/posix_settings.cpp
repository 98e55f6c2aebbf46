// SPDX-License-Identifier: MIT
// Settings: the port's line settings as a Win32 DCB, kept as a shadow and
// applied through termios (termios_map.h translates, purely), with the
// kernel's termios2 for rates without a Bnnn constant.
#include <errno.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdint>
#include <mutex>

#include "mode_text.h"
#include "posix_internal.h"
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

namespace lineio::os {
namespace posix {
namespace {

constexpr std::uint32_t kFallbackBaud = 9600;
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr std::uint64_t kBaudTolerancePercent = 3;  // what a UART tolerates

bool GetSpeed(int fd, std::uint32_t &baud) {
  termios2 t2{};
  if (Sys().ioctl(fd, TCGETS2, &t2) == 0 && t2.c_ospeed != 0) {
    baud = t2.c_ospeed;
    return true;
  }
  termios t{};
  if (Sys().tcgetattr(fd, &t) != 0) return false;
  baud = termiosmap::BaudOfSpeed(cfgetospeed(&t));
  return true;
}

// A driver may round a rate it cannot make exactly.
bool CloseEnough(std::uint32_t wanted, std::uint32_t got) {
  const std::uint64_t difference = wanted > got ? wanted - got : got - wanted;
  return difference * 100 <= static_cast<std::uint64_t>(wanted) * kBaudTolerancePercent;
}

// DTR or RTS as its control mode in the settings asks: raised for enable,
// lowered for disable, left to the driver for handshake and toggle.
void FollowControlMode(int fd, int line, std::uint32_t mode) {
  if (mode == kControlEnable) SwitchLines(fd, line, true);
  if (mode == kControlDisable) SwitchLines(fd, line, false);
}

}  // namespace

bool ApplyState(int fd, bool isPty, const Dcb &dcb) {
  termios current{};
  if (Sys().tcgetattr(fd, &current) != 0) return false;
  const termiosmap::Plan plan = termiosmap::FromDcb(dcb, current);
  if (plan.refusal != termiosmap::Refusal::kNone) {
    errno = EINVAL;
    return false;
  }
  if (Sys().tcsetattr(fd, TCSANOW, &plan.tio) != 0) return false;
  termios got{};
  if (Sys().tcgetattr(fd, &got) != 0) return false;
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
  FollowControlMode(fd, TIOCM_DTR, ControlOf(dcb.flags, kDtrControlShift));
  FollowControlMode(fd, TIOCM_RTS, ControlOf(dcb.flags, kRtsControlShift));
  return true;
}

bool InitialState(int fd, bool isPty, Dcb &shadow) {
  termios current{};
  if (Sys().tcgetattr(fd, &current) != 0) return false;
  std::uint32_t baud = 0;
  if (!GetSpeed(fd, baud) || baud == 0) baud = kFallbackBaud;
  Dcb dcb = termiosmap::ToDcb(current, baud);
  dcb.flags = kFBinary;
  if (dcb.XonChar == dcb.XoffChar) {
    dcb.XonChar = kXon;
    dcb.XoffChar = kXoff;
  }
  if (!ApplyState(fd, isPty, dcb)) return false;
  shadow = dcb;
  return true;
}

}  // namespace posix

using namespace posix;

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

}  // namespace lineio::os
