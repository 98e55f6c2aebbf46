// SPDX-License-Identifier: MIT
// The constant table of the controller's 182 instructions, one per button of
// the instruction grid: column = command nibble (1 to E), row = data nibble.
#ifndef OPGRID_EDITOR_INSTRUCTION_CATALOGUE_H
#define OPGRID_EDITOR_INSTRUCTION_CATALOGUE_H

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace opgrid::editor {

struct CatalogueEntry {
  std::uint8_t commandNibble;  // 1 to 0xE, the grid column
  std::uint8_t dataNibble;     // 0 to 0xF, the grid row
  std::uint8_t value;          // 16 * commandNibble + dataNibble
  std::string_view caption;    // text on the grid button
  std::string_view codeText;   // follows the address in the listing line
  std::string_view mnemonic;   // follows the code text
  bool shown;                  // false only for 0x5A
  bool echoToListingText;      // true only for 0x10
};

inline constexpr int kCatalogueSize = 182;

// All entries, by command nibble, then by data nibble.
std::span<const CatalogueEntry> InstructionCatalogue();
// The entry in column `commandNibble`, row `dataNibble`, or nullptr for an empty cell.
const CatalogueEntry *FindCatalogueEntry(int commandNibble, int dataNibble);
// Each column's name, shown above it, by command nibble: "Port=" for 1 ...
// "Ret" for 0xE (0 names no column).
inline constexpr std::array<std::string_view, 15> kColumnNames{
    "", "Port=", "Wait", "Jmp -", "A =", "= A", "A =", "A=", "Page", "Jmp", "C *", "D *", "Skip if", "Call", "Ret"};

}  // namespace opgrid::editor

#endif  // OPGRID_EDITOR_INSTRUCTION_CATALOGUE_H
