// SPDX-License-Identifier: MIT
// Intel HEX, the text form in which programs for small controllers are
// exchanged: one record per line, ':' followed by hexadecimal digits for the
// length, the 16-bit address, the record type, the data and a checksum that
// makes the sum of all the record's bytes 0 modulo 256. Written are only the
// two record types a program of at most 64 KiB needs, 00 (data) and 01 (end
// of file); read are also those that tools add without being asked: the
// address bases 02 (segment) and 04 (linear), and the start addresses 03 and
// 05, which say where a processor starts and mean nothing to the board. No
// file access and no catalogue here.
#ifndef OPGRID_EDITOR_INTEL_HEX_H
#define OPGRID_EDITOR_INTEL_HEX_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace opgrid::editor {

// The bytes that a data record holds at most when written.
inline constexpr int kHexRecordBytes = 16;
// What a gap between two records reads as: the value of an erased memory cell.
inline constexpr std::uint8_t kHexGapFill = 0xFF;

// `bytes` from address 0 as data records of kHexRecordBytes bytes (the last
// one shorter), then the end-of-file record ":00000001FF"; upper-case digits,
// every line ended by CR LF. An empty `bytes` gives the end-of-file record
// alone. Throws std::length_error for more than 65,536 bytes, which 16-bit
// addresses cannot hold.
std::string WriteIntelHex(std::span<const std::uint8_t> bytes);

enum class HexFault {
  None,
  NoColon,          // a line that does not begin with ':'
  NotHexDigit,      // a character after the ':' that is no hexadecimal digit
  OddDigitCount,    // the digits do not make whole bytes
  WrongLength,      // fewer than five bytes, a length byte that does not match the
                    // record, an end-of-file record with data, or an address or
                    // start record of another length than its type has
  Checksum,         // the record's bytes do not add up to 0 modulo 256
  RecordType,       // a type above 05; `value` is the type
  ConflictingByte,  // a data record gives `address` a second, different byte
  DataAfterEnd,     // a line with more than padding after the end-of-file record
  NoEndRecord,      // the text ends without an end-of-file record (line 0)
  TooLong,          // more than the allowed bytes from the lowest to the highest
                    // address (line 0), or data that an address base puts at
                    // 10000 or above (the line of that data record)
};

struct HexImage {
  HexFault fault = HexFault::None;
  int line = 0;     // the fault's line, counted from 1; 0 for a fault of the whole text
  int address = 0;  // ConflictingByte: the address given two bytes
  int value = 0;    // RecordType: the record type
  // Without a fault: the lowest address that a data record fills, and the
  // bytes from there up to the highest filled address, every address that
  // no record fills (a gap) read as kHexGapFill. Empty when no record holds data.
  int firstAddress = 0;
  std::vector<std::uint8_t> bytes;
};

// Reads an Intel HEX text: records in any order, repeated records that agree,
// hexadecimal digits of either case, lines ended by CR LF, LF or CR; empty
// lines (and blanks or tabs after a record) are skipped, as is a UTF-8 byte
// order mark at the start. A data record's address counts from the base that
// the last address record before it set (0 before any): a segment base (02)
// is the record's value times 16 and the 16-bit address wraps round to 0
// within the segment past FFFF, as it does with no base at all; a linear base
// (04) is the value times 65,536 and adds without wrapping. Only the
// addresses below 10000 can hold a program. Start records (03, 05) are
// checked and skipped. After the end-of-file record only padding may follow:
// line ends, blanks, tabs, NULs and SUB (1A) bytes. The first fault found, in
// line order, ends the reading; the whole-text faults come after every line
// was read. `maxBytes` bounds the span from the lowest to the highest filled
// address.
HexImage ReadIntelHex(std::string_view text, std::size_t maxBytes);

}  // namespace opgrid::editor

#endif  // OPGRID_EDITOR_INTEL_HEX_H
