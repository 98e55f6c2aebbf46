// SPDX-License-Identifier: MIT
// The window's layout as data: the scaling rules, the grid laid out from the
// catalogue, the consistency of the control table, the spacing of the column
// digits, the tab order, the grid's arrow keys and the names for screen
// readers. What each control shows and where is checked on
// both rendered windows (window_behaviour_test).
#include "window/layout_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace opgrid::window {
namespace {

// An inch has 1440 twips and 72 points, so pixels are twips * dpi / 1440 and font pixels are
// hundredths of a point * dpi / 7200. 3650 twips at 96 dpi are 243.33, so 243; 8.25 points at 120
// dpi are 13.75, so 14.
TEST(LayoutScaling, TwipsAndPointsToPixelsAtSeveralDpi) {
  struct Row {
    const char *name;
    int twips;
    int hundredthsOfPoint;
    int dpi;
    int pixels;
    int fontPixels;
  };
  // The twips and the font size in a row are independent inputs that share just the DPI. Exact
  // halves occur at 144 dpi: 12135 twips are 1213.5 pixels and become 1214, and 8.25 points are
  // 16.5 and become 17.
  const Row rows[] = {
      {"nothing", 0, 825, 96, 0, 11},
      {"one pixel", 15, 975, 96, 1, 13},
      {"7 twips round down at 96", 7, 1200, 96, 0, 16},
      {"half a pixel rounds up at 96", 8, 1350, 96, 1, 18},
      {"255 at 96", 255, 825, 96, 17, 11},
      {"3650 at 96", 3650, 825, 96, 243, 11},
      {"client width at 96", 12135, 825, 96, 809, 11},
      {"client height at 96", 8340, 975, 96, 556, 13},
      {"client width at 120", 12135, 825, 120, 1011, 14},
      {"client width at 144", 12135, 825, 144, 1214, 17},
      {"client height at 144", 8340, 1350, 144, 834, 27},
      {"a negative half pixel rounds away from zero", -8, 825, 96, -1, 11},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ScaleTwips(row.twips, row.dpi), row.pixels);
    EXPECT_EQ(ScaleFont(row.hundredthsOfPoint, row.dpi), row.fontPixels);
  }
}

TEST(LayoutScaling, RectanglesRoundBothEdgesSoNeighboursStayFlush) {
  // Column 2 of the grid is 650 twips wide: 43.33 pixels.
  const PixelRect wait = ScaleRect({3000, 600, 650, 375}, ControlKind::PushButton, kLayoutDpi);
  EXPECT_EQ(wait.left, 200);
  EXPECT_EQ(wait.width, 43);
  EXPECT_EQ(wait.height, 25);
  // A line has no height in twips, yet must come out one pixel high to be seen, which is why
  // ScaleRect is told the kind of control.
  const PixelRect line = ScaleRect({120, 6480, 11880, 0}, ControlKind::Line, kLayoutDpi);
  EXPECT_EQ(line.left, 8);
  EXPECT_EQ(line.top, 432);
  EXPECT_EQ(line.width, 792);
  EXPECT_EQ(line.height, 1);
  // Neighbouring rows of the grid overlap by 15 twips at any DPI: the next
  // row's top is the previous row's bottom rounded the same way.
  for (const int dpi : {96, 120, 144}) {
    const PixelRect row0 = ScaleRect(GridCellRect(1, 0), ControlKind::PushButton, dpi);
    const PixelRect row1 = ScaleRect(GridCellRect(1, 1), ControlKind::PushButton, dpi);
    // 975 twips are 65 pixels at 96 dpi, and the next row starts at 960 twips or 64 pixels, so the
    // two share one pixel row. At 144 dpi the bottom is 97.5, rounded to 98, against a top of 96.
    EXPECT_EQ(row0.top + row0.height, ScaleTwips(600 + 375, dpi)) << dpi;
    EXPECT_EQ(row1.top, ScaleTwips(960, dpi)) << dpi;
  }
}

