// SPDX-License-Identifier: MIT
#include "mode_text.h"

#include <cstdint>
#include <cstring>

namespace lineio::modetext {
namespace {

// Turns a mode text into serial line settings. Parse strips an optional device prefix, picks one
// of two grammars by whether a comma remains, and runs it on a copy of the settings, which is
// stored back only on success. The small parsers share one convention: each takes a cursor, writes
// its result through a reference and returns the position after what it consumed, or nullptr on a
// mismatch. A caller must therefore test the cursor before using it again, and must itself check
// what follows the value.
constexpr std::uint8_t kOneStopBit = 0;
constexpr std::uint8_t kOne5StopBits = 1;
constexpr std::uint8_t kTwoStopBits = 2;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lowered, so `word` must be given in lower case. A text shorter than `word`
// fails at its terminator, before anything beyond it is read.
bool StartsWithNoCase(const char *p, const char *word) {
  for (; *word != '\0'; ++p, ++word) {
    if (Lower(*p) != *word) return false;
  }
  return true;
}

const char *SkipSpaces(const char *p) {
  while (*p == ' ') ++p;
  return p;
}

void SetFlag(os::Dcb &dcb, std::uint32_t bit, bool on) {
  dcb.flags = on ? (dcb.flags | bit) : (dcb.flags & ~bit);
}

// `mode` must fit in two bits. The field is cleared first because OR alone would mix codes: enable
// (1) over handshake (2) would give 3, which is toggle.
void SetControl(os::Dcb &dcb, std::uint32_t shift, std::uint32_t mode) {
  dcb.flags = (dcb.flags & ~(std::uint32_t{3} << shift)) | (mode << shift);
}

// A decimal number that must start right here (no sign, no blank) and fit in
// 32 bits.
const char *ParseNumber(const char *p, std::uint32_t &value) {
  if (*p < '0' || *p > '9') return nullptr;
  std::uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and the
    // 64-bit value cannot wrap, however long the digit run.
    if (v > 0xFFFFFFFFu) return nullptr;
  }
  value = static_cast<std::uint32_t>(v);
  return p;
}

const char *ParseParity(const char *p, std::uint8_t &parity) {
  static constexpr char kLetters[] = "noems";  // NOPARITY 0 ... SPACEPARITY 4
  // strchr also finds the terminator of kLetters, so without the end-of-text test an absent letter
  // would be accepted as parity 5.
  const char *hit = (*p != '\0') ? std::strchr(kLetters, Lower(*p)) : nullptr;
  if (hit == nullptr) return nullptr;
  parity = static_cast<std::uint8_t>(hit - kLetters);
  return p + 1;
}

const char *ParseByteSize(const char *p, std::uint8_t &size) {
  std::uint32_t v = 0;
  p = ParseNumber(p, v);
  if (p == nullptr || v < 5 || v > 8) return nullptr;
  size = static_cast<std::uint8_t>(v);
  return p;
}

const char *ParseStopBits(const char *p, std::uint8_t &stop) {
  // Must come before the number: ParseNumber would stop at the point, accept 1 and leave ".5" for
  // the caller to reject.
  if (std::strncmp(p, "1.5", 3) == 0) {
    stop = kOne5StopBits;
    return p + 3;
  }
  std::uint32_t v = 0;
  p = ParseNumber(p, v);
  if (p == nullptr || (v != 1 && v != 2)) return nullptr;
  stop = v == 1 ? kOneStopBit : kTwoStopBits;
  return p;
}

// Matches a prefix only: "only" passes as "on" with the cursor left at "ly", which the check after
// each value in ParseNewForm then rejects.
const char *ParseOnOff(const char *p, bool &on) {
  if (StartsWithNoCase(p, "on")) {
    on = true;
    return p + 2;
  }
  if (StartsWithNoCase(p, "off")) {
    on = false;
    return p + 3;
  }
  return nullptr;
}

// dtr= takes on, off or hs; rts= also tg.
const char *ParseControl(const char *p, bool allowToggle, std::uint32_t &mode) {
  bool on = false;
  if (const char *q = ParseOnOff(p, on)) {
    mode = on ? os::kControlEnable : os::kControlDisable;
    return q;
  }
  if (StartsWithNoCase(p, "hs")) {
    mode = os::kControlHandshake;
    return p + 2;
  }
  if (allowToggle && StartsWithNoCase(p, "tg")) {
    mode = os::kRtsControlToggle;
    return p + 2;
  }
  return nullptr;
}

// The optional device prefix: "COMn" followed by ':' or blanks (blanks may
// also stand before the colon). Without the prefix the text must not begin
// with a blank.
const char *ParsePrefix(const char *p) {
  if (!StartsWithNoCase(p, "com")) return *p == ' ' ? nullptr : p;
  p += 3;
  // The first digit excludes COM0 and leading zeros; no upper limit is applied to the number here.
  if (*p < '1' || *p > '9') return nullptr;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p != ':' && *p != ' ') return nullptr;
  p = SkipSpaces(p);
  if (*p == ':') p = SkipSpaces(p + 1);
  return p;
}

// Skips blanks, then expects the separating comma.
const char *ExpectComma(const char *p) {
  p = SkipSpaces(p);
  if (*p != ',') return nullptr;
  return SkipSpaces(p + 1);
}

