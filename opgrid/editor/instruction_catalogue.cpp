// SPDX-License-Identifier: MIT
#include "instruction_catalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace opgrid::editor {
namespace {

// Columns 1 to 0xE, rows in data-nibble order. Every text is used verbatim,
// blanks included: the code texts end in one to three blanks depending on the
// entry, 0xDA carries an extra ": ", several captions and mnemonics begin or
// end with a blank, and "Psge 7" is spelt that way on purpose.
constexpr std::array<CatalogueEntry, kCatalogueSize> kEntries{{
    {0x1, 0x0, 0x10, "= 0", ": 10   ", "Port=0", true, true},
    {0x1, 0x1, 0x11, "= 1", ": 11  ", "Port=1", true, false},
    {0x1, 0x2, 0x12, "= 2", ": 12  ", "Port=2", true, false},
    {0x1, 0x3, 0x13, "= 3", ": 13 ", "Port=3", true, false},
    {0x1, 0x4, 0x14, "= 4", ": 14  ", "Port=4", true, false},
    {0x1, 0x5, 0x15, "= 5", ": 15  ", "Port=5", true, false},
    {0x1, 0x6, 0x16, "= 6", ": 16  ", "Port=6", true, false},
    {0x1, 0x7, 0x17, "= 7", ": 17  ", "Port=7", true, false},
    {0x1, 0x8, 0x18, "= 8", ": 18  ", "Port=8", true, false},
    {0x1, 0x9, 0x19, "= 9", ": 19  ", "Port=9", true, false},
    {0x1, 0xA, 0x1A, "= 10", ": 1A   ", "Port=10", true, false},
    {0x1, 0xB, 0x1B, "= 11", ": 1B   ", "Port=11", true, false},
    {0x1, 0xC, 0x1C, "= 12", ": 1C   ", "Port=12", true, false},
    {0x1, 0xD, 0x1D, "= 13", ": 1D   ", "Port=13", true, false},
    {0x1, 0xE, 0x1E, "= 14", ": 1E   ", "Port=14", true, false},
    {0x1, 0xF, 0x1F, "= 15", ": 1F   ", "Port=15", true, false},
    {0x2, 0x0, 0x20, "1 ms", ": 20 ", "Wait 1 ms", true, false},
    {0x2, 0x1, 0x21, "2 ms", ": 21 ", "Wait 2 ms", true, false},
    {0x2, 0x2, 0x22, "5 ms", ": 22 ", "Wait 5 ms", true, false},
    {0x2, 0x3, 0x23, "10 ms", ": 23 ", "Wait 10 ms", true, false},
    {0x2, 0x4, 0x24, "20 ms", ": 24 ", "Wait 20 ms", true, false},
    {0x2, 0x5, 0x25, "50 ms", ": 25 ", "Wait 50 ms", true, false},
    {0x2, 0x6, 0x26, "100 ms", ": 26 ", "Wait 100 ms", true, false},
    {0x2, 0x7, 0x27, "200 ms", ": 27 ", "Wait 200 ms", true, false},
    {0x2, 0x8, 0x28, "500 ms", ": 28 ", "Wait 500 ms", true, false},
    {0x2, 0x9, 0x29, " 1 s", ": 29 ", "Wait 1 s", true, false},
    {0x2, 0xA, 0x2A, " 2 s", ": 2A ", "Wait 2 s", true, false},
    {0x2, 0xB, 0x2B, " 5 s", ": 2B ", "Wait 5 s", true, false},
    {0x2, 0xC, 0x2C, " 10 s", ": 2C ", "Wait 10 s", true, false},
    {0x2, 0xD, 0x2D, " 20 s", ": 2D ", "Wait 20 s", true, false},
    {0x2, 0xE, 0x2E, " 30 s", ": 2E ", "Wait 30 s", true, false},
    {0x2, 0xF, 0x2F, " 60 s", ": 2F ", "Wait 60 s", true, false},
    {0x3, 0x0, 0x30, "- 0", ": 30 ", "Jmp -0", true, false},
    {0x3, 0x1, 0x31, "- 1", ": 31 ", "Jmp -1", true, false},
    {0x3, 0x2, 0x32, "- 2", ": 32 ", "Jmp -2", true, false},
    {0x3, 0x3, 0x33, "- 3", ": 33 ", "Jmp -3", true, false},
    {0x3, 0x4, 0x34, "- 4", ": 34 ", "Jmp -4", true, false},
    {0x3, 0x5, 0x35, "- 5", ": 35 ", "Jmp -5", true, false},
    {0x3, 0x6, 0x36, "- 6", ": 36 ", "Jmp -6", true, false},
    {0x3, 0x7, 0x37, "- 7", ": 37  ", "Jmp -7", true, false},
    {0x3, 0x8, 0x38, "- 8", ": 38  ", "Jmp -8", true, false},
    {0x3, 0x9, 0x39, "- 9", ": 39  ", "Jmp -9", true, false},
    {0x3, 0xA, 0x3A, "- 10", ": 3A  ", "Jmp -10", true, false},
    {0x3, 0xB, 0x3B, "- 11", ": 3B  ", "Jmp -11", true, false},
    {0x3, 0xC, 0x3C, "-12", ": 3C  ", "Jmp -12", true, false},
    {0x3, 0xD, 0x3D, "- 13", ": 3D  ", "Jmp -13", true, false},
    {0x3, 0xE, 0x3E, "- 14", ": 3E  ", "Jmp -14", true, false},
    {0x3, 0xF, 0x3F, "- 15", ": 3F  ", "Jmp -15", true, false},
    {0x4, 0x0, 0x40, "0", ": 40  ", "A=0", true, false},
    {0x4, 0x1, 0x41, " 1", ": 41  ", "A=1", true, false},
    {0x4, 0x2, 0x42, "2", ": 42  ", "A=2", true, false},
    {0x4, 0x3, 0x43, "3", ": 43  ", "A=3", true, false},
    {0x4, 0x4, 0x44, "4", ": 44  ", "A=4", true, false},
    {0x4, 0x5, 0x45, "5", ": 45  ", "A=5", true, false},
    {0x4, 0x6, 0x46, "6", ": 46  ", "A=6", true, false},
    {0x4, 0x7, 0x47, "7", ": 47  ", "A=7", true, false},
    {0x4, 0x8, 0x48, "8", ": 48  ", "A=8", true, false},
    {0x4, 0x9, 0x49, "9", ": 49  ", "A=9", true, false},
    {0x4, 0xA, 0x4A, "10", ": 4A  ", "A=10", true, false},
    {0x4, 0xB, 0x4B, "11", ": 4B  ", "A=11", true, false},
    {0x4, 0xC, 0x4C, "12", ": 4C  ", "A=12", true, false},
    {0x4, 0xD, 0x4D, "13", ": 4D  ", "A=13", true, false},
    {0x4, 0xE, 0x4E, "14", ": 4E  ", "A=14", true, false},
    {0x4, 0xF, 0x4F, "15", ": 4F  ", "A=15", true, false},
    {0x5, 0x1, 0x51, "B", ": 51  ", "B = A", true, false},
    {0x5, 0x2, 0x52, "C", ": 52  ", "C = A", true, false},
    {0x5, 0x3, 0x53, "D", ": 53  ", "D = A", true, false},
    {0x5, 0x4, 0x54, "Dout", ": 54  ", "Port = A", true, false},
    {0x5, 0x5, 0x55, "Dout.0", ": 55  ", "Port.0 = A.0", true, false},
    {0x5, 0x6, 0x56, "Dout.1", ": 56  ", "Port.1 = A.1", true, false},
    {0x5, 0x7, 0x57, "Dout.2", ": 57  ", "Port.2 = A.2", true, false},
    {0x5, 0x8, 0x58, "Dout.3", ": 58  ", "Port.3 = A.3", true, false},
    {0x5, 0x9, 0x59, "PWM", ": 59  ", "PWM = A", true, false},
    {0x5, 0xA, 0x5A, "PWM2", ": 5A  ", "PWM2 = A", false, false},
    {0x6, 0x1, 0x61, "= B", ": 61   ", "A=B", true, false},
    {0x6, 0x2, 0x62, "= C", ": 62   ", "A=C", true, false},
    {0x6, 0x3, 0x63, "= D", ": 63   ", "A=D", true, false},
    {0x6, 0x4, 0x64, "= Din", ": 64   ", "A=Din", true, false},
    {0x6, 0x5, 0x65, "=Din.0", ": 65   ", "A=Din.0", true, false},
    {0x6, 0x6, 0x66, "= Din.1", ": 66   ", "A=Din.1", true, false},
    {0x6, 0x7, 0x67, "=Din.2", ": 67   ", "A=Din.2", true, false},
    {0x6, 0x8, 0x68, "=Din.3", ": 68   ", "A=Din.3", true, false},
    {0x6, 0x9, 0x69, "=AD1", ": 69  ", "A=AD1", true, false},
    {0x6, 0xA, 0x6A, "=AD2", ": 6A   ", "A=AD2", true, false},
    {0x7, 0x1, 0x71, "A + 1", ": 71  ", "A=A+1", true, false},
    {0x7, 0x2, 0x72, "A - 1", ": 72  ", "A=A-1", true, false},
    {0x7, 0x3, 0x73, "A + B", ": 73  ", "A+B", true, false},
    {0x7, 0x4, 0x74, "A - B", ": 74  ", "A-B", true, false},
    {0x7, 0x5, 0x75, "A * B", ": 75  ", "A*B", true, false},
    {0x7, 0x6, 0x76, "A / B", ": 76  ", "A/B", true, false},
    {0x7, 0x7, 0x77, "And B", ": 77  ", " And B", true, false},
    {0x7, 0x8, 0x78, "Or B", ": 78  ", " Or B", true, false},
    {0x7, 0x9, 0x79, "Xor B", ": 79  ", " Xor B", true, false},
    {0x7, 0xA, 0x7A, "Not A", ": 7A  ", "Not A", true, false},
    {0x8, 0x0, 0x80, "0", ": 80  ", "Page 0", true, false},
    {0x8, 0x1, 0x81, "1", ": 81  ", "Page 1", true, false},
    {0x8, 0x2, 0x82, "2", ": 82  ", "Page 2", true, false},
    {0x8, 0x3, 0x83, "3", ": 83   ", "Page 3", true, false},
    {0x8, 0x4, 0x84, "4", ": 84   ", "Page 4", true, false},
    {0x8, 0x5, 0x85, "5", ": 85   ", "Page 5", true, false},
    {0x8, 0x6, 0x86, "6", ": 86   ", "Page 6", true, false},
    {0x8, 0x7, 0x87, "7", ": 87   ", "Psge 7", true, false},
    {0x9, 0x0, 0x90, "0", ": 90  ", "JMP 0", true, false},
    {0x9, 0x1, 0x91, "1", ": 91  ", "JMP 1", true, false},
    {0x9, 0x2, 0x92, "2", ": 92  ", "JMP 2", true, false},
    {0x9, 0x3, 0x93, "3", ": 93   ", "JMP 3", true, false},
    {0x9, 0x4, 0x94, "4", ": 94   ", "JMP 4", true, false},
    {0x9, 0x5, 0x95, "5", ": 95   ", "JMP 5", true, false},
    {0x9, 0x6, 0x96, "6", ": 96   ", "JMP 6", true, false},
    {0x9, 0x7, 0x97, "7", ": 97   ", "JMP 7", true, false},
    {0x9, 0x8, 0x98, "8", ": 98   ", "JMP 8", true, false},
    {0x9, 0x9, 0x99, "9", ": 99   ", "JMP 9", true, false},
    {0x9, 0xA, 0x9A, "A", ": 9A   ", "JMP A", true, false},
    {0x9, 0xB, 0x9B, "B", ": 9B   ", "JMP B", true, false},
    {0x9, 0xC, 0x9C, "C", ": 9C   ", "JMP C", true, false},
    {0x9, 0xD, 0x9D, "D", ": 9D   ", "JMP D", true, false},
    {0x9, 0xE, 0x9E, "E", ": 9E   ", "JMP E", true, false},
    {0x9, 0xF, 0x9F, "F", ": 9F   ", "JMP F", true, false},
    {0xA, 0x0, 0xA0, "0", ": A0  ", "C mal 0", true, false},
    {0xA, 0x1, 0xA1, "1", ": A1  ", "C mal 01", true, false},
    {0xA, 0x2, 0xA2, "2", ": A2  ", "C mal 02", true, false},
    {0xA, 0x3, 0xA3, "3", ": A3   ", "C mal 03", true, false},
    {0xA, 0x4, 0xA4, "4", ": A4   ", "C mal 04", true, false},
    {0xA, 0x5, 0xA5, "5", ": A5   ", "C mal 05", true, false},
    {0xA, 0x6, 0xA6, "6", ": A6   ", "C mal 06", true, false},
    {0xA, 0x7, 0xA7, "7", ": A7   ", "C mal 07", true, false},
    {0xA, 0x8, 0xA8, "8", ": A8   ", "C mal 08", true, false},
    {0xA, 0x9, 0xA9, "9", ": A9   ", "C mal 09", true, false},
    {0xA, 0xA, 0xAA, "A", ": AA   ", "C mal 0A", true, false},
    {0xA, 0xB, 0xAB, "B", ": AB   ", "C mal 0B", true, false},
    {0xA, 0xC, 0xAC, "C", ": AC   ", "C mal 0C", true, false},
    {0xA, 0xD, 0xAD, "D", ": AD   ", "C mal 0D", true, false},
    {0xA, 0xE, 0xAE, "E", ": AE   ", "C mal 0E", true, false},
    {0xA, 0xF, 0xAF, "F", ": AF   ", "C mal 0F", true, false},
    {0xB, 0x0, 0xB0, "0", ": B0  ", "D mal 0 ", true, false},
    {0xB, 0x1, 0xB1, "1", ": B1  ", "D mal 01 ", true, false},
    {0xB, 0x2, 0xB2, "2", ": B2  ", "D mal 02 ", true, false},
    {0xB, 0x3, 0xB3, "3", ": B3   ", "D mal 03 ", true, false},
    {0xB, 0x4, 0xB4, "4", ": B4   ", "D mal 04 ", true, false},
    {0xB, 0x5, 0xB5, "5", ": B5   ", "D mal 05 ", true, false},
    {0xB, 0x6, 0xB6, "6", ": B6   ", "D mal 06 ", true, false},
    {0xB, 0x7, 0xB7, "7", ": B7   ", "D mal 07 ", true, false},
    {0xB, 0x8, 0xB8, "8", ": B8   ", "D mal 08 ", true, false},
    {0xB, 0x9, 0xB9, "9", ": B9   ", "D mal 09 ", true, false},
    {0xB, 0xA, 0xBA, "A", ": BA   ", "D mal 0A ", true, false},
    {0xB, 0xB, 0xBB, "B", ": BB   ", "D mal 0B ", true, false},
    {0xB, 0xC, 0xBC, "C", ": BC   ", "D mal 0C ", true, false},
    {0xB, 0xD, 0xBD, "D", ": BD   ", "D mal 0D ", true, false},
    {0xB, 0xE, 0xBE, "E", ": BE   ", "D mal 0E ", true, false},
    {0xB, 0xF, 0xBF, "F", ": BF   ", "D mal 0F ", true, false},
    {0xC, 0x1, 0xC1, "A>B", ": C1  ", "Sk if A>B", true, false},
    {0xC, 0x2, 0xC2, "A<B", ": C2  ", "Sk if A<B", true, false},
    {0xC, 0x3, 0xC3, "A=B", ": C3  ", "Sk if A=B", true, false},
    {0xC, 0x4, 0xC4, "Din0=1", ": C4  ", "Sk if Din0=1", true, false},
    {0xC, 0x5, 0xC5, "Din1=1", ": C5  ", "Sk if Din1=1", true, false},
    {0xC, 0x6, 0xC6, "Din2=1", ": C6  ", "Sk if Din2=1", true, false},
    {0xC, 0x7, 0xC7, "Din3=1", ": C7  ", "Sk if Din3=1", true, false},
    {0xC, 0x8, 0xC8, "Din0=0", ": C8  ", "Sk if Din0=0", true, false},
    {0xC, 0x9, 0xC9, "Din1=0", ": C9  ", "Sk if Din1=0", true, false},
    {0xC, 0xA, 0xCA, "Din2=0", ": CA  ", "Sk if Din2=0", true, false},
    {0xC, 0xB, 0xCB, "Din3=0", ": CB  ", "Sk if Din3=0", true, false},
    {0xC, 0xC, 0xCC, "S1=0", ": CC  ", "Sk if S1=0", true, false},
    {0xC, 0xD, 0xCD, "S2=0", ": CD  ", "Sk if S2=0", true, false},
    {0xC, 0xE, 0xCE, "S1=1", ": CE  ", "Sk if S1=1", true, false},
    {0xC, 0xF, 0xCF, "S2=1", ": CF  ", "Sk if S2=1", true, false},
    {0xD, 0x0, 0xD0, "0", ": D0   ", "Call 0", true, false},
    {0xD, 0x1, 0xD1, "1", ": D1  ", "Call 01", true, false},
    {0xD, 0x2, 0xD2, "2", ": D2  ", "Call 02", true, false},
    {0xD, 0x3, 0xD3, "3", ": D3  ", "Call 03", true, false},
    {0xD, 0x4, 0xD4, "4", ": D4  ", "Call 04", true, false},
    {0xD, 0x5, 0xD5, "5", ": D5  ", "Call 05", true, false},
    {0xD, 0x6, 0xD6, "6", ": D6  ", "Call 06", true, false},
    {0xD, 0x7, 0xD7, "7", ": D7  ", "Call 07", true, false},
    {0xD, 0x8, 0xD8, "8", ": D8  ", "Call 08", true, false},
    {0xD, 0x9, 0xD9, "9", ": D9  ", "Call 09", true, false},
    {0xD, 0xA, 0xDA, "A", ": DA  : ", "Call 0A", true, false},
    {0xD, 0xB, 0xDB, "B", ": DB  ", "Call 0B", true, false},
    {0xD, 0xC, 0xDC, "C", ": DC  ", "Call 0C", true, false},
    {0xD, 0xD, 0xDD, "D", ": DD  ", "Call 0D", true, false},
    {0xD, 0xE, 0xDE, "E", ": DE  ", "Call 0E", true, false},
    {0xD, 0xF, 0xDF, "F", ": DF  ", "Call 0F", true, false},
    {0xE, 0x0, 0xE0, "0", ": E0   ", "Ret 0", true, false},
}};

// Index into kEntries for every byte value, -1 where the grid has no button.
constexpr std::array<std::int16_t, 256> MakeIndexByValue() {
  // The element type has to hold both -1 and the highest position, 181 for the last of the 182
  // entries. A signed 8-bit type would stop at 127, hence 16 bits.
  std::array<std::int16_t, 256> index{};
  // The braces above set every slot to 0, but 0 is a real position, that of the entry for 0x10.
  // Without this fill, each byte without an instruction would be looked up as "Port=0".
  for (auto &slot : index) slot = -1;
  // The position comes from where the entry stands in the table, so inserting or moving a row
  // needs no change here. For example 0x51 follows the 64 entries of columns 1 to 4 and gets
  // position 64, while 0x50 has no entry and stays at -1. Should two entries share a value, the
  // later one would overwrite the earlier; EntriesAreConsistent rules that out.
  for (std::size_t i = 0; i < kEntries.size(); ++i) index[kEntries[i].value] = static_cast<std::int16_t>(i);
  return index;
}
// Computed at compile time, so there is no start-up order to respect and a lookup costs one array
// access instead of a search through the entries. It has a slot for each of the 256 byte values;
// 74 of them hold -1.
constexpr std::array<std::int16_t, 256> kIndexByValue = MakeIndexByValue();

// Checks at compile time what the index and the lookup by cell rely on: nibbles in range, a value
// that matches them, and no cell used twice. It does not look at the order of the rows or at the
// texts, so a new row has to be put in its place by command nibble and then data nibble by hand.
constexpr bool EntriesAreConsistent() {
  // Marks the byte values met so far. One flag per possible value of an 8-bit field means that
  // indexing with an entry's value cannot leave the array.
  std::array<bool, 256> seen{};
  for (const CatalogueEntry &e : kEntries) {
    // This test also catches a table with too few rows. The array has a fixed size, so rows left
    // out at the end are filled with zeros, and their command nibble 0 fails here. Rows beyond
    // that size are refused by the compiler itself. The data nibble needs no lower bound because
    // it is unsigned.
    if (e.commandNibble < 1 || e.commandNibble > 0xE || e.dataNibble > 0xF) return false;
    // The value must be the two nibbles put together: for command 5 and data 0xA, 16 * 5 + 10 =
    // 90, which is 0x5A. A row with the digits swapped, 0xA5 = 165, is refused. Since the value is
    // tied to the cell in this way, a value seen before also means a cell used twice, so one set
    // of flags covers both.
    if (e.value != 16 * e.commandNibble + e.dataNibble || seen[e.value]) return false;
    // Set only after the row has passed both tests, so that a row is compared with the rows before
    // it and not with itself.
    seen[e.value] = true;
  }
  return true;
}
// Stops the build when a row is wrong, so the functions below need no checks of the table at run
// time. When this fires after an edit, look for a mistyped nibble or value, a repeated cell, or a
// kCatalogueSize that is larger than the number of rows.
static_assert(EntriesAreConsistent(), "catalogue entries must have distinct cells matching their byte values");

}  // namespace

