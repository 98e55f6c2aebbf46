// SPDX-License-Identifier: MIT
// In-process helpers for the window tests on Windows (or Wine): reading the
// controls back, clicking them the way the system does, and answering the
// message boxes that the window shows.
#ifndef OPGRID_WINDOW_WIN32_TESTS_HARNESS_H
#define OPGRID_WINDOW_WIN32_TESTS_HARNESS_H

#include <gtest/gtest.h>
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/win32/text_encoding.h"
#include "window/win32/win32_window.h"

namespace win32_test {

using opgrid::window::win32::Utf8FromWide;
using opgrid::window::win32::WideFromUtf8;

inline std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Utf8FromWide(text);
}

inline void SetText(HWND window, const std::string &text) { SetWindowTextW(window, WideFromUtf8(text).c_str()); }

inline std::string ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Utf8FromWide(name);
}

// The entries of a list box, top to bottom.
inline std::vector<std::string> ListEntries(HWND list) {
  std::vector<std::string> entries;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring entry(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(static_cast<std::size_t>(length));
    entries.push_back(Utf8FromWide(entry));
  }
  return entries;
}

// A control's rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

// A click as the system's buttons take it; the handler has run on return.
inline void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// Types `text` into an edit control as the user would, replacing its whole
// text: the control reports the change to the window.
inline void TypeInto(HWND edit, const std::string &text) {
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

// Answers every message box of this thread with OK, soon after it appears,
// and records its caption and text (also written to stderr, so that a test of
// a program that ends after its message can match it).
class MessageBoxAnswerer {
 public:
  struct Box {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;  // the captions of its buttons
    HWND owner;
  };

  MessageBoxAnswerer() {
    boxes().clear();
    timer_ = SetTimer(nullptr, 0, 50, &OnTimer);
  }
  ~MessageBoxAnswerer() { KillTimer(nullptr, timer_); }
  MessageBoxAnswerer(const MessageBoxAnswerer &) = delete;
  MessageBoxAnswerer &operator=(const MessageBoxAnswerer &) = delete;

  const std::vector<Box> &Boxes() const { return boxes(); }
  // How a question ("Ja", "Nein") is answered: "Ja" when true.
  static bool &AnswerYes() {
    static bool yes = false;
    return yes;
  }
  // Where the answer is read instead, when set, at the time the question is
  // answered.
  static const bool *&AnswerFrom() {
    static const bool *from = nullptr;
    return from;
  }

 private:
  static std::vector<Box> &boxes() {
    static std::vector<Box> shown;
    return shown;
  }

  static BOOL CALLBACK AnswerBox(HWND window, LPARAM) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    // The message text is the static control with the id 0xFFFF.
    Box box{WindowText(window), WindowText(GetDlgItem(window, 0xFFFF)), {}, GetWindow(window, GW_OWNER)};
    EnumChildWindows(window, &CollectButton, reinterpret_cast<LPARAM>(&box.buttons));
    std::fprintf(stderr, "message box [%s]: %s\n", box.caption.c_str(), box.text.c_str());
    std::fflush(stderr);
    boxes().push_back(box);
    int button = IDOK;
    const bool yes = AnswerFrom() != nullptr ? *AnswerFrom() : AnswerYes();
    if (GetDlgItem(window, IDYES) != nullptr) button = yes ? IDYES : IDNO;
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    return TRUE;
  }

  static BOOL CALLBACK CollectButton(HWND child, LPARAM buttons) {
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (lstrcmpiW(className, L"Button") == 0 && IsWindowVisible(child)) {
      reinterpret_cast<std::vector<std::string> *>(buttons)->push_back(WindowText(child));
    }
    return TRUE;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &AnswerBox, 0);
  }

  UINT_PTR timer_ = 0;
};

// --- What screen readers get, through the system's accessibility interface ---

// The object that a screen reader gets for `control`; nullptr on failure.
// The caller releases it.
inline IAccessible *AccessibleOf(HWND control) {
  IAccessible *accessible = nullptr;
  const HRESULT result = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                    reinterpret_cast<void **>(&accessible));
  EXPECT_EQ(result, S_OK);
  return SUCCEEDED(result) ? accessible : nullptr;
}

