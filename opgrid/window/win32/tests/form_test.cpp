// The window as the system sees it: its controls, enumerated from inside the
// process, against the layout table, and clicks that go through the system's
// own buttons into the program model. No device operation runs here, so no
// lineio is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "window/layout_table.h"
#include "window/win32/form.h"

namespace {

using namespace win32_test;
using opgrid::window::ControlKind;
using opgrid::window::ControlSpec;
using opgrid::window::FontSpec;
using opgrid::window::PixelRect;
namespace layout = opgrid::window;
namespace win32 = opgrid::window::win32;

class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { win32::DeclareDpiAware(); }

  void SetUp() override {
    form_ = std::make_unique<win32::Form>();
    ASSERT_NE(form_->Handle(), nullptr);
    form_->Show(SW_SHOWNORMAL);
    Pump();
  }
  void TearDown() override { form_.reset(); }

  HWND Control(std::string_view name) const {
    HWND control = form_->Control(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void ClickAll(const std::vector<std::string> &names) {
    for (const std::string &name : names) Click(Control(name));
  }
  bool Visible(std::string_view name) const { return IsWindowVisible(form_->Control(name)) != FALSE; }
  bool Checked(std::string_view name) const {
    return SendMessageW(form_->Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  // A rectangle of the layout table as the window's pixels.
  PixelRect Scaled(const opgrid::window::TwipsRect &rect, ControlKind kind) const {
    return win32::ScaleRect(rect, kind, form_->Dpi());
  }

  std::unique_ptr<win32::Form> form_;
};

// The DPI that the system is set to for this run (scripts/windows-app-tests.sh
// runs the window's layout checks at more than one).
int ExpectedDpi() {
  const char *dpi = std::getenv("OPGRID_TEST_DPI");
  return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

// --- Scaling -------------------------------------------------------------------

TEST(ScalingTest, TwipsAndPointsToPixelsAtSeveralDpi) {
  struct Row {
    const char *name;
    int twips;
    int hundredthsOfPoint;
    int dpi;
    int pixels;
    int fontPixels;
  };
  const Row rows[] = {
      {"client width at 96", 12135, 825, 96, 809, 11},
      {"client height at 96", 8340, 975, 96, 556, 13},
      {"half pixel rounds up at 96", 7, 1200, 96, 0, 16},
      {"8 twips at 96", 8, 1350, 96, 1, 18},
      {"client width at 120", 12135, 825, 120, 1011, 14},
      {"client width at 144", 12135, 825, 144, 1214, 17},
      {"client height at 144", 8340, 1350, 144, 834, 27},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(win32::ScaleTwips(row.twips, row.dpi), row.pixels);
    EXPECT_EQ(win32::ScaleFont(row.hundredthsOfPoint, row.dpi), row.fontPixels);
  }
  // At 96 the layout table's own rule holds for every control.
  auto expectSameAt96 = [](const opgrid::window::TwipsRect &rect, ControlKind kind) {
    const PixelRect expected = layout::ToPixels(rect, kind);
    const PixelRect scaled = win32::ScaleRect(rect, kind, 96);
    EXPECT_EQ(scaled.left, expected.left);
    EXPECT_EQ(scaled.top, expected.top);
    EXPECT_EQ(scaled.width, expected.width);
    EXPECT_EQ(scaled.height, expected.height);
  };
  for (const ControlSpec &spec : layout::FormControls()) {
    SCOPED_TRACE(std::string(spec.name));
    expectSameAt96(spec.rect, spec.kind);
  }
  for (const layout::GridButtonSpec &spec : layout::GridButtons()) {
    SCOPED_TRACE(spec.name);
    expectSameAt96(spec.rect, ControlKind::PushButton);
  }
}

// --- The window and its controls -------------------------------------------------

// The window is laid out at the system's DPI, not stretched by the system:
// everything below is in the pixels of that DPI.
TEST_F(FormTest, LaysOutAtTheSystemDpi) {
  EXPECT_EQ(form_->Dpi(), ExpectedDpi());
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(form_->Dpi(), GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
}

TEST_F(FormTest, OpensCentredWithCaptionAndClientSize) {
  EXPECT_EQ(WindowText(form_->Handle()), "YKV-PROGRAMMIERHILFE 2");
  EXPECT_TRUE(IsWindowVisible(form_->Handle()));
  RECT client{};
  GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(client.right, win32::ScaleTwips(layout::kClientWidthTwips, form_->Dpi()));
  EXPECT_EQ(client.bottom, win32::ScaleTwips(layout::kClientHeightTwips, form_->Dpi()));

  RECT frame{};
  GetWindowRect(form_->Handle(), &frame);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);
}

struct Expected {
  std::string className;
  DWORD typeMask;   // the style bits that tell the control's type
  DWORD typeStyle;  // their value
  DWORD required;   // further style bits that must be set
  DWORD forbidden;  // style bits that must not be set
};

// A label's caption is broken onto further lines where the table says so and
// its box holds at least two lines; the column digits are drawn by the window.
Expected ExpectedFor(const ControlSpec &spec, HWND control) {
  const bool wraps = spec.wrapsCaption;
  switch (spec.kind) {
    case ControlKind::Label: {
      if (spec.name == win32::kColumnDigitsLabel) return {"Static", SS_TYPEMASK, SS_OWNERDRAW, 0, 0};
      const int lineHeight = win32::LineHeight(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
      const bool twoLines = RectInParent(control).bottom - RectInParent(control).top >= 2 * lineHeight;
      return {"Static", SS_TYPEMASK, static_cast<DWORD>(wraps && twoLines ? SS_LEFT : SS_LEFTNOWORDWRAP), 0, 0};
    }
    case ControlKind::PushButton:
      return {"Button", BS_TYPEMASK, BS_PUSHBUTTON, static_cast<DWORD>(wraps ? BS_MULTILINE : 0), 0};
    case ControlKind::ListBox:
      // The list shows its scroll bar (and sets WS_VSCROLL) only when it needs one.
      return {"ListBox", 0, 0, LBS_NOTIFY, LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_SORT};
    case ControlKind::TextBox:
      return {"Edit", 0, 0, 0, ES_MULTILINE | ES_READONLY};
    case ControlKind::MultiLineTextBox:
      return {"Edit", 0, 0, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, ES_READONLY};
    case ControlKind::Frame:
      return {"Button", BS_TYPEMASK, BS_GROUPBOX, 0, 0};
    case ControlKind::OptionButton:
      return {"Button", BS_TYPEMASK, BS_AUTORADIOBUTTON, 0, 0};
    case ControlKind::Line:
      return {"Static", SS_TYPEMASK, SS_LEFT, 0, 0};
  }
  return {};
}

void ExpectRect(HWND control, PixelRect expected) {
  const RECT actual = RectInParent(control);
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.right - actual.left, expected.width);
  EXPECT_EQ(actual.bottom - actual.top, expected.height);
}

void ExpectFont(HWND control, const FontSpec &font, int dpi) {
  HFONT handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  ASSERT_NE(handle, nullptr);
  LOGFONTW logFont{};
  ASSERT_NE(GetObjectW(handle, sizeof logFont, &logFont), 0);
  EXPECT_EQ(Utf8FromWide(logFont.lfFaceName), font.family);
  EXPECT_EQ(-logFont.lfHeight, win32::ScaleFont(font.hundredthsOfPoint, dpi));
  EXPECT_EQ(logFont.lfWeight >= FW_BOLD, font.bold);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM collected) {
  reinterpret_cast<std::vector<HWND> *>(collected)->push_back(child);
  return TRUE;
}

TEST_F(FormTest, ChildControlsMatchTheLayoutTable) {
  const int dpi = form_->Dpi();
  std::vector<HWND> children;
  EnumChildWindows(form_->Handle(), &CollectChild, reinterpret_cast<LPARAM>(&children));
  const std::set<HWND> enumerated(children.begin(), children.end());
  ASSERT_EQ(children.size(), layout::FormControls().size() + layout::GridButtons().size());

  std::set<HWND> named;
  for (const ControlSpec &spec : layout::FormControls()) {
    SCOPED_TRACE(std::string(spec.name));
    HWND control = Control(spec.name);
    ASSERT_TRUE(enumerated.count(control));
    EXPECT_EQ(GetParent(control), form_->Handle());
    named.insert(control);

    const Expected expected = ExpectedFor(spec, control);
    EXPECT_EQ(ClassName(control), expected.className);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    EXPECT_EQ(style & expected.typeMask, expected.typeStyle);
    EXPECT_EQ(style & expected.required, expected.required);
    EXPECT_EQ(style & expected.forbidden, 0u);

    EXPECT_EQ(WindowText(control), spec.text);
    EXPECT_EQ(IsWindowVisible(control) != FALSE, spec.visibleAtStart);
    PixelRect rect = Scaled(spec.rect, spec.kind);
    if (!spec.parent.empty()) {
      // Positions inside a frame count from the frame's corner.
      const PixelRect frame = Scaled(layout::FindControl(spec.parent)->rect, ControlKind::Frame);
      rect.left += frame.left;
      rect.top += frame.top;
    }
    ExpectRect(control, rect);
    if (spec.kind != ControlKind::Line) ExpectFont(control, spec.font.value_or(win32::kStandardFont), dpi);
    if (spec.kind == ControlKind::OptionButton) {
      EXPECT_EQ(Checked(spec.name), spec.markedAtStart);
    }
  }

  int visibleButtons = 0;
  for (const layout::GridButtonSpec &spec : layout::GridButtons()) {
    SCOPED_TRACE(spec.name);
    HWND button = Control(spec.name);
    ASSERT_TRUE(enumerated.count(button));
    named.insert(button);
    EXPECT_EQ(ClassName(button), "Button");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(WindowText(button), spec.entry->caption);
    EXPECT_EQ(IsWindowVisible(button) != FALSE, spec.visible);
    ExpectRect(button, Scaled(spec.rect, ControlKind::PushButton));
    ExpectFont(button, win32::kStandardFont, dpi);
    visibleButtons += IsWindowVisible(button) ? 1 : 0;
  }
  EXPECT_EQ(visibleButtons, 181);
  EXPECT_FALSE(IsWindowVisible(Control("Grid5A")));
  // Nothing on the window that the table does not name.
  EXPECT_EQ(named, enumerated);
}

TEST_F(FormTest, LineIsDrawnInTheWorkspaceColour) {
  HWND line = Control("Line1");
  HDC dc = GetDC(line);
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(form_->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(line)));
  ReleaseDC(line, dc);
  EXPECT_EQ(brush, GetSysColorBrush(COLOR_APPWORKSPACE));
  // Other labels keep the system's own colours.
  HWND label = Control("Label7");
  dc = GetDC(label);
  const auto other = reinterpret_cast<HBRUSH>(
      SendMessageW(form_->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
  ReleaseDC(label, dc);
  EXPECT_NE(other, GetSysColorBrush(COLOR_APPWORKSPACE));
}

TEST_F(FormTest, StartState) {
  EXPECT_TRUE(Visible("List1"));
  EXPECT_FALSE(Visible("List2"));
  EXPECT_FALSE(Visible("Text3"));
  EXPECT_TRUE(Checked("Option1"));
  EXPECT_FALSE(Checked("Option2"));
  EXPECT_FALSE(Checked("Option3"));
  EXPECT_EQ(WindowText(Control("Label11")), "geschlossen");
  EXPECT_EQ(WindowText(Control("Label21")), "0");
  EXPECT_EQ(WindowText(Control("Text2")), "1");
  EXPECT_EQ(WindowText(Control("Text4")), "0");
  EXPECT_TRUE(ListEntries(Control("List1")).empty());
  EXPECT_TRUE(ListEntries(Control("List2")).empty());
}

// --- The column digits over the grid ------------------------------------------------

TEST(SpreadBlanksTest, EachRunOfBlanksCentresTheNextWordOnItsTarget) {
  struct Row {
    const char *name;
    std::wstring caption;
    std::vector<int> advances;
    std::vector<double> targets;
    std::vector<int> expected;
  };
  const Row rows[] = {
      {"already in place", L"1  2", {6, 3, 3, 6}, {3, 15}, {6, 3, 3, 6}},
      {"blanks widened", L"1  2", {6, 3, 3, 6}, {3, 21}, {6, 6, 6, 6}},
      {"blanks narrowed", L"1  2", {6, 3, 3, 6}, {3, 13}, {6, 2, 2, 6}},
      {"fractions carried over", L"1 2 3", {6, 3, 6, 3, 6}, {3, 12.5, 22}, {6, 4, 6, 3, 6}},
      {"every run on its own", L"1 2  3", {6, 2, 6, 2, 2, 6}, {3, 13, 23}, {6, 4, 6, 2, 2, 6}},
      {"leading blanks", L"  1", {3, 3, 6}, {12}, {5, 4, 6}},
      {"a word of two characters", L"1 AB", {6, 3, 6, 6}, {3, 16}, {6, 4, 6, 6}},
      {"words without a target keep their spacing", L"1 2 3", {6, 3, 6, 3, 6}, {3, 15}, {6, 6, 6, 3, 6}},
      {"no blanks, no change", L"12", {6, 6}, {10}, {6, 6}},
      {"never narrower than nothing", L"1 2", {6, 3, 6}, {3, 0}, {6, 0, 6}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(win32::SpreadBlanks(row.caption, row.advances, row.targets), row.expected);
  }
}

// The digits as drawn on the screen: each run of dark pixels in Label22
// stands over the middle of its grid column.
TEST_F(FormTest, ColumnDigitsStandOverTheirColumns) {
  HWND label = Control("Label22");
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const RECT box = RectInParent(label);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  HDC source = GetDC(label);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  ReleaseDC(label, source);
  std::vector<bool> ink(static_cast<std::size_t>(width));
  const COLORREF background = GetSysColor(COLOR_BTNFACE);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const COLORREF pixel = GetPixel(memory, x, y);
      if (pixel != CLR_INVALID && GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) + 120 <
                                      GetRValue(background) + GetGValue(background) + GetBValue(background)) {
        ink[static_cast<std::size_t>(x)] = true;
      }
    }
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  std::vector<double> centres;
  for (int x = 0; x < width;) {
    if (!ink[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    const int start = x;
    while (x < width && ink[static_cast<std::size_t>(x)]) ++x;
    centres.push_back(box.left + (start + x - 1) / 2.0);
  }
  ASSERT_EQ(centres.size(), 14u) << "one run of ink per digit 1 to E";
  for (int column = 1; column <= 14; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    const PixelRect cell = Scaled(layout::GridCellRect(column, 0x3), ControlKind::PushButton);
    EXPECT_NEAR(centres[static_cast<std::size_t>(column - 1)], cell.left + cell.width / 2.0, 2.0);
  }
}

// --- Clicks ------------------------------------------------------------------------

struct ClickCase {
  const char *name;
  std::vector<std::string> clicks;
  std::vector<std::string> listing;
  std::vector<std::string> bytes;
  int selected;             // in List1, -1 for none
  const char *visible;      // the one of List1, List2, Text3 that is shown
  const char *marked;       // the option that is marked
  const char *listingText;  // the text of Text3
};

const ClickCase kClickCases[] = {
    {"first instruction", {"Grid11"}, {"0: 11  Port=1"}, {" 17"}, 0, "List1", "Option1", ""},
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
    {"delete after the FF pair", {"Command195", "Command115"}, {"0: FF "}, {" 255"}, -1, "List1", "Option1", ""},
    {"delete on an empty program", {"Command115", "Command115"}, {}, {}, -1, "List1", "Option1", ""},
    {"byte view", {"Grid11", "Option2"}, {"0: 11  Port=1"}, {" 17"}, 0, "List2", "Option2", ""},
    {"append while the byte view is shown", {"Option2", "GridDC"}, {"0: DC  Call 0C"}, {" 220"}, 0, "List2", "Option2",
     ""},
    {"listing text", {"Grid11", "GridDC", "Option3"}, {"0: 11  Port=1", "1: DC  Call 0C"}, {" 17", " 220"}, 1,
     "Text3", "Option3", "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n"},
    {"listing text of an empty program", {"Option3"}, {}, {}, -1, "Text3", "Option3", "\r\n"},
    {"= 0 echoes into the shown text",
     {"Grid11", "GridDC", "Option3", "Grid10"},
     {"0: 11  Port=1", "1: DC  Call 0C", "2: 10   Port=0"},
     {" 17", " 220", " 16"},
     2,
     "Text3",
     "Option3",
     "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n2: 10   Port=0\r\n"},
    {"other instructions leave the shown text alone",
     {"Grid11", "Option3", "Grid12"},
     {"0: 11  Port=1", "1: 12  Port=2"},
     {" 17", " 18"},
     1,
     "Text3",
     "Option3",
     "0: 11  Port=1\r\n\r\n"},
    {"delete leaves the shown text alone", {"Grid11", "Option3", "Command115"}, {}, {}, -1, "Text3", "Option3",
     "0: 11  Port=1\r\n\r\n"},
    {"new program from the byte view", {"Grid11", "Option2", "Command114"}, {}, {}, -1, "List1", "Option2", ""},
    {"new program from the text view", {"Grid11", "Option3", "Command114"}, {}, {}, -1, "List1", "Option3", ""},
    {"back to the listing", {"Grid11", "Option3", "Option1"}, {"0: 11  Port=1"}, {" 17"}, 0, "List1", "Option1",
     "0: 11  Port=1\r\n\r\n"},
};

TEST_F(FormTest, ClicksAppendInstructionsAndSwitchViews) {
  for (const ClickCase &row : kClickCases) {
    SCOPED_TRACE(row.name);
    SetUp();  // a fresh window for every row
    ClickAll(row.clicks);
    EXPECT_EQ(ListEntries(Control("List1")), row.listing);
    EXPECT_EQ(ListEntries(Control("List2")), row.bytes);
    EXPECT_EQ(SendMessageW(Control("List1"), LB_GETCURSEL, 0, 0), row.selected);
    EXPECT_EQ(SendMessageW(Control("List2"), LB_GETCURSEL, 0, 0), LB_ERR);
    for (const char *view : {"List1", "List2", "Text3"}) {
      EXPECT_EQ(Visible(view), std::string(view) == row.visible) << view;
    }
    for (const char *option : {"Option1", "Option2", "Option3"}) {
      EXPECT_EQ(Checked(option), std::string(option) == row.marked) << option;
    }
    EXPECT_EQ(WindowText(Control("Text3")), row.listingText);
    // The window shows what the model holds.
    EXPECT_EQ(form_->Listing().ListingLines(), row.listing);
    EXPECT_EQ(form_->Listing().ListingText(), row.listingText);
  }
}

TEST_F(FormTest, EditsOfTheListingTextGoBackToTheModel) {
  Click(Control("Option3"));
  TypeInto(Control("Text3"), "Notiz\r\n");
  EXPECT_EQ(form_->Listing().ListingText(), "Notiz\r\n");
  // A later echo goes after what the user typed ...
  Click(Control("Grid10"));
  EXPECT_EQ(WindowText(Control("Text3")), "Notiz\r\n0: 10   Port=0\r\n");
  EXPECT_EQ(form_->Listing().ListingText(), "Notiz\r\n0: 10   Port=0\r\n");
  // ... and choosing the view again rebuilds the text without it.
  Click(Control("Option3"));
  EXPECT_EQ(WindowText(Control("Text3")), "0: 10   Port=0\r\n\r\n");
  EXPECT_EQ(form_->Listing().ListingText(), "0: 10   Port=0\r\n\r\n");
}

TEST_F(FormTest, EchoKeepsTheUsersCaret) {
  Click(Control("Grid11"));
  Click(Control("Option3"));
  HWND text = Control("Text3");
  SendMessageW(text, EM_SETSEL, 2, 4);
  Click(Control("Grid10"));
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(WindowText(text), "0: 11  Port=1\r\n\r\n1: 10   Port=0\r\n");
}

TEST_F(FormTest, ClickingALineSelectsItInTheModel) {
  ClickAll({"Grid11", "Grid12", "Grid13"});
  HWND list = Control("List1");
  RECT item{};
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)), LB_ERR);
  const LPARAM point = MAKELPARAM(item.left + 2, item.top + 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(list, WM_LBUTTONUP, 0, point);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(form_->Listing().SelectedLine(), std::optional<int>(0));
  // Deleting removes the last line whatever is selected.
  Click(Control("Command115"));
  EXPECT_EQ(ListEntries(list), (std::vector<std::string>{"0: 11  Port=1", "1: 12  Port=2"}));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(FormTest, NewLinesAreScrolledIntoView) {
  HWND list = Control("List1");
  for (int i = 0; i < 100; ++i) Click(Control("Grid11"));
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 100);
  RECT client{};
  GetClientRect(list, &client);
  const auto itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(itemHeight, 0);
  const int visibleLines = client.bottom / itemHeight;
  const auto top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 99);
  EXPECT_GT(top, 0);
  EXPECT_LE(top, 99);
  EXPECT_GT(top + visibleLines, 99);
  EXPECT_EQ(ListEntries(list).back(), "63: 11  Port=1");
}

}  // namespace
