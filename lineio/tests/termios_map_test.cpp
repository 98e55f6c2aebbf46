// SPDX-License-Identifier: MIT
// Port settings to termios and back, and the settings termios cannot express.
#include <gtest/gtest.h>

#include <termios.h>

#include "termios_map.h"

namespace {

using lineio::os::Dcb;
using lineio::termiosmap::Refusal;
namespace os = lineio::os;
namespace tm = lineio::termiosmap;

// The plain 8N1 settings that the tables start from. FromDcb accepts them as they stand, so a
// different outcome in a row comes from that row's change. The binary flag has to be there:
// without it the settings are refused as kNotBinary.
Dcb Base() {
  Dcb d;
  d.BaudRate = 19200;
  d.ByteSize = 8;
  d.flags = os::kFBinary;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  return d;
}

// A port left in cooked mode with flow control, as another program might.
termios Cooked() {
  // These bits contradict what most rows expect: seven data bits, parity, two stop bits and
  // hardware handshake. A FromDcb that merely added bits to the current settings would leave some
  // of them behind and fail the comparison.
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_cflag = CS7 | PARENB | CRTSCTS | CSTOPB;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

// Converts each row on top of the cooked settings and checks the whole plan, so that both the bits
// to set and the leftovers to clear are covered.
TEST(TermiosMap, SettingsBecomeRawTermios) {
  struct Row {
    const char *name;
    void (*change)(Dcb &);
    // The exact value expected under this mask, not just bits that must be present: CS8 alone also
    // demands that PARENB, CSTOPB and CRTSCTS are off.
    tcflag_t cflagSet;    // of CSIZE|PARENB|PARODD|CMSPAR|CSTOPB|CRTSCTS
    tcflag_t iflagSet;    // of IXON|IXOFF|INPCK
    speed_t speed;
    // False when the rate has no Bnnn constant; `speed` is then only the constant put in its
    // place.
    bool standard;
  };
  // Mark and space parity are odd and even parity with CMSPAR added. Stop code 1 means 1.5 bits
  // and code 2 means two, yet both become CSTOPB, because termios has a single stop bit flag. In
  // the flag word 0x2000 is the RTS handshake setting, which CRTSCTS can express only together
  // with CTS output flow.
  const Row rows[] = {
      {"8N1 19200", [](Dcb &) {}, CS8, 0, B19200, true},
      {"7 even", [](Dcb &d) { d.ByteSize = 7; d.Parity = 2; }, CS7 | PARENB, 0, B19200, true},
      {"odd", [](Dcb &d) { d.Parity = 1; }, CS8 | PARENB | PARODD, 0, B19200, true},
      {"mark", [](Dcb &d) { d.Parity = 3; }, CS8 | PARENB | PARODD | CMSPAR, 0, B19200, true},
      {"space", [](Dcb &d) { d.Parity = 4; }, CS8 | PARENB | CMSPAR, 0, B19200, true},
      {"two stop bits", [](Dcb &d) { d.StopBits = 2; }, CS8 | CSTOPB, 0, B19200, true},
      {"1.5 stop bits with 5 data bits", [](Dcb &d) { d.ByteSize = 5; d.StopBits = 1; }, CS5 | CSTOPB, 0, B19200,
       true},
      {"6 data bits", [](Dcb &d) { d.ByteSize = 6; }, CS6, 0, B19200, true},
      {"xon/xoff both ways", [](Dcb &d) { d.flags |= os::kFOutX | os::kFInX; }, CS8, IXON | IXOFF, B19200, true},
      {"parity check", [](Dcb &d) { d.flags |= os::kFParity; }, CS8, INPCK, B19200, true},
      {"RTS/CTS handshake", [](Dcb &d) { d.flags |= os::kFOutxCtsFlow | 0x2000; }, CS8 | CRTSCTS, 0, B19200, true},
      {"110 baud", [](Dcb &d) { d.BaudRate = 110; }, CS8, 0, B110, true},
      {"rate without a constant", [](Dcb &d) { d.BaudRate = 12345; }, CS8, 0, B38400, false},
      {"4000000", [](Dcb &d) { d.BaudRate = 4000000; }, CS8, 0, B4000000, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Dcb d = Base();
    row.change(d);
    const tm::Plan plan = tm::FromDcb(d, Cooked());
    ASSERT_EQ(plan.refusal, Refusal::kNone);
    const termios &t = plan.tio;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), row.cflagSet);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), static_cast<tcflag_t>(CLOCAL | CREAD | HUPCL));
    // Compared without a mask, so ICRNL, ISTRIP and IXANY from the cooked settings must be gone as
    // well.
    EXPECT_EQ(t.c_iflag, row.iflagSet);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // Cooked() leaves the control characters at zero, so these three values can only come from the
    // conversion.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    EXPECT_EQ(cfgetospeed(&t), row.speed);
    EXPECT_EQ(plan.standardSpeed, row.standard);
    // The plan carries the requested rate beside the termios. For 12345 the termios holds B38400
    // and `standardSpeed` is false, so `baud` is the only place where the real rate survives.
    EXPECT_EQ(plan.baud, d.BaudRate);
  }
}

