// SPDX-License-Identifier: MIT
#include "layout_table.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace opgrid::window {
namespace {

constexpr FontSpec kHeaderFont{"MS Sans Serif", 825, true};
constexpr FontSpec kTitleFont{"MS Sans Serif", 1350, false};
constexpr FontSpec kYkvFont{"MS Sans Serif", 1200, true};

using K = ControlKind;
using C = Command;

// Creation order is focus order: the listing, then (after Text3) the grid,
// the editing buttons and views, then the device panel row by row.
constexpr std::array kControls = std::to_array<ControlSpec>({
    // The header rows above the grid: the column digits, and each column's
    // name over it.
    {K::Label, "Label22", {2400, 0, 9615, 255},
     "  1          2        3           4          5           6         7          8           9          A "
     "         B          C           D         E",
     kHeaderFont},
    {K::Label, "Label1", {2400, 240, 495, 255}, editor::kColumnNames[1], kHeaderFont},
    {K::Label, "Label2", {3120, 240, 495, 255}, editor::kColumnNames[2], kHeaderFont},
    {K::Label, "Label3", {3720, 240, 495, 255}, editor::kColumnNames[3], kHeaderFont},
    {K::Label, "Label4", {4440, 240, 495, 255}, editor::kColumnNames[4], kHeaderFont},
    {K::Label, "Label5", {5160, 240, 615, 255}, editor::kColumnNames[5], kHeaderFont},
    {K::Label, "Label6", {5880, 240, 495, 255}, editor::kColumnNames[6], kHeaderFont},
    {K::Label, "Label18", {6600, 240, 375, 255}, editor::kColumnNames[7], kHeaderFont},
    {K::Label, "Label8", {7320, 240, 495, 255}, editor::kColumnNames[8], kHeaderFont},
    {K::Label, "Label9", {8040, 240, 495, 255}, editor::kColumnNames[9], kHeaderFont},
    {K::Label, "Label12", {8760, 240, 600, 375}, editor::kColumnNames[10], kHeaderFont},
    {K::Label, "Label13", {9600, 240, 495, 255}, editor::kColumnNames[11], kHeaderFont},
    {K::Label, "Label14", {10200, 240, 615, 375}, editor::kColumnNames[12], kHeaderFont},
    {K::Label, "Label15", {10920, 240, 375, 255}, editor::kColumnNames[13], kHeaderFont},
    {K::Label, "Label17", {11640, 240, 375, 255}, editor::kColumnNames[14], kHeaderFont},

    // The listing area: three overlapping views, one visible at a time.
    {K::ListBox, "List1", {120, 600, 2055, 5580}, "", kListingFont, true, {}, false, false, C::None, C::SelectLine},
    {K::ListBox, "List2", {720, 480, 735, 5715}, "", std::nullopt, false},
    {K::MultiLineTextBox, "Text3", {0, 720, 1935, 5655}, "", std::nullopt, false, {}, false, false, C::None,
     C::EditListingText},

    // The free space under grid columns 5 to 7.
    {K::Label, "Label20", {5640, 4800, 1335, 495}, "Für HT46F47 mit YKV-Firmware:", std::nullopt, true, {}, true},
    {K::PushButton, "Command195", {5160, 5400, 2055, 615}, "FF an 1. und2. Adresse schreiben", std::nullopt, true, {},
     true, false, C::AppendFFPair},

    {K::Line, "Line1", {120, 6480, 11880, 0}, ""},

    // Lower left: editing buttons and the choice of view.
    {K::PushButton, "Command115", {120, 6600, 1095, 495}, "Zeile löschen", std::nullopt, true, {}, true, false,
     C::DeleteLastInstruction},
    {K::PushButton, "Command114", {1320, 6600, 975, 495}, "Neues Programm", std::nullopt, true, {}, true, false,
     C::NewProgram},
    {K::Frame, "Frame1", {120, 7080, 2535, 1095}, "Anzeige"},
    {K::OptionButton, "Option1", {120, 240, 1095, 255}, "Programm", std::nullopt, true, "Frame1", false, true,
     C::ShowListingView},
    {K::OptionButton, "Option2", {1320, 240, 1095, 255}, "YKV-Bytes", std::nullopt, true, "Frame1", false, false,
     C::ShowByteView},
    {K::OptionButton, "Option3", {360, 600, 1575, 255}, "Text des Listings", std::nullopt, true, "Frame1", false,
     false, C::ShowListingTextView},

    // The title.
    {K::Label, "Label7", {3480, 6720, 3975, 375}, "YKV-PROGRAMMIERHILFE 2", kTitleFont},

    // The device panel.
    {K::Label, "Label19", {7800, 6600, 3615, 255}, "PROGRAMMIERUNG DES YKV-CONTROLLERS", std::nullopt, true, {}, true},
    {K::Label, "Label16", {7560, 6960, 1095, 375}, "     Page für YKV-Progamm", std::nullopt, true, {}, true},
    {K::TextBox, "Text4", {8760, 7080, 255, 285}, "0", std::nullopt, true, {}, false, false, C::None, C::TypeText},
    {K::PushButton, "Command197", {9240, 6960, 975, 375}, "auswählen", std::nullopt, true, {}, false, false, C::SelectPage},
    {K::Label, "Label23", {10320, 6960, 615, 375}, "YKV:", kYkvFont},
    {K::PushButton, "Command190", {11040, 6960, 975, 375}, "YKV-Prog", std::nullopt, true, {}, false, false, C::TransferProgram},
    {K::PushButton, "Command188", {7680, 7440, 975, 375}, "Open", std::nullopt, true, {}, false, false, C::OpenPort},
    {K::PushButton, "Command90", {9240, 7440, 975, 375}, "S2", std::nullopt, true, {}, false, false, C::PressS2},
    {K::Label, "Label21", {10440, 7440, 375, 375}, "0", kOutputsFont},
    {K::PushButton, "Command89", {11040, 7440, 975, 375}, "RESET", std::nullopt, true, {}, false, false, C::PulseReset},
    {K::PushButton, "Command189", {7680, 7920, 975, 375}, "Close", std::nullopt, true, {}, false, false, C::ClosePort},
    {K::Label, "Label10", {8880, 8040, 615, 255}, "COM"},
    {K::TextBox, "Text2", {9720, 7920, 375, 375}, "1", std::nullopt, true, {}, false, false, C::None, C::TypeText},
    {K::Label, "Label11", {10440, 8040, 975, 255}, "geschlossen"},
});

// The place of one grid column and its two widths, for the upper rows and from row `widerFrom`
// down. Rows end at 15, so with 16 there the second width is not reached.
struct GridColumn {
  int left;
  int width;         // for data nibbles from `widerFrom` on: `widerWidth`
  int widerFrom;
  int widerWidth;
};

// By command nibble 1 to 0xE. Columns 1 to C are 720 apart; D and E are
// placed on their own so that E ends at the client area's right edge.
constexpr std::array<GridColumn, 14> kGridColumns{{
    {2280, 600, 16, 600},
    {3000, 650, 16, 650},
    {3720, 600, 16, 600},
    {4440, 600, 16, 600},
    {5160, 635, 16, 635},
    {5880, 635, 16, 635},
    {6600, 635, 16, 635},
    {7320, 600, 16, 600},
    {8040, 600, 16, 600},
    {8760, 600, 3, 615},
    {9480, 600, 3, 615},
    {10200, 735, 16, 735},
    {11040, 495, 16, 495},
    {11640, 495, 16, 495},
}};

// Row r starts at 600 + 360 * r, so row 15 runs from 6000 to 6375 and stays above Line1 at 6480.
constexpr int kGridTop = 600;
constexpr int kGridRowPitch = 360;
constexpr int kGridButtonHeight = 375;  // neighbouring rows overlap by 15

// Cuts spaces at both ends and keeps those inside: "  = 0 " gives "= 0". The result is a view into
// `text` and must not outlive it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // An empty text or one of spaces alone has no first character; substr() would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Each button keeps a pointer to its catalogue entry, so the catalogue must outlive the grid and
// its entries must stay in place.
std::vector<GridButtonSpec> LayOutGrid() {
  std::vector<GridButtonSpec> buttons;
  buttons.reserve(editor::kCatalogueSize);
  for (const editor::CatalogueEntry &entry : editor::InstructionCatalogue()) {
    const std::string digits = editor::TwoHexDigits(entry.value);
    std::string accessibleName = std::string(Trimmed(entry.caption)) + ", " + std::string(entry.mnemonic);
    std::string toolTip = digits + ": " + std::string(entry.mnemonic);
    // An entry that is not shown gets a button as well, so it holds its place in TabOrder();
    // GridNeighbour() passes over it.
    buttons.push_back({&entry, "Grid" + digits, GridCellRect(entry.commandNibble, entry.dataNibble), entry.shown,
                       std::move(accessibleName), std::move(toolTip)});
  }
  return buttons;
}

// Alt with these letters: the first letter of a word of the caption, or of
// the label that names the box; and the names for screen readers.
constexpr std::array kAccess = std::to_array<ControlAccess>({
    {"List1", 'L', "Listing"},
    {"List2", 'L', "YKV-Bytes"},
    {"Text3", 'L', "Listing als Text"},
    {"Command195", 'F'},
    {"Command115", 'Z'},
    {"Command114", 'N'},
    {"Option1", 'P'},
    {"Option2", 'B'},
    {"Option3", 'T'},
    {"Text4", 'G', "Seitenzahl"},
    {"Command197", 'A'},
    {"Command190", 'Y'},
    {"Command188", 'O'},
    {"Command90", 'S'},
    {"Command89", 'R'},
    {"Command189", 'C'},
    {"Text2", 'M', "Schnittstelle (COM-Nummer)", Command::OpenPort, true},
    // The digit of the board's outputs: its caption is the value.
    {"Label21", 0, "Ausgänge des Boards"},
});

// "COM" names the port box and the port's state stands beside it; "YKV:"
// stands over the outputs digit, centred on it.
constexpr LabelTie kLabelTies[] = {
    {"Label10", "Text2"},
    {"Label11", "Text2"},
    {"Label23", "Label21"},
};

struct FileCommandKey {
  Command command;
  std::string_view menuText;
  char key;
  bool shift;
};
constexpr FileCommandKey kFileCommands[] = {
    {Command::OpenProgram, "Programm öffnen…", 'O', false},
    {Command::SaveProgram, "Programm speichern", 'S', false},
    {Command::SaveProgramAs, "Speichern unter…", 'S', true},
    {Command::ExportListing, "Listing exportieren…", 'E', false},
};

// The progress dialog, in twips: at 96 DPI 320 pixels wide, margins of 10, a
// bar 16 high and a button of 88 by 24.
constexpr int kProgressWidth = 4800;
constexpr int kProgressMargin = 150;
constexpr int kProgressBarHeight = 240;
constexpr int kProgressButtonWidth = 1320;
constexpr int kProgressButtonHeight = 360;

}  // namespace

