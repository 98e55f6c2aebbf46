// SPDX-License-Identifier: MIT
#include "editor/instruction_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

namespace opgrid::editor {
namespace {

// Holds the instruction catalogue against a second table written out by hand, so that a change to
// any text, blank or flag has to be made in both places. The first test compares the two row by
// row, which also fixes the order of the entries. The others work without that table: they check
// rules that entries must obey, which cells of the 16 by 16 grid stay empty, lookups outside the
// grid, and the column labels. A cell is addressed by two nibbles, the command for the column and
// the data for the row, which together form the byte value.
struct ExpectedEntry {
  // Both cell coordinates are derived from this value, so the table doesn't repeat them: 0x5A
  // stands for command 5 and data 10.
  int value;
  std::string_view caption;
  // Compared exactly, blanks included. The number of blanks at the end varies within a column, as
  // between 0x36 with one and 0x37 with two, so it cannot be computed from the column.
  std::string_view codeText;
  // Leading and trailing blanks count here as well: " And B" starts with one and "D mal 0 " ends
  // with one.
  std::string_view mnemonic;
  // False for 0x5A alone. That entry is still part of the catalogue and takes its place in the
  // order between 0x59 and 0x61.
  bool shown;
};

// Written out entry by entry, in grid order (column, then row).
constexpr ExpectedEntry kExpected[] = {
    // "Port=": 3 blanks for 0 and A to F, 1 for 3, 2 for the rest.
    {0x10, "= 0", ": 10   ", "Port=0", true},
    {0x11, "= 1", ": 11  ", "Port=1", true},
    {0x12, "= 2", ": 12  ", "Port=2", true},
    {0x13, "= 3", ": 13 ", "Port=3", true},
    {0x14, "= 4", ": 14  ", "Port=4", true},
    {0x15, "= 5", ": 15  ", "Port=5", true},
    {0x16, "= 6", ": 16  ", "Port=6", true},
    {0x17, "= 7", ": 17  ", "Port=7", true},
    {0x18, "= 8", ": 18  ", "Port=8", true},
    {0x19, "= 9", ": 19  ", "Port=9", true},
    {0x1A, "= 10", ": 1A   ", "Port=10", true},
    {0x1B, "= 11", ": 1B   ", "Port=11", true},
    {0x1C, "= 12", ": 1C   ", "Port=12", true},
    {0x1D, "= 13", ": 1D   ", "Port=13", true},
    {0x1E, "= 14", ": 1E   ", "Port=14", true},
    {0x1F, "= 15", ": 1F   ", "Port=15", true},
    // "Wait": 1 blank.
    {0x20, "1 ms", ": 20 ", "Wait 1 ms", true},
    {0x21, "2 ms", ": 21 ", "Wait 2 ms", true},
    {0x22, "5 ms", ": 22 ", "Wait 5 ms", true},
    {0x23, "10 ms", ": 23 ", "Wait 10 ms", true},
    {0x24, "20 ms", ": 24 ", "Wait 20 ms", true},
    {0x25, "50 ms", ": 25 ", "Wait 50 ms", true},
    {0x26, "100 ms", ": 26 ", "Wait 100 ms", true},
    {0x27, "200 ms", ": 27 ", "Wait 200 ms", true},
    {0x28, "500 ms", ": 28 ", "Wait 500 ms", true},
    {0x29, " 1 s", ": 29 ", "Wait 1 s", true},
    {0x2A, " 2 s", ": 2A ", "Wait 2 s", true},
    {0x2B, " 5 s", ": 2B ", "Wait 5 s", true},
    {0x2C, " 10 s", ": 2C ", "Wait 10 s", true},
    {0x2D, " 20 s", ": 2D ", "Wait 20 s", true},
    {0x2E, " 30 s", ": 2E ", "Wait 30 s", true},
    {0x2F, " 60 s", ": 2F ", "Wait 60 s", true},
    // "Jmp -": 1 blank for 0 to 6, 2 for 7 to F.
    {0x30, "- 0", ": 30 ", "Jmp -0", true},
    {0x31, "- 1", ": 31 ", "Jmp -1", true},
    {0x32, "- 2", ": 32 ", "Jmp -2", true},
    {0x33, "- 3", ": 33 ", "Jmp -3", true},
    {0x34, "- 4", ": 34 ", "Jmp -4", true},
    {0x35, "- 5", ": 35 ", "Jmp -5", true},
    {0x36, "- 6", ": 36 ", "Jmp -6", true},
    {0x37, "- 7", ": 37  ", "Jmp -7", true},
    {0x38, "- 8", ": 38  ", "Jmp -8", true},
    {0x39, "- 9", ": 39  ", "Jmp -9", true},
    {0x3A, "- 10", ": 3A  ", "Jmp -10", true},
    {0x3B, "- 11", ": 3B  ", "Jmp -11", true},
    {0x3C, "-12", ": 3C  ", "Jmp -12", true},
    {0x3D, "- 13", ": 3D  ", "Jmp -13", true},
    {0x3E, "- 14", ": 3E  ", "Jmp -14", true},
    {0x3F, "- 15", ": 3F  ", "Jmp -15", true},
    // "A =": 2 blanks.
    {0x40, "0", ": 40  ", "A=0", true},
    {0x41, " 1", ": 41  ", "A=1", true},
    {0x42, "2", ": 42  ", "A=2", true},
    {0x43, "3", ": 43  ", "A=3", true},
    {0x44, "4", ": 44  ", "A=4", true},
    {0x45, "5", ": 45  ", "A=5", true},
    {0x46, "6", ": 46  ", "A=6", true},
    {0x47, "7", ": 47  ", "A=7", true},
    {0x48, "8", ": 48  ", "A=8", true},
    {0x49, "9", ": 49  ", "A=9", true},
    {0x4A, "10", ": 4A  ", "A=10", true},
    {0x4B, "11", ": 4B  ", "A=11", true},
    {0x4C, "12", ": 4C  ", "A=12", true},
    {0x4D, "13", ": 4D  ", "A=13", true},
    {0x4E, "14", ": 4E  ", "A=14", true},
    {0x4F, "15", ": 4F  ", "A=15", true},
    // "= A": rows 1 to A, 2 blanks; 0x5A exists but is hidden.
    {0x51, "B", ": 51  ", "B = A", true},
    {0x52, "C", ": 52  ", "C = A", true},
    {0x53, "D", ": 53  ", "D = A", true},
    {0x54, "Dout", ": 54  ", "Port = A", true},
    {0x55, "Dout.0", ": 55  ", "Port.0 = A.0", true},
    {0x56, "Dout.1", ": 56  ", "Port.1 = A.1", true},
    {0x57, "Dout.2", ": 57  ", "Port.2 = A.2", true},
    {0x58, "Dout.3", ": 58  ", "Port.3 = A.3", true},
    {0x59, "PWM", ": 59  ", "PWM = A", true},
    {0x5A, "PWM2", ": 5A  ", "PWM2 = A", false},
    // "A =": rows 1 to A, 3 blanks except 2 for 9.
    {0x61, "= B", ": 61   ", "A=B", true},
    {0x62, "= C", ": 62   ", "A=C", true},
    {0x63, "= D", ": 63   ", "A=D", true},
    {0x64, "= Din", ": 64   ", "A=Din", true},
    {0x65, "=Din.0", ": 65   ", "A=Din.0", true},
    {0x66, "= Din.1", ": 66   ", "A=Din.1", true},
    {0x67, "=Din.2", ": 67   ", "A=Din.2", true},
    {0x68, "=Din.3", ": 68   ", "A=Din.3", true},
    {0x69, "=AD1", ": 69  ", "A=AD1", true},
    {0x6A, "=AD2", ": 6A   ", "A=AD2", true},
    // "A=": rows 1 to A, 2 blanks.
    {0x71, "A + 1", ": 71  ", "A=A+1", true},
    {0x72, "A - 1", ": 72  ", "A=A-1", true},
    {0x73, "A + B", ": 73  ", "A+B", true},
    {0x74, "A - B", ": 74  ", "A-B", true},
    {0x75, "A * B", ": 75  ", "A*B", true},
    {0x76, "A / B", ": 76  ", "A/B", true},
    {0x77, "And B", ": 77  ", " And B", true},
    {0x78, "Or B", ": 78  ", " Or B", true},
    {0x79, "Xor B", ": 79  ", " Xor B", true},
    {0x7A, "Not A", ": 7A  ", "Not A", true},
    // "Page": rows 0 to 7, 2 blanks for 0 to 2, 3 for 3 to 7.
    {0x80, "0", ": 80  ", "Page 0", true},
    {0x81, "1", ": 81  ", "Page 1", true},
    {0x82, "2", ": 82  ", "Page 2", true},
    {0x83, "3", ": 83   ", "Page 3", true},
    {0x84, "4", ": 84   ", "Page 4", true},
    {0x85, "5", ": 85   ", "Page 5", true},
    {0x86, "6", ": 86   ", "Page 6", true},
    {0x87, "7", ": 87   ", "Psge 7", true},
    // "Jmp": 2 blanks for 0 to 2, 3 for 3 to F.
    {0x90, "0", ": 90  ", "JMP 0", true},
    {0x91, "1", ": 91  ", "JMP 1", true},
    {0x92, "2", ": 92  ", "JMP 2", true},
    {0x93, "3", ": 93   ", "JMP 3", true},
    {0x94, "4", ": 94   ", "JMP 4", true},
    {0x95, "5", ": 95   ", "JMP 5", true},
    {0x96, "6", ": 96   ", "JMP 6", true},
    {0x97, "7", ": 97   ", "JMP 7", true},
    {0x98, "8", ": 98   ", "JMP 8", true},
    {0x99, "9", ": 99   ", "JMP 9", true},
    {0x9A, "A", ": 9A   ", "JMP A", true},
    {0x9B, "B", ": 9B   ", "JMP B", true},
    {0x9C, "C", ": 9C   ", "JMP C", true},
    {0x9D, "D", ": 9D   ", "JMP D", true},
    {0x9E, "E", ": 9E   ", "JMP E", true},
    {0x9F, "F", ": 9F   ", "JMP F", true},
    // "C *": 2 blanks for 0 to 2, 3 for 3 to F.
    {0xA0, "0", ": A0  ", "C mal 0", true},
    {0xA1, "1", ": A1  ", "C mal 01", true},
    {0xA2, "2", ": A2  ", "C mal 02", true},
    {0xA3, "3", ": A3   ", "C mal 03", true},
    {0xA4, "4", ": A4   ", "C mal 04", true},
    {0xA5, "5", ": A5   ", "C mal 05", true},
    {0xA6, "6", ": A6   ", "C mal 06", true},
    {0xA7, "7", ": A7   ", "C mal 07", true},
    {0xA8, "8", ": A8   ", "C mal 08", true},
    {0xA9, "9", ": A9   ", "C mal 09", true},
    {0xAA, "A", ": AA   ", "C mal 0A", true},
    {0xAB, "B", ": AB   ", "C mal 0B", true},
    {0xAC, "C", ": AC   ", "C mal 0C", true},
    {0xAD, "D", ": AD   ", "C mal 0D", true},
    {0xAE, "E", ": AE   ", "C mal 0E", true},
    {0xAF, "F", ": AF   ", "C mal 0F", true},
    // "D *": as "C *"; every mnemonic ends in a blank.
    {0xB0, "0", ": B0  ", "D mal 0 ", true},
    {0xB1, "1", ": B1  ", "D mal 01 ", true},
    {0xB2, "2", ": B2  ", "D mal 02 ", true},
    {0xB3, "3", ": B3   ", "D mal 03 ", true},
    {0xB4, "4", ": B4   ", "D mal 04 ", true},
    {0xB5, "5", ": B5   ", "D mal 05 ", true},
    {0xB6, "6", ": B6   ", "D mal 06 ", true},
    {0xB7, "7", ": B7   ", "D mal 07 ", true},
    {0xB8, "8", ": B8   ", "D mal 08 ", true},
    {0xB9, "9", ": B9   ", "D mal 09 ", true},
    {0xBA, "A", ": BA   ", "D mal 0A ", true},
    {0xBB, "B", ": BB   ", "D mal 0B ", true},
    {0xBC, "C", ": BC   ", "D mal 0C ", true},
    {0xBD, "D", ": BD   ", "D mal 0D ", true},
    {0xBE, "E", ": BE   ", "D mal 0E ", true},
    {0xBF, "F", ": BF   ", "D mal 0F ", true},
    // "Skip if": rows 1 to F, 2 blanks.
    {0xC1, "A>B", ": C1  ", "Sk if A>B", true},
    {0xC2, "A<B", ": C2  ", "Sk if A<B", true},
    {0xC3, "A=B", ": C3  ", "Sk if A=B", true},
    {0xC4, "Din0=1", ": C4  ", "Sk if Din0=1", true},
    {0xC5, "Din1=1", ": C5  ", "Sk if Din1=1", true},
    {0xC6, "Din2=1", ": C6  ", "Sk if Din2=1", true},
    {0xC7, "Din3=1", ": C7  ", "Sk if Din3=1", true},
    {0xC8, "Din0=0", ": C8  ", "Sk if Din0=0", true},
    {0xC9, "Din1=0", ": C9  ", "Sk if Din1=0", true},
    {0xCA, "Din2=0", ": CA  ", "Sk if Din2=0", true},
    {0xCB, "Din3=0", ": CB  ", "Sk if Din3=0", true},
    {0xCC, "S1=0", ": CC  ", "Sk if S1=0", true},
    {0xCD, "S2=0", ": CD  ", "Sk if S2=0", true},
    {0xCE, "S1=1", ": CE  ", "Sk if S1=1", true},
    {0xCF, "S2=1", ": CF  ", "Sk if S2=1", true},
    // "Call": 3 blanks for 0, 2 for 1 to F; 0xDA has its own code text.
    {0xD0, "0", ": D0   ", "Call 0", true},
    {0xD1, "1", ": D1  ", "Call 01", true},
    {0xD2, "2", ": D2  ", "Call 02", true},
    {0xD3, "3", ": D3  ", "Call 03", true},
    {0xD4, "4", ": D4  ", "Call 04", true},
    {0xD5, "5", ": D5  ", "Call 05", true},
    {0xD6, "6", ": D6  ", "Call 06", true},
    {0xD7, "7", ": D7  ", "Call 07", true},
    {0xD8, "8", ": D8  ", "Call 08", true},
    {0xD9, "9", ": D9  ", "Call 09", true},
    {0xDA, "A", ": DA  : ", "Call 0A", true},
    {0xDB, "B", ": DB  ", "Call 0B", true},
    {0xDC, "C", ": DC  ", "Call 0C", true},
    {0xDD, "D", ": DD  ", "Call 0D", true},
    {0xDE, "E", ": DE  ", "Call 0E", true},
    {0xDF, "F", ": DF  ", "Call 0F", true},
    // "Ret": row 0 only, 3 blanks.
    {0xE0, "0", ": E0   ", "Ret 0", true},
};

// Pads to two digits, so 5 gives "05" and 0xDA gives "DA". Used both for the trace messages and as
// the expected digits inside a code text, which is why the case of the letters matters.
std::string Hex2(int value) {
  char text[8];
  // A byte value needs three characters with the terminator; the size argument keeps even a larger
  // int within the buffer.
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

TEST(InstructionCatalogue, MatchesTheExpectedTableEntryByEntry) {
  const auto catalogue = InstructionCatalogue();
  // Columns 1 to 4 give 64 entries, 5 to 7 give 30, Page 8, 9 to B 48, Skip if 15, Call 16 and Ret
  // 1, together 182.
  ASSERT_EQ(std::size(kExpected), 182u);
  // An assertion that ends the test, because the loop below indexes the catalogue with positions
  // of the expected table and would otherwise run past a shorter catalogue.
  ASSERT_EQ(catalogue.size(), std::size(kExpected));
  ASSERT_EQ(kCatalogueSize, 182);
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    const ExpectedEntry &want = kExpected[i];
    // Names the entry in each failure message of this round, since the comparisons themselves show
    // only the differing values.
    SCOPED_TRACE("entry 0x" + Hex2(want.value));
    // Must stay a reference: the last check of the loop compares its address, and a copy would
    // have another one.
    const CatalogueEntry &got = catalogue[i];
    EXPECT_EQ(got.value, want.value);
    // The high nibble is the column and the low one the row; 0xC7 must be stored as 12 and 7.
    EXPECT_EQ(got.commandNibble, want.value >> 4);
    EXPECT_EQ(got.dataNibble, want.value & 0xF);
    EXPECT_EQ(got.caption, want.caption);
    EXPECT_EQ(got.codeText, want.codeText);
    EXPECT_EQ(got.mnemonic, want.mnemonic);
    EXPECT_EQ(got.shown, want.shown);
    // Only 0x10 is expected to echo its line into the listing text; for the other entries the flag
    // must be false.
    EXPECT_EQ(got.echoToListingText, want.value == 0x10);
    // The grid looks entries up by cell and must find this very row.
    EXPECT_EQ(FindCatalogueEntry(want.value >> 4, want.value & 0xF), &got);
  }
}

// Reads the catalogue alone, without the expected table, so these rules still hold a new entry to
// account when both tables are extended with the same mistake.
TEST(InstructionCatalogue, KeepsItsInvariants) {
  std::set<std::pair<int, int>> cells;
  for (const CatalogueEntry &entry : InstructionCatalogue()) {
    SCOPED_TRACE("entry 0x" + Hex2(entry.value));
    // The insert reports false in `second` when the pair is already in the set, which means that
    // two entries claim one grid cell.
    EXPECT_TRUE(cells.insert({entry.commandNibble, entry.dataNibble}).second) << "cell used twice";
    EXPECT_GE(entry.commandNibble, 1);
    // Columns 0 and F hold no entries, so the command nibble runs from 1 to 14.
    EXPECT_LE(entry.commandNibble, 0xE);
    EXPECT_LE(entry.dataNibble, 0xF);
    // Ties the byte to its cell: command 12 and data 7 give 16 * 12 + 7 = 199, which is 0xC7.
    EXPECT_EQ(entry.value, 16 * entry.commandNibble + entry.dataNibble);

    // ": ", the byte value in two upper-case digits, then one to three blanks
    // (0xDA alone adds ": " after its two blanks).
    const std::string_view code = entry.codeText;
    // Five characters are the shortest form: colon, blank, two digits and one blank. The test
    // stops here for a shorter text, because taking the tail from position 4 throws when the text
    // has fewer than four characters.
    ASSERT_GE(code.size(), 5u);
    EXPECT_EQ(code.substr(0, 2), ": ");
    // The digits shown to the user must agree with the byte that is stored, so 0x3F needs "3F" at
    // positions 2 and 3.
    EXPECT_EQ(code.substr(2, 2), Hex2(entry.value));
    const std::string_view tail = code.substr(4);
    // The exception is bound to this one value, so the same tail on another entry fails in the
    // other branch.
    if (entry.value == 0xDA) {
      EXPECT_EQ(tail, "  : ");
    } else {
      // The quotes in the message make the number of trailing blanks visible.
      EXPECT_TRUE(tail == " " || tail == "  " || tail == "   ") << '"' << code << '"';
    }
  }
}

// Lists the empty cells, the complement of the catalogue, so that an entry that is added by
// accident fails just as one that is lost.
TEST(InstructionCatalogue, LeavesExactlyTheseCellsEmpty) {
  std::set<int> expectedMissing;
  // Both ends are included, so equal arguments mark a single cell. Capturing by reference is
  // needed to fill the set outside.
  auto addRange = [&](int first, int last) {
    for (int v = first; v <= last; ++v) expectedMissing.insert(v);
  };
  addRange(0x00, 0x0F);
  // Columns 5, 6, 7 and C start at row 1, which leaves their row 0 empty.
  addRange(0x50, 0x50);
  addRange(0x5B, 0x5F);
  addRange(0x60, 0x60);
  addRange(0x6B, 0x6F);
  addRange(0x70, 0x70);
  addRange(0x7B, 0x7F);
  // The Page column ends at row 7, so its upper eight cells are empty.
  addRange(0x88, 0x8F);
  addRange(0xC0, 0xC0);
  // Ret has row 0 only, which leaves the other 15 cells of its column empty.
  addRange(0xE1, 0xEF);
  // The whole column F is empty, FF included: that instruction has no grid button and is appended
  // by ProgramListing itself.
  addRange(0xF0, 0xFF);

  std::set<int> missing;
  std::set<int> hidden;
  for (int v = 0; v < 256; ++v) {
    // Splitting 0 to 255 into nibbles visits each cell of the grid once; 0xE1 asks for column 14,
    // row 1.
    const CatalogueEntry *entry = FindCatalogueEntry(v >> 4, v & 0xF);
    if (entry == nullptr) {
      missing.insert(v);
    } else if (!entry->shown) {
      // The lookup returns a hidden entry like any other, so code that draws the grid has to test
      // `shown` itself, and a null result means only that the cell is empty.
      hidden.insert(v);
    }
  }
  EXPECT_EQ(missing, expectedMissing);
  EXPECT_EQ(hidden, std::set<int>{0x5A});
  // The ranges above add up to 74 cells, and 256 - 74 = 182 agrees with the size of the catalogue.
  EXPECT_EQ(256u - missing.size(), 182u);
}

TEST(InstructionCatalogue, FindsNothingOutsideTheGrid) {
  // Some pairs would hit a real entry if the lookup only combined the numbers: 1 and 16 give 16 *
  // 1 + 16 = 0x20, and -16 and 16 give -240, whose low byte is 0x10. Each coordinate must
  // therefore be checked by itself before the two are joined.
  const std::array<std::pair<int, int>, 6> outside{{{-1, 0}, {16, 0}, {1, -1}, {1, 16}, {0x100, 0}, {-16, 0x10}}};
  // The message prints the pair, because a failing null comparison would not tell which one was
  // found.
  for (const auto &[command, data] : outside) {
    EXPECT_EQ(FindCatalogueEntry(command, data), nullptr) << command << "," << data;
  }
}

TEST(InstructionCatalogue, NamesEveryColumn) {
  const std::array<std::string_view, 14> labels{"Port=", "Wait", "Jmp -", "A =",  "= A",  "A =",     "A=",
                                                "Page",  "Jmp",  "C *",   "D *", "Skip if", "Call", "Ret"};
  for (int command = 1; command <= 0xE; ++command) {
    EXPECT_EQ(kColumnNames[static_cast<std::size_t>(command)], labels[static_cast<std::size_t>(command - 1)])
        << "column " << command;
  }
}

}  // namespace
}  // namespace opgrid::editor