TEST(TermiosMap, RefusesWhatTermiosCannotExpress) {
  struct Row {
    const char *name;
    void (*change)(Dcb &);
    Refusal refusal;
  };
  // Several rows differ from accepted ones only in the combination: 1.5 stop bits pass with 5 data
  // bits but not with 8, and two stop bits the other way round. CTS flow and RTS handshake are
  // each refused alone, since CRTSCTS switches both.
  const Row rows[] = {
      {"baud 0 is never B0", [](Dcb &d) { d.BaudRate = 0; }, Refusal::kBaudZero},
      {"4 data bits", [](Dcb &d) { d.ByteSize = 4; }, Refusal::kByteSize},
      {"9 data bits", [](Dcb &d) { d.ByteSize = 9; }, Refusal::kByteSize},
      {"parity 5", [](Dcb &d) { d.Parity = 5; }, Refusal::kParity},
      {"stop code 3", [](Dcb &d) { d.StopBits = 3; }, Refusal::kStopBits},
      {"1.5 stop bits with 8 data bits", [](Dcb &d) { d.StopBits = 1; }, Refusal::kStopBits},
      {"2 stop bits with 5 data bits", [](Dcb &d) { d.ByteSize = 5; d.StopBits = 2; }, Refusal::kStopBits},
      {"same xon and xoff", [](Dcb &d) { d.XoffChar = d.XonChar; }, Refusal::kSameXonXoff},
      {"not binary", [](Dcb &d) { d.flags = 0; }, Refusal::kNotBinary},
      {"DTR handshake", [](Dcb &d) { d.flags |= 0x0020; }, Refusal::kDtrHandshake},
      {"DSR output flow", [](Dcb &d) { d.flags |= os::kFOutxDsrFlow; }, Refusal::kDsrFlow},
      {"DSR sensitivity", [](Dcb &d) { d.flags |= os::kFDsrSensitivity; }, Refusal::kDsrFlow},
      {"CTS flow without RTS handshake", [](Dcb &d) { d.flags |= os::kFOutxCtsFlow; }, Refusal::kRtsFlow},
      {"RTS handshake without CTS flow", [](Dcb &d) { d.flags |= 0x2000; }, Refusal::kRtsFlow},
      {"RTS toggle", [](Dcb &d) { d.flags |= 0x3000; }, Refusal::kRtsFlow},
      {"error character", [](Dcb &d) { d.flags |= os::kFErrorChar; }, Refusal::kErrorHandling},
      {"discard zero bytes", [](Dcb &d) { d.flags |= os::kFNull; }, Refusal::kErrorHandling},
      {"abort on error", [](Dcb &d) { d.flags |= os::kFAbortOnError; }, Refusal::kErrorHandling},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Dcb d = Base();
    row.change(d);
    EXPECT_EQ(tm::FromDcb(d, Cooked()).refusal, row.refusal);
  }
}

