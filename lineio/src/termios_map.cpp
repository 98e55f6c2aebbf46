// SPDX-License-Identifier: MIT
#include "termios_map.h"

namespace lineio::termiosmap {
namespace {

// Turns port settings into a termios plan and back, without touching a device. FromDcb first runs
// the settings through Check and builds a termios only when nothing is refused, looking the rate
// up in the speed table. ToDcb reads the same bits in the other direction, so the two must change
// together. After the plan has been applied, Took compares it with what the driver reports. The
// only shared state is the constant table, which both speed lookups scan.
struct SpeedRow {
  std::uint32_t baud;
  speed_t speed;
};

constexpr SpeedRow kSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Returns the first rule broken, so settings with several faults report only the earliest. FromDcb
// relies on the ranges enforced here.
Refusal Check(const os::Dcb &dcb) {
  const std::uint32_t f = dcb.flags;
  if (dcb.BaudRate == 0) return Refusal::kBaudZero;
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8) return Refusal::kByteSize;
  if (dcb.Parity > 4) return Refusal::kParity;
  // Code 1 means 1.5 stop bits and code 2 means 2. Both end up as CSTOPB, whose meaning depends on
  // the data bits, so 8 bits with code 1 is refused, as is 5 bits with code 2.
  if (dcb.StopBits > 2 || (dcb.StopBits == 1 && dcb.ByteSize != 5) ||
      (dcb.StopBits == 2 && dcb.ByteSize == 5)) {
    return Refusal::kStopBits;
  }
  if (dcb.XonChar == dcb.XoffChar) return Refusal::kSameXonXoff;
  if ((f & os::kFBinary) == 0) return Refusal::kNotBinary;
  if (os::ControlOf(f, os::kDtrControlShift) == os::kControlHandshake) return Refusal::kDtrHandshake;
  if ((f & (os::kFOutxDsrFlow | os::kFDsrSensitivity)) != 0) return Refusal::kDsrFlow;
  const bool ctsOut = (f & os::kFOutxCtsFlow) != 0;
  const std::uint32_t rts = os::ControlOf(f, os::kRtsControlShift);
  // CRTSCTS switches both directions together, so CTS output flow without RTS handshake, or the
  // reverse, cannot be expressed.
  if (rts == os::kRtsControlToggle || ctsOut != (rts == os::kControlHandshake)) return Refusal::kRtsFlow;
  if ((f & (os::kFErrorChar | os::kFNull | os::kFAbortOnError)) != 0) return Refusal::kErrorHandling;
  return Refusal::kNone;
}

}  // namespace

speed_t SpeedConstant(std::uint32_t baud) {
  for (const SpeedRow &row : kSpeeds) {
    if (row.baud == baud) return row.speed;
  }
  return B0;
}

std::uint32_t BaudOfSpeed(speed_t speed) {
  for (const SpeedRow &row : kSpeeds) {
    if (row.speed == speed) return row.baud;
  }
  return 0;
}

// On refusal the plan comes back with an empty tio, so callers must test refusal before applying
// it.
Plan FromDcb(const os::Dcb &dcb, const termios &current) {
  Plan plan;
  plan.refusal = Check(dcb);
  if (plan.refusal != Refusal::kNone) return plan;

  termios t = current;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                      IXOFF | IXANY | INPCK | IMAXBEL | IUCLC | IGNPAR);
  if ((dcb.flags & os::kFParity) != 0) t.c_iflag |= INPCK;
  if ((dcb.flags & os::kFOutX) != 0) t.c_iflag |= IXON;
  if ((dcb.flags & os::kFInX) != 0) t.c_iflag |= IXOFF;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);

  // CSIZE is a field of several bits: without clearing it, a leftover CS8 would survive or-ing in
  // CS7.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | HUPCL;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // Check has limited ByteSize to 5 to 8, which keeps the index within 0 to 3; 7 data bits pick
  // entry 2, CS7.
  t.c_cflag |= kSizes[dcb.ByteSize - 5];
  // 1 is odd, 2 even, 3 mark and 4 space; CMSPAR turns odd into mark and even into space.
  switch (dcb.Parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb.StopBits != 0) t.c_cflag |= CSTOPB;  // with 5 data bits: 1.5
  if ((dcb.flags & os::kFOutxCtsFlow) != 0) t.c_cflag |= CRTSCTS;

  // With ICANON off, a blocking read waits for at least one byte and has no timer of its own.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);

  plan.baud = dcb.BaudRate;
  const speed_t speed = SpeedConstant(dcb.BaudRate);
  // Check has refused rate 0, so B0 here can only mean that the table has no entry.
  plan.standardSpeed = speed != B0;
  // A rate without a constant is set separately (termios2); keep a valid
  // constant here so that this step never hangs the line up.
  const speed_t base = plan.standardSpeed ? speed : B38400;
  cfsetispeed(&t, base);
  cfsetospeed(&t, base);
  plan.tio = t;
  return plan;
}

os::Dcb ToDcb(const termios &tio, std::uint32_t baud) {
  os::Dcb dcb;
  dcb.BaudRate = baud;
  dcb.flags = os::kFBinary;
  if ((tio.c_iflag & INPCK) != 0) dcb.flags |= os::kFParity;
  if ((tio.c_iflag & IXON) != 0) dcb.flags |= os::kFOutX;
  if ((tio.c_iflag & IXOFF) != 0) dcb.flags |= os::kFInX;
  if ((tio.c_cflag & CRTSCTS) != 0) dcb.flags |= os::kFOutxCtsFlow | (os::kControlHandshake << os::kRtsControlShift);
  switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
  }
  if ((tio.c_cflag & PARENB) == 0) {
    dcb.Parity = 0;
  } else {
    const bool odd = (tio.c_cflag & PARODD) != 0;
    dcb.Parity = (tio.c_cflag & CMSPAR) != 0 ? (odd ? 3 : 4) : (odd ? 1 : 2);
  }
  // Needs ByteSize from above: CSTOPB gives code 1 with 5 data bits and code 2 with 6 to 8, the
  // pairs Check accepts.
  if ((tio.c_cflag & CSTOPB) != 0) dcb.StopBits = dcb.ByteSize == 5 ? 1 : 2;
  dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
  return dcb;
}

// Needed because tcsetattr reports success when it could make only some of the changes. For a rate
// without a constant, the speeds compared are the B38400 placeholder, so the caller must verify
// the real rate separately.
bool Took(const termios &wanted, const termios &got, bool isPty) {
  tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CLOCAL | CREAD;
  if (isPty) mask &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  if ((wanted.c_cflag & mask) != (got.c_cflag & mask)) return false;
  const tcflag_t inputMask = IXON | IXOFF | INPCK;
  if ((wanted.c_iflag & inputMask) != (got.c_iflag & inputMask)) return false;
  return cfgetospeed(&wanted) == cfgetospeed(&got);
}

}  // namespace lineio::termiosmap