std::span<const ControlSpec> FormControls() { return kControls; }

std::span<const GridButtonSpec> GridButtons() {
  // Initialised once, even if several threads arrive together, and not changed afterwards.
  // GridNeighbour() relies on this when it keeps pointers into the vector.
  static const std::vector<GridButtonSpec> buttons = LayOutGrid();
  return buttons;
}

// Nibbles 0xA and 3 give left 8760, top 600 + 360 * 3 = 1680 and, since row 3 has reached
// `widerFrom`, width 615; row 2 of the same column is 600 wide.
TwipsRect GridCellRect(int commandNibble, int dataNibble) {
  // The table starts at nibble 1, hence the shift. Nibble 0 wraps to a huge index, for which at()
  // throws as it does for nibbles above 0xE.
  const GridColumn &column = kGridColumns.at(static_cast<std::size_t>(commandNibble - 1));
  const int width = dataNibble >= column.widerFrom ? column.widerWidth : column.width;
  return {column.left, kGridTop + kGridRowPitch * dataNibble, width, kGridButtonHeight};
}

// Searches the fixed controls alone. A grid button's name yields nullptr, and TabStops() tells the
// two groups apart by that.
const ControlSpec *FindControl(std::string_view name) {
  for (const ControlSpec &control : kControls) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

const GridButtonSpec *FindGridButton(std::string_view name) {
  for (const GridButtonSpec &button : GridButtons()) {
    if (button.name == name) return &button;
  }
  return nullptr;
}

PixelRect ScaleRect(const TwipsRect &rect, int dpi) {
  const int left = ScaleTwips(rect.left, dpi);
  const int top = ScaleTwips(rect.top, dpi);
  return {left, top, ScaleTwips(rect.left + rect.width, dpi) - left, ScaleTwips(rect.top + rect.height, dpi) - top};
}

PixelRect ScaleRect(const TwipsRect &rect, ControlKind kind, int dpi) {
  PixelRect pixels = ScaleRect(rect, dpi);
  if (kind == ControlKind::Line) {
    // A horizontal or vertical line, one pixel thick; the end point is not drawn.
    pixels.width = std::max(pixels.width, 1);
    pixels.height = std::max(pixels.height, 1);
  }
  return pixels;
}

// Takes the middle between a column's outermost pixels and measures it from the label. At 96 dpi
// column 1 covers 152 to 192 and the label starts at 160, so the first target is 172 - 160 = 12.
// The hidden button counts too.
std::vector<double> ColumnDigitTargets(int dpi) {
  // Each column's extent over all its rows (columns A and B widen from row 3).
  std::array<int, 15> left{};
  std::array<int, 15> right{};
  // Starting values that a real edge replaces. A column without buttons keeps left above right and
  // is recognised by that below.
  left.fill(INT_MAX);
  right.fill(INT_MIN);
  for (const GridButtonSpec &button : GridButtons()) {
    const PixelRect rect = ScaleRect(button.rect, ControlKind::PushButton, dpi);
    // The nibble itself is the index, so slot 0 stays unused and the loop below starts at 1.
    const std::size_t column = button.entry->commandNibble;
    left[column] = std::min(left[column], rect.left);
    right[column] = std::max(right[column], rect.left + rect.width);
  }
  // Requires the control table to hold a control named kColumnDigitsLabel.
  const int labelLeft = ScaleRect(FindControl(kColumnDigitsLabel)->rect, ControlKind::Label, dpi).left;
  std::vector<double> targets;
  for (std::size_t column = 1; column < left.size(); ++column) {
    if (left[column] <= right[column]) targets.push_back((left[column] + right[column]) / 2.0 - labelLeft);
  }
  return targets;
}

// Takes the caption as pairs of a run of blanks and the word after it, and shares the run's new
// width equally among its blanks. With blanks 3 and digits 6 wide and targets 12 and 30, "  1  2"
// gets a first run of 12 - 3 = 9, so digit 1 ends at 15, and a second run of 30 - 3 - 15 = 12. The
// advances become 5, 4, 6, 6, 6, 6.
std::vector<int> SpreadBlanks(std::string_view caption, const std::vector<int> &advances,
                              const std::vector<double> &targets) {
  // Characters without an advance are left out, so the result can be shorter than the caption. A
  // SpacedLabel given such a result draws its text the plain way.
  const std::size_t count = std::min(caption.size(), advances.size());
  std::vector<double> widths(advances.begin(), advances.begin() + static_cast<std::ptrdiff_t>(count));
  double x = 0;  // where the current run of blanks starts, as drawn
  std::size_t word = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t runEnd = i;
    while (runEnd < count && caption[runEnd] == ' ') ++runEnd;
    std::size_t wordEnd = runEnd;
    double wordWidth = 0;
    while (wordEnd < count && caption[wordEnd] != ' ') wordWidth += advances[wordEnd++];
    const std::size_t blanks = runEnd - i;
    // Blanks keep the font's width when no word follows them or no target is left. A word without
    // blanks before it has nothing that could move it.
    if (blanks > 0 && wordEnd > runEnd && word < targets.size()) {
      // A target too far left for what is already placed gives a run of width zero, and the word
      // ends up right of its target. As `x` follows the real position, the next run makes up for
      // it.
      const double run = std::max(targets[word] - wordWidth / 2 - x, 0.0);
      for (std::size_t b = i; b < runEnd; ++b) widths[b] = run / static_cast<double>(blanks);
    }
    for (std::size_t b = i; b < runEnd; ++b) x += widths[b];
    x += wordWidth;
    if (wordEnd > runEnd) ++word;
    // The run and the word cannot both be empty here, so each pass moves on and the loop ends.
    i = wordEnd;
  }
  std::vector<int> spread;
  double position = 0;
  int drawn = 0;
  for (const double width : widths) {
    position += width;
    // Rounds the running sum and not each width, so errors do not add up: two blanks of 4.5 pixels
    // become 5 and 4, not 5 and 5.
    const int next = static_cast<int>(position + 0.5);
    spread.push_back(next - drawn);
    drawn = next;
  }
  return spread;
}

