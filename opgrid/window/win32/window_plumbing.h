// SPDX-License-Identifier: MIT
// What the program's own top-level windows (the main window, the simulation
// window) do alike with the system: routing their messages to the object
// behind them, keeping their focus while another window is active, and their
// controls by name.
#ifndef OPGRID_WINDOW_WIN32_WINDOW_PLUMBING_H
#define OPGRID_WINDOW_WIN32_WINDOW_PLUMBING_H

#include <windows.h>

#include <commctrl.h>

#include "window/named_controls.h"

namespace opgrid::window::win32 {

// Registers the class `name` of plain windows in the colour of dialogs, with
// the arrow cursor, whose messages go to `procedure`, once the common
// controls of `controls` (ICC_... flags) are loaded; nothing when it is
// registered already.
inline void RegisterPlainWindowClass(HINSTANCE instance, WNDPROC procedure, const wchar_t *name, DWORD controls) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (GetClassInfoExW(instance, name, &windowClass)) return;
  INITCOMMONCONTROLSEX common{sizeof common, controls};
  InitCommonControlsEx(&common);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

// The window procedure of a window made with its object (an `Owner *`) as
// the creation parameter: the object learns its window (`window_`) at
// WM_NCCREATE, handles every message from then on (`HandleMessage`) and
// forgets the window (nullptr) after WM_NCDESTROY. Owner makes it a friend.
template <typename Owner>
LRESULT CALLBACK OwnerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *owner = static_cast<Owner *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
    owner->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto *owner = reinterpret_cast<Owner *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = owner->HandleMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    owner->window_ = nullptr;
  }
  return result;
}

// For WM_ACTIVATE of `window` (its wParam `activation`): the focus leaves
// with the window and comes back where it was, in `lastFocus`. True when it
// set the focus, and the message is handled.
inline bool KeepFocus(HWND window, WPARAM activation, HWND &lastFocus) {
  if (LOWORD(activation) == WA_INACTIVE) {
    lastFocus = GetFocus();
    return false;
  }
  if (lastFocus == nullptr || !IsChild(window, lastFocus)) return false;
  SetFocus(lastFocus);
  return true;
}

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_WINDOW_PLUMBING_H
