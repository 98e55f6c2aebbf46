// SPDX-License-Identifier: MIT
// The behaviour suite's driver for the Windows window, in process: clicks go
// through the system's own buttons and list boxes, and everything is read
// back from the controls as the system holds them. The device link is the
// program's, over the recording lineio double beside the test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "../../tests/renderer_driver.h"
#include "harness.h"
#include "win32_simulation_driver.h"
// After windows.h, which harness.h brings.
#include <commctrl.h>
#include "window/win32/win32_window.h"

namespace window_test {
namespace {

using namespace win32_test;
using opgrid::window::PixelRect;
namespace win32 = opgrid::window::win32;

fake_lineio::State *LoadedDouble(bool load) {
  HMODULE library = GetModuleHandleW(L"lineio.dll");
  if (library == nullptr && load) library = LoadLibraryW(L"lineio.dll");
  if (library == nullptr) return nullptr;
  auto state = reinterpret_cast<FakeLineioStateFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, kFakeLineioStateFunction)));
  return state != nullptr ? state() : nullptr;
}

// Reads the context menu that is open on this thread and chooses an entry
// (from the end, with the arrow keys, which pass over separators) or closes
// it, from a timer that runs inside the menu's own loop.
struct MenuReader {
  std::string choose;
  std::vector<std::string> entries;
  bool shown = false;
  UINT_PTR timer = 0;

  static MenuReader *&Current() {
    static MenuReader *current = nullptr;
    return current;
  }
  static BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
    if (ClassName(window) == "#32768" && IsWindowVisible(window)) {
      *reinterpret_cast<HWND *>(found) = window;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    MenuReader *reader = Current();
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMenu, reinterpret_cast<LPARAM>(&window));
    if (reader == nullptr || window == nullptr) return;
    KillTimer(nullptr, reader->timer);
    reader->shown = true;
    auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    std::size_t chosen = 0;
    bool found = false;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW item{};
      item.cbSize = sizeof item;
      item.fMask = MIIM_FTYPE;
      GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
      if ((item.fType & MFT_SEPARATOR) != 0) continue;
      wchar_t text[256] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      reader->entries.push_back(Utf8FromWide(text));
      if (reader->entries.back() == reader->choose) chosen = reader->entries.size() - 1, found = true;
    }
    if (!found) {
      if (!reader->choose.empty()) ADD_FAILURE() << "no entry " << reader->choose;
      EndMenu();
      return;
    }
    for (std::size_t up = reader->entries.size() - chosen; up > 0; --up) PostMessageW(window, WM_KEYDOWN, VK_UP, 0);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  }
};

class Win32Driver final : public RendererDriver {
 public:
  explicit Win32Driver(std::vector<opgrid::ports::Port> startPorts) {
    if (fake_lineio::State *lineio = LoadedDouble(false)) lineio->Reset();
    ports = std::move(startPorts);
    window_.Logic().SetPortSource([this] { return ports; });
    // A question is answered as the test says when it shows.
    MessageBoxAnswerer::AnswerFrom() = &answerYes;
    window_.Logic().SetFileDialogs(&dialogs_);
    dialogs_.show = [this](const opgrid::window::Changes &changes) { Form().Apply(changes); };
    if (Form().Handle() == nullptr) ADD_FAILURE() << "the window was not made";
    Form().Show(SW_SHOWNORMAL);
    Pump();
  }
  ~Win32Driver() override { MessageBoxAnswerer::AnswerFrom() = nullptr; }

  void Click(std::string_view control) override {
    HWND button = Find(control);
    EXPECT_TRUE(IsWindowVisible(button)) << control << " is clicked while hidden";
    if (!Busy()) {
      win32_test::Click(button);
      return;
    }
    // During an operation the click goes the way of the user's: through the
    // message loop, which drops it.
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    RunUntil([] { return true; });
  }