// Returns a view of the constant table, not a copy. The table lives as long as the program does,
// so the span and the texts in its entries may be kept. Entries come in table order, including the
// one whose `shown` is false; a caller that wants only visible buttons has to test that field.
std::span<const CatalogueEntry> InstructionCatalogue() { return kEntries; }

// Finds a cell through kIndexByValue. The pointer leads into the constant table, so it stays
// valid, is not to be freed, and is the same for each call with the same cell. IsInstructionByte
// and RebuildProgram pass the two halves of a byte, which are in range by construction, so for
// them nullptr means that the byte has no entry.
const CatalogueEntry *FindCatalogueEntry(int commandNibble, int dataNibble) {
  // The range has to be checked on each nibble before they are combined. Column 5 with row 16
  // would otherwise give 96, which is 0x60 in the next column, and column 0xF with row 16 would
  // give 256, one past the end of the index. Columns 0 and 0xF pass this test and end as empty
  // cells below.
  if (commandNibble < 0 || commandNibble > 0xF || dataNibble < 0 || dataNibble > 0xF) return nullptr;
  const int index = kIndexByValue[static_cast<std::size_t>(16 * commandNibble + dataNibble)];
  // Only -1 is negative, so position 0 is a valid find and must not be treated as missing: column
  // 1, row 0 gives value 16, position 0 and the "= 0" entry.
  return index < 0 ? nullptr : &kEntries[static_cast<std::size_t>(index)];
}

}  // namespace opgrid::editor