inline VARIANT ChildVariant(long child) {
  VARIANT variant{};
  variant.vt = VT_I4;
  variant.lVal = child;
  return variant;
}

// One of the object's texts (get_accName, get_accDescription and the like).
inline std::string AccessibleText(HWND control, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR *)) {
  IAccessible *accessible = AccessibleOf(control);
  if (accessible == nullptr) return {};
  BSTR text = nullptr;
  (accessible->*get)(ChildVariant(CHILDID_SELF), &text);
  std::string result = text == nullptr ? std::string() : Utf8FromWide(text);
  SysFreeString(text);
  accessible->Release();
  return result;
}

// The object's role (ROLE_SYSTEM_...) or its state (STATE_SYSTEM_...
// flags); -1 where it gives none.
inline long AccessibleNumber(HWND control, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT *)) {
  IAccessible *accessible = AccessibleOf(control);
  if (accessible == nullptr) return -1;
  VARIANT value{};
  const bool given = SUCCEEDED((accessible->*get)(ChildVariant(CHILDID_SELF), &value)) && value.vt == VT_I4;
  accessible->Release();
  return given ? value.lVal : -1;
}

// The names of the items when the object is a list; nothing when it is not.
inline std::optional<std::vector<std::string>> AccessibleListItems(HWND control) {
  IAccessible *accessible = AccessibleOf(control);
  if (accessible == nullptr) return std::nullopt;
  VARIANT role{};
  std::optional<std::vector<std::string>> items;
  if (SUCCEEDED(accessible->get_accRole(ChildVariant(CHILDID_SELF), &role)) && role.vt == VT_I4 &&
      role.lVal == ROLE_SYSTEM_LIST) {
    long count = 0;
    EXPECT_EQ(accessible->get_accChildCount(&count), S_OK);
    items.emplace();
    for (long i = 1; i <= count; ++i) {
      VARIANT itemRole{};
      EXPECT_TRUE(SUCCEEDED(accessible->get_accRole(ChildVariant(i), &itemRole)) && itemRole.vt == VT_I4 &&
                  itemRole.lVal == ROLE_SYSTEM_LISTITEM)
          << "item " << i;
      BSTR name = nullptr;
      accessible->get_accName(ChildVariant(i), &name);
      items->push_back(name == nullptr ? std::string() : Utf8FromWide(name));
      SysFreeString(name);
    }
  }
  accessible->Release();
  return items;
}

// Handles what is queued for this thread, such as painting.
inline void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A fresh window for every test, shown, with the program's own device link.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { opgrid::window::win32::DeclareDpiAware(); }
  void SetUp() override {
    window_ = std::make_unique<opgrid::window::win32::Win32Window>();
    form_ = &window_->Window();
    ASSERT_NE(form_->Handle(), nullptr);
    form_->Show(SW_SHOWNORMAL);
    Pump();
  }
  void TearDown() override {
    form_ = nullptr;
    window_.reset();
  }
  HWND Control(std::string_view name) const {
    HWND control = form_->Control(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Runs the window's messages as the program's loop does until `done()`;
  // false after 20 s without.
  bool PumpUntil(const std::function<bool()> &done) {
    const DWORD start = GetTickCount();
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (form_->Handle() != nullptr && form_->PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (done()) return true;
      if (GetTickCount() - start > 20000) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  // Clicks a device button and runs the window until its operation has ended.
  void Operate(std::string_view button) {
    Click(Control(button));
    EXPECT_TRUE(PumpUntil([&] { return !window_->Logic().Busy(); })) << button << " did not end";
  }
  // Asks the window to close and runs it until it is gone.
  void CloseWindow() {
    PostMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return form_->Handle() == nullptr; })) << "the window did not close";
  }

  std::unique_ptr<opgrid::window::win32::Win32Window> window_;
  opgrid::window::win32::Form *form_ = nullptr;
};

}  // namespace win32_test

#endif  // OPGRID_WINDOW_WIN32_TESTS_HARNESS_H
