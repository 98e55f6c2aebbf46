// SPDX-License-Identifier: MIT
// What only the Windows window shows, beside the behaviour suite that both
// renderers run (window_behaviour_test): the system's DPI, the frame centred
// on the work area, the class and styles of each child control, the line's
// colour, the column digits over their columns, the caret kept through an
// echo, new lines scrolled into view and the labels before what they name. No
// device operation runs here, so no lineio is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
// After windows.h, which harness.h brings.
#include <oleacc.h>

#include "resource_ids.h"
#include "window/layout_table.h"
#include "window/win32/win32_window.h"

namespace {

using namespace win32_test;
using opgrid::window::ControlKind;
using opgrid::window::ControlSpec;
using opgrid::window::PixelRect;
namespace layout = opgrid::window;
namespace win32 = opgrid::window::win32;

class FormTest : public WindowTest {
 protected:
  // A rectangle of the layout table as the window's pixels.
  PixelRect Scaled(const opgrid::window::TwipsRect &rect, ControlKind kind) const {
    return layout::ScaleRect(rect, kind, form_->Dpi());
  }
};

// The DPI that the system is set to for this run (scripts/windows-app-tests.sh
// runs the window's layout checks at more than one).
int ExpectedDpi() {
  const char *dpi = std::getenv("OPGRID_TEST_DPI");
  return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

// --- The window and its controls -------------------------------------------------

// The window's class takes the program's icon from the program's resources.
TEST_F(FormTest, ShowsTheProgramsIcon) {
  HICON own = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(OPGRID_ICON));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(form_->Handle(), GCLP_HICON)), own);
  EXPECT_NE(GetClassLongPtrW(form_->Handle(), GCLP_HICONSM), 0u);
}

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
  EXPECT_EQ(client.right, layout::ScaleTwips(layout::kClientWidthTwips, form_->Dpi()));
  EXPECT_EQ(client.bottom, layout::ScaleTwips(layout::kClientHeightTwips, form_->Dpi()));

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
      if (spec.name == layout::kColumnDigitsLabel) return {"Static", SS_TYPEMASK, SS_OWNERDRAW, 0, 0};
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

BOOL CALLBACK CollectChild(HWND child, LPARAM collected) {
  reinterpret_cast<std::vector<HWND> *>(collected)->push_back(child);
  return TRUE;
}

// Rectangles, fonts, captions and visibility are the behaviour suite's; here
// the system's class and styles behind each kind of control.
TEST_F(FormTest, ChildControlsMatchTheLayoutTable) {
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
  }

  for (const layout::GridButtonSpec &spec : layout::GridButtons()) {
    SCOPED_TRACE(spec.name);
    HWND button = Control(spec.name);
    ASSERT_TRUE(enumerated.count(button));
    named.insert(button);
    EXPECT_EQ(ClassName(button), "Button");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  }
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

// --- The column digits over the grid ------------------------------------------------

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

// A static text labels the control right after it in the order of the
// children, where the system's accessible objects look for a label: "COM"
// stands before the port box and "YKV:" before the outputs digit. The
// port box's description says what the typed number stands for; its access
// key stays its keyboard shortcut.
TEST_F(FormTest, LabelsStandRightBeforeWhatTheyNameAndThePortBoxKeepsItsShortcut) {
  EXPECT_EQ(GetWindow(Control("Text2"), GW_HWNDPREV), Control("Label10"));
  EXPECT_EQ(GetWindow(Control("Label21"), GW_HWNDPREV), Control("Label23"));
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccessible *port = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(Control("Text2"), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void **>(&port)),
            S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR shortcut = nullptr;
  EXPECT_EQ(port->get_accKeyboardShortcut(self, &shortcut), S_OK);
  EXPECT_EQ(shortcut != nullptr ? Utf8FromWide(shortcut) : std::string(), "Alt+M");
  SysFreeString(shortcut);
  port->Release();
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
