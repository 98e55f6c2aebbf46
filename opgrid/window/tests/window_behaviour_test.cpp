// The window's behaviour, written once and run on every renderer (Qt
// offscreen, Win32 under Wine) through RendererDriver: the start-up state and
// the geometry as the layout table gives them, the tab order, and what each
// click does to the lists, the text and the views, and which device operation
// it starts. Expected values come from the layout table, its scaling and the
// instruction catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/instruction_catalogue.h"
#include "editor/program_listing.h"
#include "renderer_driver.h"
#include "window/layout_table.h"

namespace {

using namespace opgrid::window;
using window_test::DrawnFont;
using window_test::MakeRendererDriver;
using window_test::RendererDriver;

class WindowBehaviour : public ::testing::Test {
 protected:
  void SetUp() override { window_ = MakeRendererDriver(); }
  void Fresh() { window_.reset(), window_ = MakeRendererDriver(); }
  void ClickAll(const std::vector<std::string> &names) {
    for (const std::string &name : names) window_->Click(name);
  }
  PixelRect Scaled(const TwipsRect &rect, ControlKind kind) const { return ScaleRect(rect, kind, window_->Dpi()); }

  std::unique_ptr<RendererDriver> window_;
};

void ExpectRect(const PixelRect &actual, const PixelRect &expected) {
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
}

// --- Start-up state and geometry ---------------------------------------------------

TEST_F(WindowBehaviour, OpensWithTheCaptionAndClientAreaOfTheLayout) {
  EXPECT_EQ(window_->Caption(), kWindowCaption);
  const PixelRect client = window_->ClientArea();
  EXPECT_EQ(client.width, ScaleTwips(kClientWidthTwips, window_->Dpi()));
  EXPECT_EQ(client.height, ScaleTwips(kClientHeightTwips, window_->Dpi()));
}

TEST_F(WindowBehaviour, EveryControlStartsAsTheTableSays) {
  for (const ControlSpec &spec : FormControls()) {
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_EQ(window_->Visible(spec.name), spec.visibleAtStart);
    switch (spec.kind) {
      case ControlKind::ListBox:
        EXPECT_TRUE(window_->Lines(spec.name).empty());
        EXPECT_EQ(window_->SelectedLine(spec.name), std::nullopt);
        break;
      case ControlKind::OptionButton:
        EXPECT_EQ(window_->Marked(spec.name), spec.markedAtStart);
        EXPECT_EQ(window_->Text(spec.name), spec.text);
        break;
      case ControlKind::Line:
        break;
      default:
        EXPECT_EQ(window_->Text(spec.name), spec.text);
    }
  }
  int shown = 0;
  for (const GridButtonSpec &button : GridButtons()) {
    SCOPED_TRACE(button.name);
    EXPECT_EQ(window_->Visible(button.name), button.visible);
    EXPECT_EQ(window_->Text(button.name), button.entry->caption);
    shown += window_->Visible(button.name) ? 1 : 0;
  }
  EXPECT_EQ(shown, 181);
}

TEST_F(WindowBehaviour, EveryControlHasTheTablesRectangleAndFontAtTheWindowsDpi) {
  const int dpi = window_->Dpi();
  for (const ControlSpec &spec : FormControls()) {
    SCOPED_TRACE(std::string(spec.name));
    PixelRect expected = Scaled(spec.rect, spec.kind);
    if (!spec.parent.empty()) {
      // Positions inside a frame count from the frame's corner.
      const PixelRect frame = Scaled(FindControl(spec.parent)->rect, ControlKind::Frame);
      expected.left += frame.left;
      expected.top += frame.top;
    }
    ExpectRect(window_->RectOf(spec.name), expected);
    if (spec.kind == ControlKind::Line) continue;
    const DrawnFont font = spec.font ? DrawnFont{std::string(spec.font->family),
                                                 ScaleFont(spec.font->hundredthsOfPoint, dpi), spec.font->bold}
                                     : window_->StandardFont();
    EXPECT_EQ(window_->FontOf(spec.name), font);
  }
  for (const GridButtonSpec &button : GridButtons()) {
    SCOPED_TRACE(button.name);
    ExpectRect(window_->RectOf(button.name), Scaled(button.rect, ControlKind::PushButton));
    EXPECT_EQ(window_->FontOf(button.name), window_->StandardFont());
  }
  // The last column ends at the client area's right edge.
  const PixelRect last = window_->RectOf(GridButtons().back().name);
  EXPECT_EQ(last.left + last.width, window_->ClientArea().width);
}

TEST_F(WindowBehaviour, TheTabKeyFollowsTheTablesOrder) {
  const std::vector<std::string_view> order = TabOrder();
  EXPECT_EQ(window_->TabChain(), std::vector<std::string>(order.begin(), order.end()));
}

// --- Clicks on the program model's buttons and the views ------------------------

struct ClickCase {
  const char *name;
  std::vector<std::string> clicks;
  std::vector<std::string> listing;
  std::vector<std::string> bytes;
  std::optional<int> selected;  // in List1
  const char *visible;          // the one of List1, List2, Text3 that is shown
  const char *marked;           // the option that is marked
  const char *listingText;      // the text of Text3
};

const ClickCase kClickCases[] = {
    {"first instruction", {"Grid11"}, {"0: 11  Port=1"}, {" 17"}, 0, "List1", "Option1", ""},
    {"instruction and call", {"Grid11", "GridDC"}, {"0: 11  Port=1", "1: DC  Call 0C"}, {" 17", " 220"}, 1, "List1",
     "Option1", ""},
    {"FF pair on an empty program", {"Command195"}, {"0: FF ", "1: FF "}, {" 255", " 255"}, 1, "List1", "Option1", ""},
    {"FF pair after five instructions",
     {"Grid11", "Grid12", "Grid13", "Grid14", "Grid15", "Command195"},
     {"0: 11  Port=1", "1: 12  Port=2", "2: 13 Port=3", "3: 14  Port=4", "4: 15  Port=5", "5: FF ", "6: FF "},
     {" 17", " 18", " 19", " 20", " 21", " 255", " 255"},
     6,
     "List1",
     "Option1",
     ""},
    // Removing the selected last line leaves no line selected.
    {"delete after the FF pair", {"Command195", "Command115"}, {"0: FF "}, {" 255"}, std::nullopt, "List1", "Option1",
     ""},
    {"delete down to nothing and once more", {"Grid11", "Grid12", "Command115", "Command115", "Command115"}, {}, {},
     std::nullopt, "List1", "Option1", ""},
    {"byte view", {"Grid11", "Option2"}, {"0: 11  Port=1"}, {" 17"}, 0, "List2", "Option2", ""},
    {"append while the byte view is shown", {"Option2", "GridDC"}, {"0: DC  Call 0C"}, {" 220"}, 0, "List2", "Option2",
     ""},
    {"appends and deletes keep the view", {"Option2", "Grid11", "Command195", "Command115"},
     {"0: 11  Port=1", "1: FF "}, {" 17", " 255"}, std::nullopt, "List2", "Option2", ""},
    {"listing text", {"Grid11", "GridDC", "Option3"}, {"0: 11  Port=1", "1: DC  Call 0C"}, {" 17", " 220"}, 1,
     "Text3", "Option3", "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n"},
    {"listing text of an empty program", {"Option3"}, {}, {}, std::nullopt, "Text3", "Option3", "\r\n"},
    {"= 0 echoes into the shown text",
     {"Grid11", "GridDC", "Option3", "Grid10"},
     {"0: 11  Port=1", "1: DC  Call 0C", "2: 10   Port=0"},
     {" 17", " 220", " 16"},
     2,
     "Text3",
     "Option3",
     "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n2: 10   Port=0\r\n"},
    {"= 0 echoes into the hidden text too", {"Grid10"}, {"0: 10   Port=0"}, {" 16"}, 0, "List1", "Option1",
     "0: 10   Port=0\r\n"},
    {"other instructions leave the shown text alone",
     {"Grid11", "Option3", "Grid12", "Grid7A"},
     {"0: 11  Port=1", "1: 12  Port=2", "2: 7A  Not A"},
     {" 17", " 18", " 122"},
     2,
     "Text3",
     "Option3",
     "0: 11  Port=1\r\n\r\n"},
    {"delete leaves the shown text alone", {"Grid11", "Option3", "Command115"}, {}, {}, std::nullopt, "Text3",
     "Option3", "0: 11  Port=1\r\n\r\n"},
    {"text, then bytes", {"Grid11", "Option3", "Option2"}, {"0: 11  Port=1"}, {" 17"}, 0, "List2", "Option2",
     "0: 11  Port=1\r\n\r\n"},
    {"new program from the byte view", {"Grid11", "Option2", "Command114"}, {}, {}, std::nullopt, "List1", "Option2",
     ""},
    {"new program from the text view", {"Grid11", "Option3", "Command114"}, {}, {}, std::nullopt, "List1", "Option3",
     ""},
    {"the marked option shows its view again after a new program", {"Option2", "Command114", "Option2"}, {}, {},
     std::nullopt, "List2", "Option2", ""},
    {"back to the listing", {"Grid11", "Option3", "Option1"}, {"0: 11  Port=1"}, {" 17"}, 0, "List1", "Option1",
     "0: 11  Port=1\r\n\r\n"},
};

TEST_F(WindowBehaviour, ClicksAppendInstructionsAndSwitchViews) {
  for (const ClickCase &row : kClickCases) {
    SCOPED_TRACE(row.name);
    Fresh();
    ClickAll(row.clicks);
    EXPECT_EQ(window_->Lines("List1"), row.listing);
    EXPECT_EQ(window_->Lines("List2"), row.bytes);
    EXPECT_EQ(window_->SelectedLine("List1"), row.selected);
    EXPECT_EQ(window_->SelectedLine("List2"), std::nullopt);
    for (const char *view : {"List1", "List2", "Text3"}) {
      EXPECT_EQ(window_->Visible(view), std::string(view) == row.visible) << view;
    }
    for (const char *option : {"Option1", "Option2", "Option3"}) {
      EXPECT_EQ(window_->Marked(option), std::string(option) == row.marked) << option;
    }
    EXPECT_EQ(window_->Text("Text3"), row.listingText);
    EXPECT_TRUE(window_->DeviceCalls().empty());
  }
}

TEST_F(WindowBehaviour, EveryShownGridButtonAppendsItsOwnEntry) {
  int address = 0;
  for (const GridButtonSpec &button : GridButtons()) {
    if (!button.visible) continue;
    window_->Click(button.name);
    ++address;
  }
  const std::vector<std::string> lines = window_->Lines("List1");
  const std::vector<std::string> bytes = window_->Lines("List2");
  ASSERT_EQ(lines.size(), 181u);
  ASSERT_EQ(bytes.size(), 181u);
  int index = 0;
  for (const GridButtonSpec &button : GridButtons()) {
    if (!button.visible) continue;
    const opgrid::editor::CatalogueEntry &entry = *button.entry;
    SCOPED_TRACE(button.name);
    const auto at = static_cast<std::size_t>(index);
    EXPECT_EQ(lines[at], opgrid::editor::HexText(index) + std::string(entry.codeText) + std::string(entry.mnemonic));
    EXPECT_EQ(bytes[at], opgrid::editor::DecimalText(entry.value));
    ++index;
  }
  EXPECT_EQ(window_->SelectedLine("List1"), std::optional<int>(address - 1));
}

TEST_F(WindowBehaviour, ClickingALineSelectsItAndDeletingStillRemovesTheLast) {
  ClickAll({"Grid11", "Grid12", "Grid13"});
  window_->ClickLine("List1", 0);
  EXPECT_EQ(window_->SelectedLine("List1"), std::optional<int>(0));
  window_->Click("Command115");
  EXPECT_EQ(window_->Lines("List1"), (std::vector<std::string>{"0: 11  Port=1", "1: 12  Port=2"}));
  EXPECT_EQ(window_->Lines("List2"), (std::vector<std::string>{" 17", " 18"}));
  EXPECT_EQ(window_->SelectedLine("List1"), std::optional<int>(0));
  // Selecting changed nothing else.
  EXPECT_TRUE(window_->Visible("List1"));
  EXPECT_EQ(window_->Text("Text3"), "");
}

TEST_F(WindowBehaviour, TypedListingTextStaysUntilTheViewIsChosenAgain) {
  window_->Click("Option3");
  window_->Type("Text3", "Notiz");
  // A later echo goes after what the user typed ...
  window_->Click("Grid10");
  EXPECT_EQ(window_->Text("Text3"), "Notiz0: 10   Port=0\r\n");
  // ... and choosing the view again rebuilds the text without it.
  window_->Click("Option3");
  EXPECT_EQ(window_->Text("Text3"), "0: 10   Port=0\r\n\r\n");
}

// --- The device panel and closing -------------------------------------------------

TEST_F(WindowBehaviour, DevicePanelButtonsStartTheirOperation) {
  for (const window_test::DeviceButton &row : window_test::kDeviceButtons) {
    SCOPED_TRACE(row.button);
    Fresh();
    window_->Click("Grid11");
    window_->Click(row.button);
    EXPECT_EQ(window_->DeviceCalls(), std::vector<std::string>{row.operation});
    // The device panel only reads the program.
    EXPECT_EQ(window_->Lines("List1"), std::vector<std::string>{"0: 11  Port=1"});
  }
}

TEST_F(WindowBehaviour, ClosingTheWindowClosesThePort) {
  window_->Close();
  EXPECT_EQ(window_->DeviceCalls(), std::vector<std::string>{"WindowClosing"});
}

}  // namespace