TEST(LayoutGrid, OneButtonPerCatalogueEntryInItsColumnAndRow) {
  // Left edge and width by command nibble; columns A and B are wider from
  // data nibble 3 on.
  struct Column {
    int left;
    int width;
    int widthFromRow3;
  };
  // In twips and indexed by command nibble, with an empty element for the unused nibble 0.
  const Column columns[15] = {{},           {2280, 600, 600}, {3000, 650, 650},  {3720, 600, 600},
                              {4440, 600, 600}, {5160, 635, 635}, {5880, 635, 635},  {6600, 635, 635},
                              {7320, 600, 600}, {8040, 600, 600}, {8760, 600, 615},  {9480, 600, 615},
                              {10200, 735, 735}, {11040, 495, 495}, {11640, 495, 495}};
  const auto buttons = GridButtons();
  ASSERT_EQ(buttons.size(), 182u);
  std::set<std::string> names;
  int shown = 0;
  for (const GridButtonSpec &button : buttons) {
    const editor::CatalogueEntry &entry = *button.entry;
    SCOPED_TRACE(button.name);
    const Column &column = columns[entry.commandNibble];
    EXPECT_EQ(button.rect.left, column.left);
    // Depends on the row just for columns A and B: entry 0xA2 is 600 twips wide and 0xA3 is 615,
    // while the other columns repeat the same width.
    EXPECT_EQ(button.rect.width, entry.dataNibble >= 3 ? column.widthFromRow3 : column.width);
    // Rows are 360 twips apart and 375 high, which gives the overlap of 15 twips. Row 0xA starts
    // at 600 + 3600 = 4200.
    EXPECT_EQ(button.rect.top, 600 + 360 * entry.dataNibble);
    EXPECT_EQ(button.rect.height, 375);
    EXPECT_EQ(button.visible, entry.value != 0x5A);
    // insert() reports false in second when the name is already there. Unique names matter because
    // controls are looked up by them.
    EXPECT_TRUE(names.insert(button.name).second) << "name used twice";
    shown += button.visible ? 1 : 0;
  }
  EXPECT_EQ(shown, 181);
  EXPECT_EQ(buttons.front().name, "Grid10");
  EXPECT_EQ(buttons.back().name, "GridE0");
  // Column E ends at 11640 + 495 = 12135 twips, the full client width.
  EXPECT_EQ(buttons.back().rect.left + buttons.back().rect.width, kClientWidthTwips);
}

// Each label of the header row stands over the column it names: the column
// its box overlaps most is the one whose name the catalogue gives it.
TEST(LayoutControls, HeaderLabelsStandOverTheColumnsTheyName) {
  int labels = 0;
  for (const ControlSpec &control : FormControls()) {
    if (control.kind != ControlKind::Label || control.rect.top != 240) continue;
    SCOPED_TRACE(std::string(control.name));
    ++labels;
    int best = 0;
    int bestOverlap = 0;
    for (int column = 1; column <= 0xE; ++column) {
      const TwipsRect cell = GridCellRect(column, 0);
      const int overlap = std::min(control.rect.left + control.rect.width, cell.left + cell.width) -
                          std::max(control.rect.left, cell.left);
      if (overlap > bestOverlap) best = column, bestOverlap = overlap;
    }
    EXPECT_EQ(control.text, editor::kColumnNames[static_cast<std::size_t>(best)]);
  }
  EXPECT_EQ(labels, 14);
}

// At 96 DPI the dialog is 320 pixels wide with margins of 10, a bar of 16
// and a button of 88 by 24; the line of text is the font's.
TEST(LayoutProgress, RowsFollowEachOtherAMarginApartAtAnyDpi) {
  struct Row {
    int dpi;
    int line;
    PixelRect client, text, bar, cancel;
  };
  const Row rows[] = {
      {96, 13, {0, 0, 320, 93}, {10, 10, 300, 13}, {10, 33, 300, 16}, {222, 59, 88, 24}},
      {144, 20, {0, 0, 480, 140}, {15, 15, 450, 20}, {15, 50, 450, 24}, {333, 89, 132, 36}},
  };
  const auto same = [](const PixelRect &a, const PixelRect &b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.dpi);
    const ProgressLayout layout = LayOutProgress(row.dpi, row.line);
    EXPECT_TRUE(same(layout.client, row.client));
    EXPECT_TRUE(same(layout.text, row.text));
    EXPECT_TRUE(same(layout.bar, row.bar));
    EXPECT_TRUE(same(layout.cancel, row.cancel));
  }
}

TEST(LayoutControls, NamesAreUniqueAndEveryControlLiesInsideItsParent) {
  std::set<std::string_view> names;
  // The set holds views and no copies, so it relies on GridButtons() handing out names that
  // outlive the loop.
  for (const GridButtonSpec &button : GridButtons()) names.insert(button.name);
  for (const ControlSpec &control : FormControls()) {
    SCOPED_TRACE(std::string(control.name));
    // Checked against the grid's names as well as the other controls, as both share one name
    // space.
    EXPECT_TRUE(names.insert(control.name).second) << "name used twice";
    int width = kClientWidthTwips;
    int height = kClientHeightTwips;
    // A control with a parent is placed relative to that frame, so the frame's size replaces the
    // client area as its bounds. Only option buttons may have a parent.
    if (!control.parent.empty()) {
      const ControlSpec *frame = FindControl(control.parent);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->kind, ControlKind::Frame);
      EXPECT_EQ(control.kind, ControlKind::OptionButton);
      width = frame->rect.width;
      height = frame->rect.height;
    }
    EXPECT_GE(control.rect.left, 0);
    EXPECT_GE(control.rect.top, 0);
    EXPECT_LE(control.rect.left + control.rect.width, width);
    EXPECT_LE(control.rect.top + control.rect.height, height);
  }
  // The grid is inserted into the tab order after this control, so the name has to exist in the
  // table.
  ASSERT_NE(FindControl(kGridFollows), nullptr);
}

