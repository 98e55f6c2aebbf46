// SPDX-License-Identifier: MIT
// Names for screen readers where a control's own text does not give the
// right one: the system's accessible object of the control, with the name,
// description and keyboard shortcut replaced. The control answers the
// screen reader's WM_GETOBJECT with it.
#ifndef OPGRID_WINDOW_WIN32_ACCESSIBLE_NAMES_H
#define OPGRID_WINDOW_WIN32_ACCESSIBLE_NAMES_H

#include <windows.h>

#include <string>

namespace opgrid::window::win32 {

struct AccessibleTexts {
  std::wstring name;         // empty: the control's own
  std::wstring description;  // empty: the control's own
  std::wstring shortcut;     // "Alt+O"; empty: the control's own
  // A list box: announced as a list of its lines also where the system's
  // object does not know list boxes (Wine's does not).
  bool listBox = false;
  // A static text whose caption is a value: the caption is the object's
  // value, so that the name does not hide it.
  bool captionIsValue = false;
  // The control's role (ROLE_SYSTEM_...) where the system's object gives it
  // none of its own, only a client's (Wine's, for most controls); 0: the
  // system's always.
  long role = 0;
  // A button that stays down (a push-like check box, an option): its state
  // says whether it is checked also where the system's object does not.
  bool checkable = false;
};

// From now until `control` is destroyed, screen readers get `texts` for it.
// `texts` must outlive the control.
void GiveAccessibleTexts(HWND control, const AccessibleTexts &texts);

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_ACCESSIBLE_NAMES_H