bool ParseOldForm(const char *p, os::Dcb &dcb) {
  p = ParseNumber(p, dcb.BaudRate);
  if (p == nullptr) return false;
  // Expands the short rates: 11 becomes 110, 96 becomes 9600, and 19 becomes 19200 rather than
  // 1900. Other values are kept as given.
  switch (dcb.BaudRate) {
    case 11: case 30: case 60: dcb.BaudRate *= 10; break;
    case 12: case 24: case 48: case 96: dcb.BaudRate *= 100; break;
    case 19: dcb.BaudRate = 19200; break;
    default: break;
  }
  if ((p = ExpectComma(p)) == nullptr || (p = ParseParity(p, dcb.Parity)) == nullptr) return false;
  if ((p = ExpectComma(p)) == nullptr || (p = ParseByteSize(p, dcb.ByteSize)) == nullptr) return false;
  if ((p = ExpectComma(p)) == nullptr || (p = ParseStopBits(p, dcb.StopBits)) == nullptr) return false;

  char suffix = 0;
  p = SkipSpaces(p);
  if (*p == ',') {
    p = SkipSpaces(p + 1);
    // The cursor advances only past a real character, so a trailing comma with nothing after it
    // leaves suffix at 0 and counts as no suffix.
    if (*p != '\0') suffix = Lower(*p++);
    p = SkipSpaces(p);
  }
  if (*p != '\0') return false;

  // The flow-control members are always written: no suffix, x or p.
  if (suffix != 0 && suffix != 'x' && suffix != 'p') return false;
  const bool xon = suffix == 'x';
  const bool hardware = suffix == 'p';
  SetFlag(dcb, os::kFInX, xon);
  SetFlag(dcb, os::kFOutX, xon);
  SetFlag(dcb, os::kFOutxCtsFlow, hardware);
  SetFlag(dcb, os::kFOutxDsrFlow, hardware);
  SetControl(dcb, os::kDtrControlShift, hardware ? os::kControlHandshake : os::kControlEnable);
  SetControl(dcb, os::kRtsControlShift, hardware ? os::kControlHandshake : os::kControlEnable);
  return true;
}

// Keys may come in any order, and a repeated key overrides the earlier one. Empty text is accepted
// and sets only StopBits.
bool ParseNewForm(const char *p, os::Dcb &dcb) {
  bool baudGiven = false;
  bool stopGiven = false;
  while (*p != '\0') {
    p = SkipSpaces(p);
    if (*p == '\0') break;
    bool on = false;
    std::uint32_t mode = 0;
    if (StartsWithNoCase(p, "baud=")) {
      // The short rates are not expanded in this form: "baud=96" means 96.
      baudGiven = true;
      p = ParseNumber(p + 5, dcb.BaudRate);
    } else if (StartsWithNoCase(p, "parity=")) {
      p = ParseParity(p + 7, dcb.Parity);
    } else if (StartsWithNoCase(p, "data=")) {
      p = ParseByteSize(p + 5, dcb.ByteSize);
    } else if (StartsWithNoCase(p, "stop=")) {
      stopGiven = true;
      p = ParseStopBits(p + 5, dcb.StopBits);
    } else if (StartsWithNoCase(p, "to=")) {
      // Only the variant that also builds timeouts uses it.
      p = ParseOnOff(p + 3, on);
    } else if (StartsWithNoCase(p, "xon=")) {
      if ((p = ParseOnOff(p + 4, on)) != nullptr) {
        SetFlag(dcb, os::kFOutX, on);
        SetFlag(dcb, os::kFInX, on);
      }
    } else if (StartsWithNoCase(p, "odsr=")) {
      if ((p = ParseOnOff(p + 5, on)) != nullptr) SetFlag(dcb, os::kFOutxDsrFlow, on);
    } else if (StartsWithNoCase(p, "octs=")) {
      if ((p = ParseOnOff(p + 5, on)) != nullptr) SetFlag(dcb, os::kFOutxCtsFlow, on);
    } else if (StartsWithNoCase(p, "idsr=")) {
      if ((p = ParseOnOff(p + 5, on)) != nullptr) SetFlag(dcb, os::kFDsrSensitivity, on);
    } else if (StartsWithNoCase(p, "dtr=")) {
      if ((p = ParseControl(p + 4, false, mode)) != nullptr) SetControl(dcb, os::kDtrControlShift, mode);
    } else if (StartsWithNoCase(p, "rts=")) {
      if ((p = ParseControl(p + 4, true, mode)) != nullptr) SetControl(dcb, os::kRtsControlShift, mode);
    } else {
      return false;
    }
    // A value must end at a blank or the end of the text, so "data=8x" fails although
    // ParseByteSize accepted the 8.
    if (p == nullptr || (*p != '\0' && *p != ' ')) return false;
  }
  // The default is two stop bits at 110 baud, otherwise one. A rate of 110 already in `dcb` does
  // not count; this text must have named it.
  if (!stopGiven) dcb.StopBits = (baudGiven && dcb.BaudRate == 110) ? kTwoStopBits : kOneStopBit;
  return true;
}

}  // namespace

bool Parse(const char *text, os::Dcb &dcb) {
  if (text == nullptr) return false;
  const char *p = ParsePrefix(text);
  if (p == nullptr) return false;
  // Work on a copy so that a text rejected half-way changes nothing.
  os::Dcb work = dcb;
  // The search starts after the prefix. "baud=9600,parity=n" therefore goes to the old form and
  // fails at its first letter.
  const bool ok = std::strchr(p, ',') != nullptr ? ParseOldForm(p, work) : ParseNewForm(p, work);
  if (ok) dcb = work;
  return ok;
}

}  // namespace lineio::modetext