TEST(LayoutControls, ColumnDigitsCaptionKeepsItsBlanks) {
  const ControlSpec *label22 = FindControl("Label22");
  ASSERT_NE(label22, nullptr);
  const std::string_view caption = label22->text;
  EXPECT_EQ(caption.size(), 146u);
  // Two blanks, then the digits 1 to E separated by these runs of blanks.
  const int runs[] = {2, 10, 8, 11, 10, 11, 9, 10, 11, 10, 10, 10, 11, 9};
  std::string expected;
  const char *digits = "123456789ABCDE";
  // Appends each run of blanks and then its digit, starting with the two leading blanks: 132
  // blanks and 14 digits make 146.
  for (int i = 0; i < 14; ++i) expected += std::string(static_cast<std::size_t>(runs[i]), ' ') + digits[i];
  EXPECT_EQ(caption, expected);
}

TEST(LayoutControls, StartVisibilityShowsTheModelsStartView) {
  // Of the three views over the listing area, the table shows at start the
  // one that an empty program model shows.
  for (const std::string_view view : {"List1", "List2", "Text3"}) {
    const ControlSpec *control = FindControl(view);
    ASSERT_NE(control, nullptr);
    // Exactly List1 may be visible, which has to agree with Option1 being the option marked below.
    EXPECT_EQ(control->visibleAtStart, view == "List1") << view;
  }
  EXPECT_TRUE(FindControl("Option1")->markedAtStart);
}

// Advances are pixel widths per character, targets the wanted centre of each word. In "blanks
// widened" the second word is 6 wide and centred on 21, so it must start at 18; the first word
// ends at 6, which leaves 12 pixels for two blanks, 6 each.
TEST(ColumnDigits, EachRunOfBlanksCentresTheNextWordOnItsTarget) {
  struct Row {
    const char *name;
    std::string caption;
    std::vector<int> advances;
    std::vector<double> targets;
    std::vector<int> expected;
  };
  // In "fractions carried over" the 2 should start at 9.5, so its blank is 3.5, rounded to 4. The
  // 2 then ends at 16 and the 3 starts at 19, so that blank is 3: the error does not add up. In
  // "leading blanks" 9 pixels fall on two blanks as 5 and 4, the odd pixel going to the first.
  const Row rows[] = {
      {"already in place", "1  2", {6, 3, 3, 6}, {3, 15}, {6, 3, 3, 6}},
      {"blanks widened", "1  2", {6, 3, 3, 6}, {3, 21}, {6, 6, 6, 6}},
      {"blanks narrowed", "1  2", {6, 3, 3, 6}, {3, 13}, {6, 2, 2, 6}},
      {"fractions carried over", "1 2 3", {6, 3, 6, 3, 6}, {3, 12.5, 22}, {6, 4, 6, 3, 6}},
      {"every run on its own", "1 2  3", {6, 2, 6, 2, 2, 6}, {3, 13, 23}, {6, 4, 6, 2, 2, 6}},
      {"leading blanks", "  1", {3, 3, 6}, {12}, {5, 4, 6}},
      {"a word of two characters", "1 AB", {6, 3, 6, 6}, {3, 16}, {6, 4, 6, 6}},
      {"words without a target keep their spacing", "1 2 3", {6, 3, 6, 3, 6}, {3, 15}, {6, 6, 6, 3, 6}},
      {"no blanks, no change", "12", {6, 6}, {10}, {6, 6}},
      {"never narrower than nothing", "1 2", {6, 3, 6}, {3, 0}, {6, 0, 6}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SpreadBlanks(row.caption, row.advances, row.targets), row.expected);
  }
}

