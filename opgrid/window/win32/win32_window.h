// SPDX-License-Identifier: MIT
// The Windows window put together: program model, window logic, Form, the
// device link and the simulation window. WinMain, the tests and the screenshot tool build it here and
// nowhere else.
#ifndef OPGRID_WINDOW_WIN32_WIN32_WINDOW_H
#define OPGRID_WINDOW_WIN32_WIN32_WINDOW_H

#include <string>
#include <string_view>
#include <utility>

#include "devicelink/device_panel.h"
#include "window/composition.h"
#include "window/win32/form.h"
#include "window/win32/simulation_form.h"
#include "window/win32/text_encoding.h"

namespace opgrid::window::win32 {

// Call DeclareDpiAware() before, unless the program's manifest declares the
// DPI awareness. The exported listing is written in the ANSI code page.
class Win32Window : public ComposedWindow<Form, SimulationForm> {
 public:
  explicit Win32Window(Form::Destroyed destroyed = {},
                       const DeviceLinkFactory &makeDeviceLink = devicelink::StartDeviceLink)
      : ComposedWindow(makeDeviceLink, [](std::string_view utf8) { return AnsiFromWide(WideFromUtf8(utf8)); },
                       std::move(destroyed)) {}

  // A queued message through the window's keyboard handling, then the
  // simulation window's (see Form::PreTranslate); true when handled.
  bool PreTranslate(MSG &message) {
    if (Window().PreTranslate(message)) return true;
    SimulationForm *simulation = Simulation().Shown();
    return simulation != nullptr && simulation->PreTranslate(message);
  }
};

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_WIN32_WINDOW_H