  void ClickLine(std::string_view control, int line) override {
    HWND list = Find(control);
    RECT item{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item)), LB_ERR);
    const LPARAM point = MAKELPARAM(item.left + 2, item.top + 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(list, WM_LBUTTONUP, 0, point);
  }

  void Type(std::string_view control, std::string_view text) override { TypeInto(Find(control), std::string(text)); }

  void Close() override { SendMessageW(Form().Handle(), WM_CLOSE, 0, 0); }
  bool IsOpen() const override { return Form().Handle() != nullptr; }

  void PressShortcut(std::string_view control, char key, bool shift) override {
    HWND target = Find(control);
    SetFocus(target);
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    BYTE held[256];
    std::memcpy(held, saved, sizeof held);
    held[VK_CONTROL] = 0x80;
    held[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(held);
    PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(key), static_cast<LPARAM>(0xC0000001u));
    // Through the program's own message loop.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (Form().PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    SetKeyboardState(saved);
  }

  void DropFile(const std::filesystem::path &file) override {
    const std::wstring name = file.native();
    const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto *drop = static_cast<DROPFILES *>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char *>(drop) + sizeof(DROPFILES), name.c_str(), name.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The window frees it.
    SendMessageW(Form().Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  }

  std::vector<std::string> ContextMenu(std::string_view control, std::string_view choose, bool shiftF10) override {
    MenuReader reader;
    reader.choose = std::string(choose);
    MenuReader::Current() = &reader;
    reader.timer = SetTimer(nullptr, 0, 20, &MenuReader::OnTimer);
    HWND target = Find(control);
    if (shiftF10) {
      // F10 is a system key; the control's default handling asks for its
      // menu. The key is let go while the menu shows, and the menu takes
      // that (after the menu, the release would open the window's menu).
      SetFocus(target);
      BYTE state[256] = {};
      GetKeyboardState(state);
      state[VK_SHIFT] = 0x80;
      SetKeyboardState(state);
      Deliver(WM_SYSKEYDOWN, VK_F10, 1);
      state[VK_SHIFT] = 0;
      SetKeyboardState(state);
    } else {
      // What the control gets from a right click on its middle.
      RECT box{};
      GetWindowRect(target, &box);
      SendMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target),
                   MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    }
    KillTimer(nullptr, reader.timer);
    MenuReader::Current() = nullptr;
    if (!choose.empty()) {
      EXPECT_TRUE(reader.shown) << "no context menu on " << control;
    }
    Pump();
    return reader.entries;
  }

  ScriptedDialogs &Dialogs() override { return dialogs_; }
  std::vector<std::string> Messages() const override {
    std::vector<std::string> texts;
    for (const auto &box : answerer_.Boxes()) {
      EXPECT_EQ(box.caption, opgrid::window::kProgramName);
      texts.push_back(box.text);
    }
    return texts;
  }

  std::vector<std::string> Lines(std::string_view list) const override { return ListEntries(Find(list)); }

  std::optional<int> SelectedLine(std::string_view list) const override {
    const LRESULT selected = SendMessageW(Find(list), LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? std::nullopt : std::optional<int>(static_cast<int>(selected));
  }

  std::string Text(std::string_view control) const override { return WindowText(Find(control)); }

  bool Visible(std::string_view control) const override { return IsWindowVisible(Find(control)) != FALSE; }

  bool Marked(std::string_view option) const override {
    return SendMessageW(Find(option), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  std::string Caption() const override { return WindowText(Form().Handle()); }

  PixelRect ClientArea() const override {
    RECT client{};
    GetClientRect(Form().Handle(), &client);
    return {client.left, client.top, client.right - client.left, client.bottom - client.top};
  }

  PixelRect RectOf(std::string_view control) const override {
    HWND window = Find(control);
    EXPECT_EQ(GetParent(window), Form().Handle()) << control;
    const RECT rect = RectInParent(window);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }

  DrawnFont FontOf(std::string_view control) const override {
    auto font = reinterpret_cast<HFONT>(SendMessageW(Find(control), WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    if (font == nullptr || GetObjectW(font, sizeof logFont, &logFont) == 0) return {};
    return {Utf8FromWide(logFont.lfFaceName), -logFont.lfHeight, logFont.lfWeight >= FW_BOLD};
  }

  int Dpi() const override { return Form().Dpi(); }

  DrawnFont StandardFont() const override {
    const opgrid::window::FontSpec &font = win32::kStandardFont;
    return {std::string(font.family), opgrid::window::ScaleFont(font.hundredthsOfPoint, Dpi()), font.bold};
  }

  // The children in the order the dialog keys walk them: the controls that
  // take the focus (push buttons, lists, text boxes, option buttons).
  std::vector<std::string> TabChain() const override {
    std::vector<std::string> chain;
    for (HWND child = GetWindow(Form().Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::string name = NameOf(child);
      const std::string className = ClassName(child);
      const auto type = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE)) & BS_TYPEMASK;
      const bool focusable = className == "ListBox" || className == "Edit" ||
                             (className == "Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ||
                                                        type == BS_AUTORADIOBUTTON));
      if (focusable && !name.empty()) chain.push_back(name);
    }
    return chain;
  }

  void Press(Key key) override {
    static const WPARAM kKeys[] = {VK_TAB, VK_TAB, VK_RETURN, VK_SPACE, VK_LEFT,
                                   VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_F5};
    const bool shift = key == Key::ShiftTab;
    BYTE state[256] = {};
    GetKeyboardState(state);
    if (shift) {
      state[VK_SHIFT] = 0x80;
      SetKeyboardState(state);
    }
    Deliver(WM_KEYDOWN, kKeys[static_cast<int>(key)], 1);
    Deliver(WM_KEYUP, kKeys[static_cast<int>(key)], 1 | (1L << 30) | (1L << 31));
    if (shift) {
      state[VK_SHIFT] = 0;
      SetKeyboardState(state);
    }
  }

  void PressAlt(char letter) override {
    // The context code (bit 29) says Alt is held.
    Deliver(WM_SYSKEYDOWN, static_cast<WPARAM>(letter), 1 | (1L << 29));
    Deliver(WM_SYSKEYUP, static_cast<WPARAM>(letter), 1 | (1L << 29) | (1L << 30) | (1L << 31));
  }

  std::string Focused() const override { return NameOf(GetFocus()); }

  void Activate() override {
    SetForegroundWindow(Form().Handle());
    SetActiveWindow(Form().Handle());
    Pump();
  }

  SimulationDriver &Simulation() override { return *simulation_; }

  std::string AccessibleName(std::string_view control) const override {
    return AccessibleText(Find(control), &IAccessible::get_accName);
  }
  std::string AccessibleDescription(std::string_view control) const override {
    return AccessibleText(Find(control), &IAccessible::get_accDescription);
  }

  std::string AccessibleValue(std::string_view control) const override {
    return AccessibleText(Find(control), &IAccessible::get_accValue);
  }

  std::string ToolTip(std::string_view control) override {
    wchar_t text[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = Form().Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Find(control));
    tool.lpszText = text;
    SendMessageW(Form().ToolTips(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return Utf8FromWide(text);
  }

  std::optional<std::vector<std::string>> AccessibleListItems(std::string_view control) const override {
    return win32_test::AccessibleListItems(Find(control));
  }

  fake_lineio::State &Lineio() override {
    fake_lineio::State *lineio = LoadedDouble(true);
    if (lineio == nullptr) {
      ADD_FAILURE() << "lineio.dll beside the test program is not the recording double";
      static fake_lineio::State none;
      return none;
    }
    return *lineio;
  }

  fake_lineio::State *LoadedLineio() override { return LoadedDouble(false); }

  bool RunUntil(const std::function<bool()> &done) override {
    const DWORD start = GetTickCount();
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // As the program's message loop does.
        if (Form().Handle() != nullptr && window_.PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (done()) return true;
      if (GetTickCount() - start > 20000) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  bool Busy() const override { return window_.Logic().Busy(); }

  bool ShowsBusy() const override { return Form().ShowsBusy(); }

  std::optional<ShownProgress> Progress() const override {
    HWND dialog = Form().Progress();
    if (dialog == nullptr || !IsWindowVisible(dialog)) return std::nullopt;
    // Over the window, which takes no input meanwhile.
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), Form().Handle());
    EXPECT_TRUE(Form().ShowsBusy());
    HWND cancel = GetDlgItem(dialog, win32::Form::kProgressCancelId);
    return ShownProgress{WindowText(dialog), WindowText(GetDlgItem(dialog, win32::Form::kProgressTextId)),
                         static_cast<int>(SendMessageW(GetDlgItem(dialog, win32::Form::kProgressBarId), PBM_GETPOS, 0, 0)),
                         IsWindowEnabled(cancel) != FALSE};
  }

  void ClickAbbrechen() override {
    HWND dialog = Form().Progress();
    ASSERT_NE(dialog, nullptr);
    HWND cancel = GetDlgItem(dialog, win32::Form::kProgressCancelId);
    EXPECT_EQ(WindowText(cancel), "Abbrechen");
    EXPECT_EQ(ClassName(GetDlgItem(dialog, win32::Form::kProgressBarId)), "msctls_progress32");
    win32_test::Click(cancel);
  }

  void PressF5InTheProgressDialog() override {
    HWND dialog = Form().Progress();
    ASSERT_NE(dialog, nullptr);
    SetFocus(GetDlgItem(dialog, win32::Form::kProgressCancelId));
    Press(Key::F5);
  }


 private:
  const win32::Form &Form() const { return window_.Window(); }
  win32::Form &Form() { return window_.Window(); }
  HWND Find(std::string_view name) const {
    HWND control = Form().Control(name);
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
  }

  std::string NameOf(HWND window) const {
    if (window == nullptr) return {};
    for (const opgrid::window::ControlSpec &spec : opgrid::window::FormControls()) {
      if (Form().Control(spec.name) == window) return std::string(spec.name);
    }
    for (const opgrid::window::GridButtonSpec &spec : opgrid::window::GridButtons()) {
      if (Form().Control(spec.name) == window) return spec.name;
    }
    return {};
  }

  // A key as the message loop takes it: the window's keyboard handling first,
  // then the control with the focus.
  void Deliver(UINT message, WPARAM key, LPARAM flags) {
    MSG queued{};
    queued.hwnd = GetFocus() != nullptr ? GetFocus() : Form().Handle();
    queued.message = message;
    queued.wParam = key;
    queued.lParam = flags | static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16);
    queued.time = GetTickCount();
    if (!Form().PreTranslate(queued)) {
      TranslateMessage(&queued);
      DispatchMessageW(&queued);
    }
    Pump();
  }

  MessageBoxAnswerer answerer_;
  ScriptedDialogs dialogs_;
  mutable win32::Win32Window window_;
  std::unique_ptr<SimulationDriver> simulation_ = MakeWin32SimulationDriver(window_);
};

}  // namespace

std::unique_ptr<RendererDriver> MakeRendererDriver(std::vector<opgrid::ports::Port> ports) {
  // Screen readers' objects come through COM.
  static const bool aware = (win32::DeclareDpiAware(), CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), true);
  (void)aware;
  return std::make_unique<Win32Driver>(std::move(ports));
}

}  // namespace window_test