// The names are views into the control table and into the grid's buttons, so they stay valid after
// the call.
std::vector<std::string_view> TabOrder() {
  std::vector<std::string_view> order;
  for (const ControlSpec &control : kControls) {
    switch (control.kind) {
      case ControlKind::Label:
      case ControlKind::Frame:
      case ControlKind::Line:
        break;
      default:
        order.push_back(control.name);
    }
    // Stands outside the switch, so the grid follows this control whatever its kind.
    if (control.name == kGridFollows) {
      for (const GridButtonSpec &button : GridButtons()) order.push_back(button.name);
    }
  }
  return order;
}

// Reflects the state at start and does not follow a later change of view or option. The result
// begins with List1, Grid10, Command195.
std::vector<std::string_view> TabStops() {
  std::vector<std::string_view> stops;
  for (const std::string_view name : TabOrder()) {
    const ControlSpec *control = FindControl(name);
    if (control == nullptr) {
      // A name that is no fixed control belongs to the grid, and the entry button alone stands for
      // all of it.
      if (name == kGridEntry) stops.push_back(name);
      continue;
    }
    if (!control->visibleAtStart) continue;
    // This makes one stop per frame as long as exactly one option of the frame is marked at start.
    if (control->kind == ControlKind::OptionButton && !control->markedAtStart) continue;
    stops.push_back(name);
  }
  return stops;
}

