// SPDX-License-Identifier: MIT
// The mode-text parser: both forms, their rules, and the texts it rejects
// (which must leave the settings exactly as they were).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mode_text.h"

namespace {

using lineio::os::Dcb;
namespace os = lineio::os;

constexpr std::uint32_t kDtrEnable = 0x0010, kDtrHandshake = 0x0020;
// RTS control is a two-bit field, not a set of independent flags: 0x3000 for toggle is the enable
// and handshake values together. A new mode has to replace the old bits, since adding enable to
// handshake would read as toggle.
constexpr std::uint32_t kRtsEnable = 0x1000, kRtsHandshake = 0x2000, kRtsToggle = 0x3000;
// Covers XON/XOFF in both directions, both output handshakes and the whole DTR and RTS fields. DSR
// sensitivity is left out, as are the parity, null and continue-on-XOFF flags that Start() sets,
// so an old-form text that disturbed those fails the comparison.
constexpr std::uint32_t kFlowBits =
    os::kFInX | os::kFOutX | os::kFOutxCtsFlow | os::kFOutxDsrFlow | os::kFDtrControlMask | os::kFRtsControlMask;

// Settings with every member set to something recognisable.
Dcb Start() {
  Dcb d;
  d.DCBlength = 99;
  // No accepted text asks for 1234 baud, so a rate left alone cannot be mistaken for one the
  // parser wrote. The same goes for the 6 data bits below.
  d.BaudRate = 1234;
  d.flags = os::kFParity | os::kFTXContinueOnXoff | os::kFNull;  // no flow control, DTR/RTS disabled
  d.XonLim = 7;
  d.XoffLim = 8;
  d.ByteSize = 6;
  d.Parity = 3;
  // Stop bits are coded 0 for one, 1 for one and a half and 2 for two. Starting at 1 makes the
  // default visible: "data=7" must bring this to 0 although it names no stop bits.
  d.StopBits = 1;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  d.ErrorChar = 'e';
  d.EofChar = 'f';
  d.EvtChar = 'g';
  return d;
}

// Compares the bytes of the whole structure, so a change to a member the row does not mention,
// such as a limit or a control character, fails too.
bool Same(const Dcb &a, const Dcb &b) { return std::memcmp(&a, &b, sizeof(Dcb)) == 0; }

// Leaves out the XON/XOFF limits and the special characters. If a failure prints two equal lines,
// the difference is outside the members shown here.
std::string Show(const Dcb &d) {
  return "len=" + std::to_string(d.DCBlength) + " baud=" + std::to_string(d.BaudRate) +
         " flags=" + std::to_string(d.flags) + " size=" + std::to_string(d.ByteSize) +
         " parity=" + std::to_string(d.Parity) + " stop=" + std::to_string(d.StopBits);
}

struct Accepted {
  const char *name;
  const char *text;
  // Applied to a fresh Start(), so a member the function does not assign is required to stay as it
  // was.
  std::function<void(Dcb &)> expect;  // the change from Start()
};

// The flow-control members that the old form always writes.
void OldFlow(Dcb &d, std::uint32_t set) { d.flags = (d.flags & ~kFlowBits) | set; }

TEST(ModeText, AcceptedTexts) {
  const std::vector<Accepted> rows = {
      {"the program's own text", "COM1:19200,N,8,1",
       [](Dcb &d) { d.BaudRate = 19200; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                    // With no suffix the old form turns DTR and RTS on: Start() has both fields at
                    // zero, so the flags gain 0x0010 and 0x1000. The parity letters n, o, e, m and
                    // s are expected as 0 to 4 in that order.
                    OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"no prefix", "96,n,7,2", [](Dcb &d) { d.BaudRate = 9600; d.Parity = 0; d.ByteSize = 7; d.StopBits = 2;
                                             OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 11", "11,e,8,1", [](Dcb &d) { d.BaudRate = 110; d.Parity = 2; d.ByteSize = 8; d.StopBits = 0;
                                                   // One stop bit is spelt out here, so 110 baud keeps
                                                   // it. The default of two for that rate belongs to
                                                   // the new-form row that omits stop.
                                                   OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 30, odd", "30,O,5,1.5", [](Dcb &d) { d.BaudRate = 300; d.Parity = 1; d.ByteSize = 5;
                                                         d.StopBits = 1; OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 60, mark", "60,m,8,1", [](Dcb &d) { d.BaudRate = 600; d.Parity = 3; d.ByteSize = 8;
                                                        d.StopBits = 0; OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 12, space", "12,S,8,1", [](Dcb &d) { d.BaudRate = 1200; d.Parity = 4; d.ByteSize = 8;
                                                         d.StopBits = 0; OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 24", "24,N,8,1", [](Dcb &d) { d.BaudRate = 2400; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                                                   OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 48", "48,N,8,1", [](Dcb &d) { d.BaudRate = 4800; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                                                   OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"abbreviation 19", "19,N,8,1", [](Dcb &d) { d.BaudRate = 19200; d.Parity = 0; d.ByteSize = 8;
                                                   // The abbreviations follow no single formula: 96 is
                                                   // 9600 and 30 is 300, yet 19 is 19200 and 11 is 110.
                                                   d.StopBits = 0; OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"literal 57600", "57600,N,8,1", [](Dcb &d) { d.BaudRate = 57600; d.Parity = 0; d.ByteSize = 8;
                                                    d.StopBits = 0; OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"literal 0", "0,N,8,1", [](Dcb &d) { d.BaudRate = 0; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                                           OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"literal 4000000000", "4000000000,N,8,1", [](Dcb &d) { d.BaudRate = 4000000000u; d.Parity = 0;
                                                              // Above 2147483647 but below 4294967296, so the rate
                                                              // has to be read as unsigned 32 bits. The rejected
                                                              // rows hold 4294967296, the first value that does
                                                              // not fit.
                                                              d.ByteSize = 8; d.StopBits = 0;
                                                              OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"blanks around commas and colon", "com4 :  9600 , E , 7 , 1 ",
       [](Dcb &d) { d.BaudRate = 9600; d.Parity = 2; d.ByteSize = 7; d.StopBits = 0;
                    OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"two-digit port in the prefix", "COM12:9600,N,8,1",
       [](Dcb &d) { d.BaudRate = 9600; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                    OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"suffix x", "9600,N,8,1,x", [](Dcb &d) { d.BaudRate = 9600; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                                                OldFlow(d, os::kFInX | os::kFOutX | kDtrEnable | kRtsEnable); }},
      {"suffix P", "9600,N,8,1, P", [](Dcb &d) { d.BaudRate = 9600; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0;
                                                 // P replaces the plain enables with the handshake
                                                 // modes and makes output wait on CTS and DSR,
                                                 // whereas x above keeps the enables and adds
                                                 // XON/XOFF in both directions.
                                                 OldFlow(d, os::kFOutxCtsFlow | os::kFOutxDsrFlow |
                                                                kDtrHandshake | kRtsHandshake); }},
      {"empty suffix after comma", "9600,N,8,1,", [](Dcb &d) { d.BaudRate = 9600; d.Parity = 0; d.ByteSize = 8;
                                                              d.StopBits = 0;
                                                              OldFlow(d, kDtrEnable | kRtsEnable); }},
      {"new form", "baud=1200 parity=O data=7 stop=2",
       [](Dcb &d) { d.BaudRate = 1200; d.Parity = 1; d.ByteSize = 7; d.StopBits = 2; }},
      {"new form, keys in any case, prefix", "COM2: BAUD=19200 Parity=n DATA=8",
       [](Dcb &d) { d.BaudRate = 19200; d.Parity = 0; d.ByteSize = 8; d.StopBits = 0; }},
      {"baud 110 without stop means two", "baud=110", [](Dcb &d) { d.BaudRate = 110; d.StopBits = 2; }},
      {"baud 110 with stop", "baud=110 stop=1", [](Dcb &d) { d.BaudRate = 110; d.StopBits = 0; }},
      {"stop bits always written", "data=7", [](Dcb &d) { d.ByteSize = 7; d.StopBits = 0; }},
      {"stop 1.5", "stop=1.5", [](Dcb &d) { d.StopBits = 1; }},
      {"empty text", "", [](Dcb &d) { d.StopBits = 0; }},
      {"xon", "xon=on", [](Dcb &d) { d.StopBits = 0; d.flags |= os::kFInX | os::kFOutX; }},
      {"octs odsr idsr", "octs=on odsr=ON idsr=on",
       [](Dcb &d) { d.StopBits = 0; d.flags |= os::kFOutxCtsFlow | os::kFOutxDsrFlow | os::kFDsrSensitivity; }},
      {"dtr and rts modes", "dtr=hs rts=tg", [](Dcb &d) { d.StopBits = 0; d.flags |= kDtrHandshake | kRtsToggle; }},
      {"dtr on, rts off", "dtr=on rts=off", [](Dcb &d) { d.StopBits = 0; d.flags |= kDtrEnable; }},
      {"to only affects timeouts", "to=on", [](Dcb &d) { d.StopBits = 0; }},
      {"blanks between and after pairs", "baud=9600   data=8  ",
       [](Dcb &d) { d.BaudRate = 9600; d.ByteSize = 8; d.StopBits = 0; }},
  };
  for (const Accepted &row : rows) {
    SCOPED_TRACE(row.name);
    Dcb got = Start();
    Dcb want = Start();
    row.expect(want);
    EXPECT_TRUE(lineio::modetext::Parse(row.text, got));
    EXPECT_TRUE(Same(got, want)) << "got " << Show(got) << "\nwant " << Show(want);
  }
}

TEST(ModeText, RejectedTextsLeaveTheSettingsUntouched) {
  struct Row {
    const char *name;
    const char *text;
  };
  // Several rows sit just outside an accepted one: rts=tg is taken but dtr=tg is not, blanks may
  // follow a pair but not precede the first, and 1.5 stop bits pass while 1.501 do not. In the row
  // with a later error, good baud and data pairs come before stop=7, so a parser that stored each
  // pair as it went would leave 9600 and 8 behind instead of 1234 and 6.
  const Row rows[] = {
      {"4 data bits", "data=4"},
      {"9 data bits, old form", "96,N,9,1"},
      {"3 stop bits", "stop=3"},
      {"1.501 stop bits", "stop=1.501"},
      {"1.5 stop bits trailing digits, old form", "96,N,5,1.51"},
      {"parity word", "parity=no"},
      {"unknown parity letter", "96,Q,8,1"},
      {"leading blank", " baud=9600"},
      {"blank after =", "baud= 9600"},
      {"comma in new form", "baud=9600,data=8"},
      {"forms mixed", "96,N,8,1 to=on"},
      {"missing field", "96,N,8"},
      {"unknown suffix", "96,N,8,1,z"},
      {"text after suffix", "96,N,8,1,x y"},
      {"port 0", "COM0:9600,N,8,1"},
      {"no port number", "COM:9600,N,8,1"},
      {"letter for port", "COMX:9600,N,8,1"},
      {"prefix without colon or blank", "COM1"},
      {"baud beyond 32 bits", "baud=4294967296"},
      {"signed baud", "baud=-9600"},
      {"unknown key", "speed=9600"},
      {"xon value", "xon=yes"},
      {"dtr toggle", "dtr=tg"},
      {"later error after good pairs", "baud=9600 data=8 stop=7"},
      {"null text", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Dcb got = Start();
    EXPECT_FALSE(lineio::modetext::Parse(row.text, got));
    EXPECT_TRUE(Same(got, Start())) << Show(got);
  }
}

}  // namespace
