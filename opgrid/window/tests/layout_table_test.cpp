// The window's layout as data: the unit rules, the grid laid out from the
// catalogue, and the consistency of the control table. What each control
// shows and where is checked on the rendered window (form1_layout_test).
#include "window/layout_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace opgrid::window {
namespace {

TEST(LayoutUnits, TwipsBecomePixelsAtFifteenPerPixelRoundedToTheNearest) {
  struct Case {
    int twips;
    int pixels;
  };
  for (const Case c : {Case{0, 0}, Case{15, 1}, Case{255, 17}, Case{600, 40}, Case{7, 0}, Case{8, 1},
                       Case{3650, 243}, Case{5795, 386}, Case{12135, 809}, Case{8340, 556}}) {
    EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips << " twips";
  }
}

TEST(LayoutUnits, PointSizesBecomePixelSizesAt96Dpi) {
  EXPECT_EQ(FontPixelSize(825), 11);
  EXPECT_EQ(FontPixelSize(975), 13);
  EXPECT_EQ(FontPixelSize(1200), 16);
  EXPECT_EQ(FontPixelSize(1350), 18);
}

TEST(LayoutUnits, RectanglesRoundBothEdgesSoNeighboursStayFlush) {
  // Column 2 of the grid is 650 twips wide: 43.33 pixels.
  const PixelRect wait = ToPixels({3000, 600, 650, 375});
  EXPECT_EQ(wait.left, 200);
  EXPECT_EQ(wait.width, 43);
  EXPECT_EQ(wait.height, 25);
  const PixelRect line = ToPixels({120, 6480, 11880, 0}, ControlKind::Line);
  EXPECT_EQ(line.left, 8);
  EXPECT_EQ(line.top, 432);
  EXPECT_EQ(line.width, 792);
  EXPECT_EQ(line.height, 1);
}

TEST(LayoutGrid, OneButtonPerCatalogueEntryInItsColumnAndRow) {
  // Left edge and width by command nibble; columns A and B are wider from
  // data nibble 3 on.
  struct Column {
    int left;
    int width;
    int widthFromRow3;
  };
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
    EXPECT_EQ(button.rect.width, entry.dataNibble >= 3 ? column.widthFromRow3 : column.width);
    EXPECT_EQ(button.rect.top, 600 + 360 * entry.dataNibble);
    EXPECT_EQ(button.rect.height, 375);
    EXPECT_EQ(button.visible, entry.value != 0x5A);
    EXPECT_TRUE(names.insert(button.name).second) << "name used twice";
    shown += button.visible ? 1 : 0;
  }
  EXPECT_EQ(shown, 181);
  EXPECT_EQ(buttons.front().name, "Grid10");
  EXPECT_EQ(buttons.back().name, "GridE0");
  EXPECT_EQ(buttons.back().rect.left + buttons.back().rect.width, kClientWidthTwips);
}

TEST(LayoutControls, HeaderLabelsNameTheirColumnsAsTheCatalogueDoes) {
  const char *labels[15] = {nullptr,   "Label1",  "Label2",  "Label3",  "Label4",  "Label5",  "Label6",  "Label18",
                            "Label8",  "Label9",  "Label12", "Label13", "Label14", "Label15", "Label17"};
  for (int column = 1; column <= 0xE; ++column) {
    const ControlSpec *label = FindControl(labels[column]);
    ASSERT_NE(label, nullptr) << labels[column];
    EXPECT_EQ(label->text, editor::HeaderLabel(column)) << labels[column];
  }
}

TEST(LayoutControls, NamesAreUniqueAndEveryControlLiesInsideItsParent) {
  std::set<std::string_view> names;
  for (const GridButtonSpec &button : GridButtons()) names.insert(button.name);
  for (const ControlSpec &control : FormControls()) {
    SCOPED_TRACE(std::string(control.name));
    EXPECT_TRUE(names.insert(control.name).second) << "name used twice";
    int width = kClientWidthTwips;
    int height = kClientHeightTwips;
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
  for (int i = 0; i < 14; ++i) expected += std::string(static_cast<std::size_t>(runs[i]), ' ') + digits[i];
  EXPECT_EQ(caption, expected);
}

}  // namespace
}  // namespace opgrid::window