std::string_view GridNeighbour(std::string_view from, GridMove move) {
  // The shown buttons by cell: column (command nibble) 1 to 0xE, row 0 to 0xF.
  static const auto cells = [] {
    std::array<std::array<const GridButtonSpec *, 16>, 15> table{};
    for (const GridButtonSpec &button : GridButtons()) {
      if (button.visible) table[button.entry->commandNibble][button.entry->dataNibble] = &button;
    }
    return table;
  }();
  const GridButtonSpec *start = FindGridButton(from);
  if (start == nullptr) return from;
  const int column = start->entry->commandNibble;
  const int row = start->entry->dataNibble;
  const auto at = [&](int c, int r) -> const GridButtonSpec * {
    if (c < 1 || c > 14 || r < 0 || r > 15) return nullptr;
    return cells[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  };
  // Walks from the cell in steps of (dc, dr) and takes the first shown
  // button; `last` takes the last one instead.
  const auto walk = [&](int c, int r, int dc, int dr, bool last) -> std::string_view {
    std::string_view found = from;
    for (c += dc, r += dr; c >= 1 && c <= 14 && r >= 0 && r <= 15; c += dc, r += dr) {
      if (const GridButtonSpec *button = at(c, r)) {
        found = button->name;
        if (!last) break;
      }
    }
    return found;
  };
  switch (move) {
    case GridMove::Left:
      return walk(column, row, -1, 0, false);
    case GridMove::Right:
      return walk(column, row, 1, 0, false);
    case GridMove::Up:
      return walk(column, row, 0, -1, false);
    case GridMove::Down:
      return walk(column, row, 0, 1, false);
    case GridMove::RowStart:
      return walk(column, row, -1, 0, true);
    case GridMove::RowEnd:
      return walk(column, row, 1, 0, true);
  }
  return from;
}

std::span<const ControlAccess> AccessTable() { return kAccess; }

std::span<const LabelTie> LabelTies() { return kLabelTies; }

// nullptr is a normal answer: labels and grid buttons, for example, have no entry.
const ControlAccess *FindAccess(std::string_view control) {
  for (const ControlAccess &access : kAccess) {
    if (access.control == control) return &access;
  }
  return nullptr;
}

std::span<const FileCommand> FileCommands() {
  static const std::vector<FileCommand> commands = [] {
    std::vector<FileCommand> made;
    for (const FileCommandKey &file : kFileCommands) {
      std::string shortcut = file.shift ? "Strg+Umschalt+" : "Strg+";
      shortcut += file.key;
      made.push_back({file.command, file.menuText, std::move(shortcut), file.key, file.shift});
    }
    return made;
  }();
  return commands;
}

ProgressLayout LayOutProgress(int dpi, int lineHeight) {
  const int width = ScaleTwips(kProgressWidth, dpi);
  const int margin = ScaleTwips(kProgressMargin, dpi);
  const int barHeight = ScaleTwips(kProgressBarHeight, dpi);
  const int buttonWidth = ScaleTwips(kProgressButtonWidth, dpi);
  const int buttonHeight = ScaleTwips(kProgressButtonHeight, dpi);
  ProgressLayout layout;
  layout.text = {margin, margin, width - 2 * margin, lineHeight};
  layout.bar = {margin, layout.text.top + lineHeight + margin, width - 2 * margin, barHeight};
  layout.cancel = {width - margin - buttonWidth, layout.bar.top + barHeight + margin, buttonWidth, buttonHeight};
  layout.client = {0, 0, width, layout.cancel.top + buttonHeight + margin};
  return layout;
}

std::string AccessKeyText(char accessKey) {
  // Without this test the zero would be appended to the text as a null character.
  if (accessKey == 0) return {};
  return std::string("Alt+") + accessKey;
}

}  // namespace opgrid::window
