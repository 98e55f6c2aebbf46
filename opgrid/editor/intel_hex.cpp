// SPDX-License-Identifier: MIT
#include "intel_hex.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "editor/program_listing.h"

namespace opgrid::editor {
namespace {

constexpr std::size_t kAddressSpace = 0x10000;
constexpr int kDataRecord = 0x00;
constexpr int kEndRecord = 0x01;
constexpr int kSegmentBaseRecord = 0x02;
constexpr int kSegmentStartRecord = 0x03;
constexpr int kLinearBaseRecord = 0x04;
constexpr int kLinearStartRecord = 0x05;
// Length, two address bytes, type and checksum.
constexpr std::size_t kRecordFrame = 5;

void AppendByte(std::string &text, unsigned value) {
  text += TwoHexDigits(value);
}

// Returns -1 for anything that is not a digit; the reader checks a whole line with this before it
// combines digits into bytes.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

HexImage Fault(HexFault fault, int line, int address = 0, int value = 0) {
  HexImage image;
  image.fault = fault;
  image.line = line;
  image.address = address;
  image.value = value;
  return image;
}

}  // namespace

std::string WriteIntelHex(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kAddressSpace) throw std::length_error("Intel HEX holds at most 65536 bytes");
  std::string text;
  const std::size_t records = (bytes.size() + kHexRecordBytes - 1) / kHexRecordBytes;
  // Each full record takes 45 characters: the colon, 2 * 21 digits and CR LF. The 13 are the end
  // record with its CR LF. For 17 bytes there are two records, so 103 characters are reserved,
  // slightly more than needed because the last record is short.
  text.reserve(records * (1 + 2 * (kRecordFrame + kHexRecordBytes) + 2) + 13);
  for (std::size_t start = 0; start < bytes.size(); start += kHexRecordBytes) {
    const std::size_t count = std::min<std::size_t>(kHexRecordBytes, bytes.size() - start);
    const unsigned address = static_cast<unsigned>(start);
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + kDataRecord;
    text.push_back(':');
    AppendByte(text, static_cast<unsigned>(count));
    AppendByte(text, address >> 8);
    AppendByte(text, address & 0xFF);
    AppendByte(text, kDataRecord);
    for (std::size_t i = start; i < start + count; ++i) {
      AppendByte(text, bytes[i]);
      sum += bytes[i];
    }
    // The checksum is the two's complement of the sum. A single byte 0x10 at address 0 gives 1 +
    // 0x10 = 0x11 and so 0xEF, written as ":0100000010EF". The outer mask turns 0x100 into 0 when
    // the sum is already a multiple of 256.
    AppendByte(text, (0x100 - (sum & 0xFF)) & 0xFF);
    text.append("\r\n");
  }
  text.append(":00000001FF\r\n");
  return text;
}

HexImage ReadIntelHex(std::string_view text, std::size_t maxBytes) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  // -1 for an address no record has filled, else its byte.
  std::vector<std::int16_t> cells;
  bool ended = false;
  // The address base of the last 02 or 04 record; data records count from it.
  std::uint64_t base = 0;
  bool linear = false;
  int lineNumber = 0;
  std::array<std::uint8_t, kRecordFrame + 255> record{};

  std::size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;

    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (ended) {
      // What tools pad a file with after its end: NULs, and the SUB byte
      // that ends a text file on old systems.
      if (line.find_first_not_of(std::string_view(" \t\0\x1A", 4)) == std::string_view::npos) continue;
      return Fault(HexFault::DataAfterEnd, lineNumber);
    }
    if (line.front() != ':') return Fault(HexFault::NoColon, lineNumber);

    const std::string_view digits = line.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return DigitValue(c) >= 0; }))
      return Fault(HexFault::NotHexDigit, lineNumber);
    if (digits.size() % 2 != 0) return Fault(HexFault::OddDigitCount, lineNumber);
    const std::size_t count = digits.size() / 2;
    if (count < kRecordFrame || count > record.size()) return Fault(HexFault::WrongLength, lineNumber);
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      record[i] = static_cast<std::uint8_t>(DigitValue(digits[2 * i]) * 16 + DigitValue(digits[2 * i + 1]));
      sum += record[i];
    }
    const std::size_t dataLength = record[0];
    if (dataLength + kRecordFrame != count) return Fault(HexFault::WrongLength, lineNumber);
    if ((sum & 0xFF) != 0) return Fault(HexFault::Checksum, lineNumber);

    const int type = record[3];
    switch (type) {
      case kDataRecord:
        break;
      case kEndRecord:
        if (dataLength != 0) return Fault(HexFault::WrongLength, lineNumber);
        ended = true;
        continue;
      case kSegmentBaseRecord:
      case kLinearBaseRecord:
        if (dataLength != 2) return Fault(HexFault::WrongLength, lineNumber);
        linear = type == kLinearBaseRecord;
        base = (std::uint64_t{record[4]} << 8 | record[5]) << (linear ? 16 : 4);
        continue;
      case kSegmentStartRecord:
      case kLinearStartRecord:
        if (dataLength != 4) return Fault(HexFault::WrongLength, lineNumber);
        continue;
      default:
        return Fault(HexFault::RecordType, lineNumber, 0, type);
    }

    if (dataLength != 0 && cells.empty()) cells.assign(kAddressSpace, -1);
    const std::uint64_t offset = std::uint64_t{record[1]} << 8 | record[2];
    for (std::size_t i = 0; i < dataLength; ++i) {
      const std::uint64_t address = linear ? base + offset + i : base + (offset + i) % kAddressSpace;
      if (address >= kAddressSpace) return Fault(HexFault::TooLong, lineNumber);
      const auto at = static_cast<std::size_t>(address);
      const std::uint8_t byte = record[4 + i];
      if (cells[at] >= 0 && cells[at] != byte)
        return Fault(HexFault::ConflictingByte, lineNumber, static_cast<int>(at));
      cells[at] = byte;
    }
  }
  if (!ended) return Fault(HexFault::NoEndRecord, 0);

  HexImage image;
  if (cells.empty()) return image;
  const auto filled = [](std::int16_t cell) { return cell >= 0; };
  const auto first = std::find_if(cells.begin(), cells.end(), filled);
  const auto last = std::find_if(cells.rbegin(), cells.rend(), filled).base();
  const std::size_t span = static_cast<std::size_t>(last - first);
  if (span > maxBytes) return Fault(HexFault::TooLong, 0);
  image.firstAddress = static_cast<int>(first - cells.begin());
  image.bytes.reserve(span);
  for (auto it = first; it != last; ++it)
    image.bytes.push_back(*it >= 0 ? static_cast<std::uint8_t>(*it) : kHexGapFill);
  return image;
}

}  // namespace opgrid::editor