TEST(TermiosMap, TermiosReadsBackAsTheSettingsThatMadeIt) {
  // The second and third cases both set CSTOPB, and only the data bits tell them apart on the way
  // back: with 7 bits it must read as stop code 2, with 5 bits as code 1. The last two check that
  // the flow control and parity flags return in the flag word.
  const Dcb cases[] = {
      Base(),
      [] { Dcb d = Base(); d.ByteSize = 7; d.Parity = 1; d.StopBits = 2; return d; }(),
      [] { Dcb d = Base(); d.ByteSize = 5; d.Parity = 3; d.StopBits = 1; return d; }(),
      [] { Dcb d = Base(); d.Parity = 4; d.flags |= os::kFOutX | os::kFInX | os::kFParity; return d; }(),
      [] { Dcb d = Base(); d.flags |= os::kFOutxCtsFlow | 0x2000; return d; }(),
  };
  for (const Dcb &d : cases) {
    const tm::Plan plan = tm::FromDcb(d, Cooked());
    ASSERT_EQ(plan.refusal, Refusal::kNone);
    // The rate is passed in separately because the termios alone cannot name one that has no
    // constant.
    const Dcb back = tm::ToDcb(plan.tio, d.BaudRate);
    EXPECT_EQ(back.BaudRate, d.BaudRate);
    EXPECT_EQ(back.ByteSize, d.ByteSize);
    EXPECT_EQ(back.Parity, d.Parity);
    EXPECT_EQ(back.StopBits, d.StopBits);
    EXPECT_EQ(back.flags, d.flags);
    EXPECT_EQ(back.XonChar, d.XonChar);
    EXPECT_EQ(back.XoffChar, d.XoffChar);
  }
}

// Took compares the settings asked for with those read back. Its last argument allows the one
// change a pty makes by itself, to eight data bits without parity, and nothing beyond it.
TEST(TermiosMap, APtyMayForceEightDataBitsWithoutParity) {
  Dcb d = Base();
  d.ByteSize = 7;
  d.Parity = 1;
  d.StopBits = 2;
  const termios wanted = tm::FromDcb(d, Cooked()).tio;
  termios forced = wanted;
  // Only the size and the parity enable bit change. PARODD and CSTOPB stay as requested, so the
  // comparison must tolerate PARODD without PARENB.
  forced.c_cflag = (forced.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  EXPECT_TRUE(tm::Took(wanted, wanted, false));
  EXPECT_TRUE(tm::Took(wanted, forced, true));
  EXPECT_FALSE(tm::Took(wanted, forced, false));
  termios lostStop = forced;
  lostStop.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  // The allowance does not stretch to a lost stop bit, nor below to a different speed.
  EXPECT_FALSE(tm::Took(wanted, lostStop, true));
  termios slower = wanted;
  cfsetospeed(&slower, B9600);
  EXPECT_FALSE(tm::Took(wanted, slower, true));
}

// B0 is the answer for "no such constant", for 12345 as for 0. A caller has to check for it before
// setting a speed, because in termios B0 asks for a hang-up.
TEST(TermiosMap, SpeedConstantsBothWays) {
  EXPECT_EQ(tm::SpeedConstant(9600), static_cast<speed_t>(B9600));
  EXPECT_EQ(tm::SpeedConstant(115200), static_cast<speed_t>(B115200));
  EXPECT_EQ(tm::SpeedConstant(12345), static_cast<speed_t>(B0));
  EXPECT_EQ(tm::SpeedConstant(0), static_cast<speed_t>(B0));
  EXPECT_EQ(tm::BaudOfSpeed(B57600), 57600u);
  EXPECT_EQ(tm::BaudOfSpeed(B0), 0u);
}

}  // namespace
