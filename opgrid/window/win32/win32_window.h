// SPDX-License-Identifier: MIT
// The Windows window put together: program model, window logic, device link
// and Form. WinMain, the tests and the screenshot tool build it here and
// nowhere else.
#ifndef OPGRID_WINDOW_WIN32_WIN32_WINDOW_H
#define OPGRID_WINDOW_WIN32_WIN32_WINDOW_H

#include "devicelink/device_panel.h"
#include "window/composition.h"
#include <utility>

#include "window/win32/form.h"

namespace opgrid::window::win32 {

// Call DeclareDpiAware() before, unless the program's manifest declares the DPI awareness.
class Win32Window {
 public:
  explicit Win32Window(Form::Destroyed destroyed = {},
                       const DeviceLinkFactory &makeDeviceLink = devicelink::StartDeviceLink)
      : core_(makeDeviceLink), form_(core_.Logic(), std::move(destroyed)) {}

  win32::Form &Window() { return form_; }
  WindowLogic &Logic() { return core_.Logic(); }
  const editor::ProgramListing &Listing() const { return core_.Listing(); }

 private:
  WindowCore core_;
  win32::Form form_;
};

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_WIN32_WINDOW_H