TEST(ColumnDigits, TargetsAreTheColumnCentresFromTheLabelsLeftEdge) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    const std::vector<double> targets = ColumnDigitTargets(dpi);
    ASSERT_EQ(targets.size(), 14u);
    const int labelLeft = ScaleRect(FindControl(kColumnDigitsLabel)->rect, ControlKind::Label, dpi).left;
    for (int column = 1; column <= 0xE; ++column) {
      // Columns A and B are widest from row 3 on.
      const PixelRect cell = ScaleRect(GridCellRect(column, 3), ControlKind::PushButton, dpi);
      // Targets count from the label's left edge, so it is added back. At 96 dpi column 1 is
      // centred on 152 + 20 = 172 and the label starts at 160, giving a target of 12. Centres of
      // odd widths end in .5, so the targets must not be rounded.
      EXPECT_DOUBLE_EQ(targets[static_cast<std::size_t>(column - 1)] + labelLeft, cell.left + cell.width / 2.0)
          << column;
    }
  }
}

TEST(LayoutControls, TabOrderTakesEveryControlTheUserWorksWithOnce) {
  const std::vector<std::string_view> order = TabOrder();
  std::set<std::string_view> seen;
  std::size_t grid = 0;
  for (const std::string_view name : order) {
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    // A name that the control table does not know is taken for a grid button; the total below then
    // has to match the grid, hidden button included.
    if (const ControlSpec *control = FindControl(name)) {
      EXPECT_NE(control->kind, ControlKind::Label) << name;
      EXPECT_NE(control->kind, ControlKind::Frame) << name;
      EXPECT_NE(control->kind, ControlKind::Line) << name;
    } else {
      ++grid;
    }
  }
  EXPECT_EQ(grid, GridButtons().size());
  // The grid follows the listing's views, the device panel comes last.
  const auto at = [&](std::string_view name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_EQ(at("Grid10"), at(kGridFollows) + 1);
  EXPECT_EQ(order.front(), "List1");
  EXPECT_EQ(order.back(), "Text2");
}

TEST(LayoutKeyboard, ArrowKeysPassOverEmptyCellsAndStopAtTheEdges) {
  // A name holds column and row as its two hex digits, so Right raises the first and Down the
  // second. Where there is nowhere to go, the expected target is the start itself, and a name
  // outside the grid also comes back unchanged.
  const struct {
    const char *from;
    GridMove move;
    const char *to;
  } kCases[] = {
      {"Grid40", GridMove::Right, "Grid80"},     // row 0 is empty under columns 5 to 7
      {"GridB0", GridMove::Right, "GridD0"},     // and under "Skip if"
      {"Grid4A", GridMove::Right, "Grid6A"},     // past the hidden 0x5A
      {"Grid7A", GridMove::Right, "Grid9A"},     // past "Page", which ends at row 7
      {"Grid4B", GridMove::Right, "Grid9B"},     // row B is empty under columns 5 to 8
      {"Grid9B", GridMove::Left, "Grid4B"},
      {"Grid59", GridMove::Down, "Grid59"},      // nothing shown below it
      {"GridE0", GridMove::Down, "GridE0"},
      {"GridE0", GridMove::Right, "GridE0"},
      {"Grid10", GridMove::Left, "Grid10"},
      {"Grid10", GridMove::Up, "Grid10"},
      {"Grid1F", GridMove::Up, "Grid1E"},
      {"Grid61", GridMove::Up, "Grid61"},        // row 0 of column 6 is empty
      {"Grid1F", GridMove::RowEnd, "GridDF"},
      {"GridDF", GridMove::RowStart, "Grid1F"},
      {"Grid80", GridMove::RowEnd, "GridE0"},
      {"Command188", GridMove::Right, "Command188"},  // no grid button
  };
  for (const auto &test : kCases) {
    // The move is cast to an int because a scoped enum cannot be written to the stream directly.
    EXPECT_EQ(GridNeighbour(test.from, test.move), std::string_view(test.to)) << test.from << " " << static_cast<int>(test.move);
  }
}

// Walks the grid breadth first from the entry button, following all four arrows from each button
// it meets.
TEST(LayoutKeyboard, EveryShownGridButtonIsReachedFromTheEntryAndNoneHidden) {
  std::set<std::string_view> reached{kGridEntry};
  std::deque<std::string_view> next{kGridEntry};
  while (!next.empty()) {
    const std::string_view from = next.front();
    next.pop_front();
    for (const GridMove move : {GridMove::Left, GridMove::Right, GridMove::Up, GridMove::Down}) {
      const std::string_view to = GridNeighbour(from, move);
      // A button is queued just the first time it is reached. A move that stays in place returns a
      // known name and adds nothing, so the walk ends.
      if (reached.insert(to).second) next.push_back(to);
    }
  }
  std::set<std::string_view> shown;
  for (const GridButtonSpec &button : GridButtons()) {
    if (button.visible) shown.insert(button.name);
  }
  // Equality checks both directions: a shown button that no arrow reaches would be missing on the
  // left, and a hidden one that is reached would be extra there.
  EXPECT_EQ(reached, shown);
}

TEST(LayoutKeyboard, TabStopsHoldTheGridAndTheOptionsOnceAndReachOpenWithinTen) {
  const std::vector<std::string_view> stops = TabStops();
  EXPECT_EQ(stops.front(), "List1");
  // Returns the number of stops when the name is not among them, which is what the loop below uses
  // to prove absence.
  const auto at = [&](std::string_view name) { return std::find(stops.begin(), stops.end(), name) - stops.begin(); };
  // The whole grid is a single stop, its entry button; the arrow keys do the rest.
  EXPECT_EQ(at(kGridEntry), at("List1") + 1);
  EXPECT_LE(at("Command188"), 10);
  for (const std::string_view name : {"List2", "Text3", "Option2", "Option3", "Grid11", "Grid5A"}) {
    EXPECT_EQ(at(name), static_cast<std::ptrdiff_t>(stops.size())) << name;
  }
}

TEST(LayoutAccess, KeysAndNamesBelongToControlsTheUserWorksWith) {
  std::map<char, std::vector<std::string_view>> byKey;
  const std::vector<std::string_view> order = TabOrder();
  for (const ControlAccess &access : AccessTable()) {
    const ControlSpec *control = FindControl(access.control);
    ASSERT_NE(control, nullptr) << access.control;
    const bool label = control->kind == ControlKind::Label;
    // A key belongs to a control the user works with; a label has none.
    EXPECT_EQ(std::find(order.begin(), order.end(), access.control) != order.end(), !label) << access.control;
    EXPECT_EQ(access.accessKey >= 'A' && access.accessKey <= 'Z', !label) << access.control;
    if (!label) byKey[access.accessKey].push_back(access.control);
    // A text box, a list and a label whose caption is a value need their name
    // here; a button or option has its caption.
    const bool named = label || control->kind == ControlKind::TextBox ||
                       control->kind == ControlKind::MultiLineTextBox || control->kind == ControlKind::ListBox;
    EXPECT_EQ(!access.accessibleName.empty(), named) << access.control;
    if (access.onEnter != Command::None || access.toolTip) {
      EXPECT_EQ(control->kind, ControlKind::TextBox) << access.control;
    }
  }
  // Only the three views of the listing, never shown together, share a key.
  for (const auto &[key, controls] : byKey) {
    if (controls.size() > 1) {
      EXPECT_EQ(controls, (std::vector<std::string_view>{"List1", "List2", "Text3"})) << key;
    }
  }
  EXPECT_EQ(FindAccess("Text2")->onEnter, Command::OpenPort);
  EXPECT_TRUE(FindAccess("Text2")->toolTip);
  EXPECT_EQ(AccessKeyText('O'), "Alt+O");
  EXPECT_EQ(AccessKeyText(0), "");
}

TEST(LayoutAccess, GridButtonsAreNamedByCaptionAndMnemonicAndTippedByByteAndMnemonic) {
  const struct {
    const char *button;
    const char *name;
    const char *toolTip;
  } kCases[] = {
      {"Grid10", "= 0, Port=0", "10: Port=0"},
      {"Grid29", "1 s, Wait 1 s", "29: Wait 1 s"},  // the caption's leading blank goes
      {"GridDA", "A, Call 0A", "DA: Call 0A"},      // the code text ": DA  : " holds more than the byte
  };
  for (const auto &test : kCases) {
    // The iterators come from separate calls and are compared with each other, so GridButtons()
    // must refer to the same container each time.
    const auto button = std::find_if(GridButtons().begin(), GridButtons().end(),
                                     [&](const GridButtonSpec &spec) { return spec.name == test.button; });
    ASSERT_NE(button, GridButtons().end()) << test.button;
    // The name joins caption and mnemonic with a comma, the tool tip joins the byte in hex and the
    // mnemonic with a colon: 0x10 gives "= 0, Port=0" and "10: Port=0".
    EXPECT_EQ(button->accessibleName, test.name);
    EXPECT_EQ(button->toolTip, test.toolTip);
  }
  // The seven buttons captioned "0" and all the others can be told apart.
  std::set<std::string> names;
  for (const GridButtonSpec &button : GridButtons()) {
    if (button.visible) {
      // The hidden button is left out, so uniqueness is required just among buttons that can be
      // reached.
      EXPECT_TRUE(names.insert(button.accessibleName).second) << button.accessibleName;
    }
  }
}

}  // namespace
}  // namespace opgrid::window
