// SPDX-License-Identifier: MIT
// Translation between the port settings (Dcb) and termios for the Linux
// stand-in. Pure: no system calls.
#ifndef LINEIO_TERMIOS_MAP_H
#define LINEIO_TERMIOS_MAP_H

#include <termios.h>

#include <cstdint>

#include "os.h"

namespace lineio::termiosmap {

enum class Refusal {
  kNone,
  kBaudZero,          // 0 would be B0, which hangs the line up
  kByteSize,          // only 5 to 8 data bits
  kParity,            // unknown parity code
  kStopBits,          // unknown code, 1.5 without 5 data bits, 2 with 5
  kSameXonXoff,       // XON and XOFF characters must differ
  kNotBinary,         // fBinary must be set
  kDtrHandshake,      // no DTR flow control in termios
  kDsrFlow,           // no DSR flow control or DSR sensitivity in termios
  kRtsFlow,           // RTS/CTS handshake only as a pair, no RTS toggle
  kErrorHandling,     // fErrorChar, fNull, fAbortOnError have no termios form
};

struct Plan {
  Refusal refusal = Refusal::kNone;
  termios tio{};                 // the settings to apply
  bool standardSpeed = true;     // false: apply BaudRate with BOTHER (termios2)
  std::uint32_t baud = 0;
};

// Builds the termios for `dcb` on top of the port's `current` settings: raw
// 8-bit transfers, CLOCAL|CREAD|HUPCL, no echo, no line discipline
// processing. A Dcb that termios cannot express is refused.
Plan FromDcb(const os::Dcb &dcb, const termios &current);

// The Dcb that describes a port's termios, as GetCommState reports a port
// right after it was opened: DTR and RTS control disabled.
os::Dcb ToDcb(const termios &tio, std::uint32_t baud);

// The Bnnn constant for a baud rate, or 0 (B0) when there is none.
speed_t SpeedConstant(std::uint32_t baud);
// The baud rate of a Bnnn constant, or 0 when it is not one.
std::uint32_t BaudOfSpeed(speed_t speed);

// Whether the settings read back after applying `wanted` show that the
// device took them. A pseudo-terminal (`isPty`) forces 8 data bits and no
// parity; that is accepted there.
bool Took(const termios &wanted, const termios &got, bool isPty);

}  // namespace lineio::termiosmap

#endif  // LINEIO_TERMIOS_MAP_H
