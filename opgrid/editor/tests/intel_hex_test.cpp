// SPDX-License-Identifier: MIT
#include "editor/intel_hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace opgrid::editor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 7FFF hex, the longest program the reader tests allow. AcceptedForms passes 65536 instead,
// because its wrapping record spans the whole 16-bit address range.
constexpr std::size_t kLimit = 32767;

// One data record at `address`, with its checksum, for texts the writer
// cannot make (it always starts at 0).
std::string DataRecord(int address, const Bytes &bytes) {
  // Each piece is formatted on its own, so the buffer needs room just for the longest one, the
  // eight header digits and the closing null. That holds while the count stays below 256 and the
  // address below 10000 hex.
  char text[16];
  std::string record = ":";
  // The checksum covers the length byte and both address bytes as well as the data. The record
  // type is 00 and adds nothing.
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
  std::snprintf(text, sizeof text, "%02X%04X00", static_cast<unsigned>(bytes.size()), address);
  record += text;
  for (std::uint8_t b : bytes) {
    std::snprintf(text, sizeof text, "%02X", b);
    record += text;
    sum += b;
  }
  // The checksum brings the sum of the record's bytes to 0 modulo 256. For one byte 11 at 1000 the
  // sum is 01 + 10 + 00 + 11 = 22, which gives DE. The outer mask is for a sum whose low byte is
  // 00: 100 would otherwise print as three digits.
  std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return record + text;
}

// Bytes that count up from `first`, so that a swapped, lost or doubled byte shows in a comparison.
// The cast would wrap after FF; the longest use, 200 bytes from 0, ends at C7.
Bytes Sequence(std::size_t count, std::uint8_t first = 0x20) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// The record from the format's description: 16 bytes at address 0100, and the
// record that follows it there.
constexpr const char *kPublishedRecord = ":10010000214601360121470136007EFE09D2190140";
// Its address 0110 is the first one after the sixteen bytes at 0100, so the two records together
// leave no gap.
constexpr const char *kPublishedNextRecord = ":100110002146017E17C20001FF5F16002148011928";
const Bytes kPublishedData{0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01,
                           0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01};
const Bytes kPublishedNextData{0x21, 0x46, 0x01, 0x7E, 0x17, 0xC2, 0x00, 0x01,
                               0xFF, 0x5F, 0x16, 0x00, 0x21, 0x48, 0x01, 0x19};

