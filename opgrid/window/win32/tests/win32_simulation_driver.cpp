// SPDX-License-Identifier: MIT
#include "win32_simulation_driver.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <chrono>
#include <functional>

#include "harness.h"

namespace window_test {
namespace {

using namespace win32_test;
using opgrid::window::PixelRect;
using opgrid::window::win32::SimulationForm;
using Clock = std::chrono::steady_clock;

BOOL CALLBACK CountShown(HWND window, LPARAM count) {
  if (ClassName(window) == "OpgridSimulation" && IsWindowVisible(window)) ++*reinterpret_cast<int *>(count);
  return TRUE;
}

class Win32SimulationDriver final : public SimulationDriver {
 public:
  explicit Win32SimulationDriver(opgrid::window::win32::Win32Window &window) : window_(window) {
    window_.Simulation().SetClock([now = now_] { return *now; });
  }

  bool IsOpen() const override {
    SimulationForm *form = window_.Simulation().Shown();
    return form != nullptr && form->Handle() != nullptr && IsWindowVisible(form->Handle());
  }
  int WindowsShown() const override {
    int shown = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountShown, reinterpret_cast<LPARAM>(&shown));
    return shown;
  }
  bool InFront() const override { return IsOpen() && GetActiveWindow() == Handle(); }
  std::string Caption() const override { return WindowText(Handle()); }
  PixelRect ClientArea() const override {
    RECT client{};
    GetClientRect(Handle(), &client);
    return {client.left, client.top, client.right - client.left, client.bottom - client.top};
  }
  PixelRect RectOf(std::string_view control) const override {
    HWND window = Find(control);
    EXPECT_EQ(GetParent(window), Handle()) << control;
    const RECT rect = RectInParent(window);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }
  void Close() override { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

  void Click(std::string_view control) override {
    HWND button = Find(control);
    EXPECT_TRUE(IsWindowEnabled(button)) << control << " is clicked while it cannot be";
    win32_test::Click(button);
  }
  void Slide(std::string_view slider, int value) override {
    // As a drag of the thumb: the slider moves, then tells the window.
    HWND control = Find(slider);
    SendMessageW(control, TBM_SETPOS, TRUE, value);
    SendMessageW(Handle(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, value), reinterpret_cast<LPARAM>(control));
  }

  std::string Text(std::string_view control) const override { return WindowText(Find(control)); }
  bool On(std::string_view control) const override {
    HWND window = Find(control);
    if (ClassName(window) == "Static") return Form()->Lit(control);
    return SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  int Value(std::string_view control) const override {
    HWND window = Find(control);
    if (ClassName(window) == "msctls_progress32") return static_cast<int>(SendMessageW(window, PBM_GETPOS, 0, 0));
    return static_cast<int>(SendMessageW(window, TBM_GETPOS, 0, 0));
  }
  bool Enabled(std::string_view control) const override { return IsWindowEnabled(Find(control)) != FALSE; }
  std::vector<std::string> Lines() const override { return ListEntries(Find("Listing")); }
  std::optional<int> MarkedLine() const override {
    const LRESULT marked = SendMessageW(Find("Listing"), LB_GETCURSEL, 0, 0);
    return marked == LB_ERR ? std::nullopt : std::optional<int>(static_cast<int>(marked));
  }

  bool Tick(std::chrono::microseconds elapsed) override {
    SimulationForm *form = Form();
    if (form == nullptr || !form->Ticking()) return false;
    *now_ += elapsed;
    return PumpUntil([&] { return form->LastTick() == *now_; });
  }

  void Press(Key key) override {
    static const WPARAM kKeys[] = {VK_TAB, VK_SPACE, VK_LEFT, VK_RIGHT};
    Deliver(WM_KEYDOWN, kKeys[static_cast<int>(key)], 1);
    Deliver(WM_KEYUP, kKeys[static_cast<int>(key)], 1 | (1L << 30) | (1L << 31));
  }
  void PressAlt(char letter) override {
    // The context code (bit 29) says Alt is held.
    Deliver(WM_SYSKEYDOWN, static_cast<WPARAM>(letter), 1 | (1L << 29));
    Deliver(WM_SYSKEYUP, static_cast<WPARAM>(letter), 1 | (1L << 29) | (1L << 30) | (1L << 31));
  }
  std::string Focused() const override { return NameOf(GetFocus()); }
  std::vector<std::string> TabChain() const override {
    std::vector<std::string> chain;
    for (HWND child = GetWindow(Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
      const bool option = ClassName(child) == "Button" && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
      if ((style & WS_TABSTOP) != 0 || option) chain.push_back(NameOf(child));
    }
    return chain;
  }

  std::string AccessibleName(std::string_view control) const override {
    return AccessibleText(Find(control), &IAccessible::get_accName);
  }
  Role AccessibleRole(std::string_view control) const override {
    switch (AccessibleNumber(Find(control), &IAccessible::get_accRole)) {
      case ROLE_SYSTEM_STATICTEXT: return Role::StaticText;
      case ROLE_SYSTEM_PUSHBUTTON: return Role::PushButton;
      case ROLE_SYSTEM_CHECKBUTTON: return Role::ToggleButton;
      case ROLE_SYSTEM_RADIOBUTTON: return Role::OptionButton;
      case ROLE_SYSTEM_PROGRESSBAR: return Role::ProgressBar;
      case ROLE_SYSTEM_SLIDER: return Role::Slider;
      case ROLE_SYSTEM_LIST: return Role::List;
      default: return Role::Other;
    }
  }
  bool AccessiblyChecked(std::string_view control) const override {
    const long state = AccessibleNumber(Find(control), &IAccessible::get_accState);
    return state != -1 && (state & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_PRESSED)) != 0;
  }
  std::optional<std::vector<std::string>> AccessibleListItems(std::string_view control) const override {
    return win32_test::AccessibleListItems(Find(control));
  }

 private:
  SimulationForm *Form() const {
    SimulationForm *form = window_.Simulation().Shown();
    EXPECT_NE(form, nullptr) << "the simulation window is not open";
    return form;
  }
  HWND Handle() const {
    SimulationForm *form = Form();
    return form == nullptr ? nullptr : form->Handle();
  }
  HWND Find(std::string_view name) const {
    SimulationForm *form = Form();
    HWND control = form == nullptr ? nullptr : form->Control(name);
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
  }
  std::string NameOf(HWND window) const {
    for (const opgrid::simulator::ControlSpec &spec : opgrid::simulator::SimulationControls()) {
      if (window != nullptr && Find(spec.name) == window) return std::string(spec.name);
    }
    return {};
  }
  // Runs the program's message loop until `done()`; false after 20 s without.
  bool PumpUntil(const std::function<bool()> &done) {
    const DWORD start = GetTickCount();
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (window_.PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (done()) return true;
      if (GetTickCount() - start > 20000) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  // A key as the program's message loop takes it.
  void Deliver(UINT message, WPARAM key, LPARAM flags) {
    MSG queued{};
    queued.hwnd = GetFocus() != nullptr ? GetFocus() : Handle();
    queued.message = message;
    queued.wParam = key;
    queued.lParam = flags | static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16);
    queued.time = GetTickCount();
    if (!window_.PreTranslate(queued)) {
      TranslateMessage(&queued);
      DispatchMessageW(&queued);
    }
    PumpUntil([] { return true; });
  }

  opgrid::window::win32::Win32Window &window_;
  std::shared_ptr<Clock::time_point> now_ = std::make_shared<Clock::time_point>();
};

}  // namespace

std::unique_ptr<SimulationDriver> MakeWin32SimulationDriver(opgrid::window::win32::Win32Window &window) {
  return std::make_unique<Win32SimulationDriver>(window);
}

}  // namespace window_test