// The expected texts are written out by hand and not built with DataRecord, so a mistake shared by
// the helper and the writer cannot hide. The FF pair is the case where the sum, 02 + FF + FF =
// 200, has a zero low byte and the checksum must come out as 00.
TEST(IntelHexWriter, RecordsOfSixteenBytesFromAddressZeroThenTheEndRecord) {
  struct Row {
    const char *name;
    Bytes bytes;
    std::string text;
  };
  const Row rows[] = {
      {"empty program", {}, ":00000001FF\r\n"},
      {"one byte", {0x11}, ":0100000011EE\r\n:00000001FF\r\n"},
      {"FF pair", {0xFF, 0xFF}, ":02000000FFFF00\r\n:00000001FF\r\n"},
      // The published record's data, written at address 0 instead of 0100:
      // the checksum grows by the one address byte less.
      {"published data at address 0", kPublishedData, ":10000000214601360121470136007EFE09D2190141\r\n:00000001FF\r\n"},
      {"seventeen bytes make a second record at 0010", Sequence(17),
       ":10000000202122232425262728292A2B2C2D2E2F78\r\n:0100100030BF\r\n:00000001FF\r\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WriteIntelHex(row.bytes), row.text);
  }
}

TEST(IntelHexWriter, AddressesOfALongProgram) {
  // 32767 is 2047 * 16 + 15. A full record takes 45 characters: 11 for the colon, header and
  // checksum, 32 data digits and CR LF. The short one has 30 data digits, and the end record is 13
  // characters long.
  const std::string text = WriteIntelHex(Bytes(32767, 0x11));
  // 2048 records, the last one of 15 bytes at 7FF0, and the end record.
  EXPECT_EQ(text.size(), 2047 * 45 + (11 + 30 + 2) + 13);
  // 7FE0 is where the last full record starts, so the high address byte must have counted up
  // correctly through the whole program.
  EXPECT_NE(text.find("\r\n:107FE000"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n:0F7FF00011111111111111111111111111111183\r\n:00000001FF\r\n"));
  // The last of 65537 bytes would need address 10000, which four hex digits cannot hold. The
  // writer has to throw here and not wrap to 0000.
  EXPECT_THROW(WriteIntelHex(Bytes(65537)), std::length_error);
}

TEST(IntelHexReader, PublishedRecords) {
  // The reader reports where the data began and leaves the 0100 addresses before it out of
  // `bytes`.
  const HexImage one = ReadIntelHex(std::string(kPublishedRecord) + "\r\n:00000001FF\r\n", kLimit);
  ASSERT_EQ(one.fault, HexFault::None);
  EXPECT_EQ(one.firstAddress, 0x100);
  EXPECT_EQ(one.bytes, kPublishedData);

  // Both records, in the opposite order, with LF line ends only.
  const HexImage two =
      ReadIntelHex(std::string(kPublishedNextRecord) + "\n" + kPublishedRecord + "\n:00000001FF\n", kLimit);
  ASSERT_EQ(two.fault, HexFault::None);
  EXPECT_EQ(two.firstAddress, 0x100);
  // The bytes must come back in address order, although the text names the record at 0110 first.
  Bytes both = kPublishedData;
  both.insert(both.end(), kPublishedNextData.begin(), kPublishedNextData.end());
  EXPECT_EQ(two.bytes, both);
}

TEST(IntelHexReader, RoundTrip) {
  // FF is also what a gap reads as, so the rows with nothing but FF check that real FF bytes are
  // kept and not trimmed as if they were unused addresses.
  const Bytes rows[] = {{}, {0xFF}, {0xFF, 0xFF}, Sequence(16), Sequence(17), Sequence(200, 0), Bytes(32767, 0xE0)};
  for (const Bytes &bytes : rows) {
    SCOPED_TRACE(bytes.size());
    const HexImage image = ReadIntelHex(WriteIntelHex(bytes), kLimit);
    ASSERT_EQ(image.fault, HexFault::None);
    EXPECT_EQ(image.firstAddress, 0);
    EXPECT_EQ(image.bytes, bytes);
  }
}

TEST(IntelHexReader, AcceptedForms) {
  struct Row {
    const char *name;
    std::string text;
    int firstAddress;
    Bytes bytes;
  };
  const Row rows[] = {
      {"only the end record", ":00000001FF", 0, {}},
      {"lower-case digits", ":0100000011ee\r\n:00000001ff\r\n", 0, {0x11}},
      {"CR line ends", ":0100000011EE\r:00000001FF\r", 0, {0x11}},
      {"empty lines, blanks after records, byte order mark",
       "\xEF\xBB\xBF\r\n:0100000011EE \t\r\n\r\n:00000001FF\r\n\r\n  \r\n", 0, {0x11}},
      {"a gap reads as FF", ":0100000011EE\r\n:0100030012EA\r\n:00000001FF\r\n", 0, {0x11, 0xFF, 0xFF, 0x12}},
      {"the program starts at the lowest address", ":0100050011E9\r\n:0100040012E9\r\n:00000001FF\r\n", 4,
       {0x12, 0x11}},
      {"a record repeated with the same bytes", ":020000001112DB\r\n:0100010012EC\r\n:00000001FF\r\n", 0,
       {0x11, 0x12}},
      {"a data record without data", ":00001000F0\r\n:0100000011EE\r\n:00000001FF\r\n", 0, {0x11}},
      {"an end record with an address", ":0100000011EE\r\n:00010001FE\r\n", 0, {0x11}},
      {"a record that runs past FFFF wraps to 0", ":02FFFF001112DD\r\n:00000001FF\r\n", 0, [] {
         Bytes b(65536, 0xFF);
         b[0] = 0x12;
         b[65535] = 0x11;
         return b;
       }()},
      {"a linear base of 0, as srec_cat writes first", ":020000040000FA\r\n:0100000011EE\r\n:00000001FF\r\n", 0,
       {0x11}},
      {"a segment base of 0", ":020000020000FC\r\n:0100000011EE\r\n:00000001FF\r\n", 0, {0x11}},
      {"a segment base counts 16 bytes a unit, from its record on",
       ":0100000011EE\r\n:020000020010EC\r\n:0100000012ED\r\n:00000001FF\r\n", 0, [] {
         Bytes b(0x101, 0xFF);
         b[0] = 0x11;
         b[0x100] = 0x12;
         return b;
       }()},
      {"start segment and start linear address",
       ":0400000300000020D9\r\n:0100000011EE\r\n:0400000500000020D7\r\n:00000001FF\r\n", 0, {0x11}},
      {"NULs, blank lines and SUB after the end record",
       ":0100000011EE\r\n:00000001FF\r\n" + std::string("\0\0\0\r\n\r\n\x1A", 8), 0, {0x11}},
      {"a SUB on the line after the end record, without a line end", ":0100000011EE\n:00000001FF\n\x1A", 0, {0x11}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const HexImage image = ReadIntelHex(row.text, 65536);
    ASSERT_EQ(image.fault, HexFault::None) << static_cast<int>(image.fault) << " line " << image.line;
    EXPECT_EQ(image.firstAddress, row.firstAddress);
    EXPECT_EQ(image.bytes, row.bytes);
  }
}

TEST(IntelHexReader, Faults) {
  struct Row {
    const char *name;
    std::string text;
    HexFault fault;
    int line;
    int address = 0;
    int value = 0;
  };
  const std::string end = ":00000001FF\r\n";
  const Row rows[] = {
      {"empty text", "", HexFault::NoEndRecord, 0},
      {"no end record", ":0100000011EE\r\n", HexFault::NoEndRecord, 0},
      {"text that is no record", "hello\r\n" + end, HexFault::NoColon, 1},
      {"blank before the colon", ":0100000011EE\r\n :00000001FF\r\n", HexFault::NoColon, 2},
      {"letter that is no digit", ":01000000G1EE\r\n" + end, HexFault::NotHexDigit, 1},
      {"inner blank", ":01000000 11EE\r\n" + end, HexFault::NotHexDigit, 1},
      {"odd digit count", ":0100000011E\r\n" + end, HexFault::OddDigitCount, 1},
      {"colon alone", "\r\n:\r\n" + end, HexFault::WrongLength, 2},
      {"too few bytes", ":00000001\r\n" + end, HexFault::WrongLength, 1},
      {"length byte too large", ":0200000011ED\r\n" + end, HexFault::WrongLength, 1},
      {"length byte too small", ":000000001100\r\n" + end, HexFault::WrongLength, 1},
      {"end record with data", ":01000001FFFF\r\n", HexFault::WrongLength, 1},
      {"checksum", ":0100000011EE\r\n:0100010012ED\r\n" + end, HexFault::Checksum, 2},
      {"checksum of the end record", ":00000001FE\r\n", HexFault::Checksum, 1},
      {"record type 06", ":00000006FA\r\n" + end, HexFault::RecordType, 1, 0, 6},
      {"address base of one byte", ":0100000400FB\r\n" + end, HexFault::WrongLength, 1},
      {"start address of two bytes", ":020000050000F9\r\n" + end, HexFault::WrongLength, 1},
      {"linear base past the 16-bit addresses", ":020000040001F9\r\n:0100000011EE\r\n" + end, HexFault::TooLong, 2},
      {"segment base past the 16-bit addresses", ":020000021000EC\r\n:0100000011EE\r\n" + end, HexFault::TooLong,
       2},
      {"a linear base does not wrap past FFFF", ":020000040000FA\r\n:02FFFF001112DD\r\n" + end, HexFault::TooLong, 2},
      {"SUB before the end record", "\x1A\r\n" + end, HexFault::NoColon, 1},
      {"a record after the padding", end + "\x1A\r\n:0100000011EE\r\n", HexFault::DataAfterEnd, 3},
      {"text after the end record", end + std::string("\0x", 2), HexFault::DataAfterEnd, 2},
      {"one address, two bytes", ":020000001112DB\r\n:0100010013EB\r\n" + end, HexFault::ConflictingByte, 2, 1},
      {"record after the end", end + ":0100000011EE\r\n", HexFault::DataAfterEnd, 2},
      {"second end record", end + "\r\n" + end, HexFault::DataAfterEnd, 3},
      {"more than the limit", ":0100000011EE\r\n:01800000116E\r\n" + end, HexFault::TooLong, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const HexImage image = ReadIntelHex(row.text, kLimit);
    EXPECT_EQ(image.fault, row.fault);
    EXPECT_EQ(image.line, row.line);
    EXPECT_EQ(image.address, row.address);
    EXPECT_EQ(image.value, row.value);
    EXPECT_TRUE(image.bytes.empty());
  }
}

TEST(IntelHexReader, LimitCountsFromTheLowestToTheHighestAddress) {
  // 32,767 addresses from 1000 are within the limit, one more is not.
  const std::string last32767 = DataRecord(0x1000 + 32766, {0x11});
  // From 1000 to 8FFF are 8000 hex, that is 32768, addresses. Each text holds just two data bytes,
  // so it is the span with its gap that is measured and not the number of bytes given.
  const std::string last32768 = DataRecord(0x1000 + 32767, {0x11});
  const std::string first = DataRecord(0x1000, {0x11});
  const HexImage within = ReadIntelHex(first + last32767 + ":00000001FF\r\n", kLimit);
  ASSERT_EQ(within.fault, HexFault::None);
  EXPECT_EQ(within.firstAddress, 0x1000);
  EXPECT_EQ(within.bytes.size(), 32767u);
  EXPECT_EQ(within.bytes[1], kHexGapFill);
  EXPECT_EQ(ReadIntelHex(first + last32768 + ":00000001FF\r\n", kLimit).fault, HexFault::TooLong);
}

}  // namespace
}  // namespace opgrid::editor
