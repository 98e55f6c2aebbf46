// SPDX-License-Identifier: MIT
// The Qt window put together: program model, window logic, device link and
// Form1. main(), the tests, bench_window and the screenshot tool build it
// here and nowhere else.
#ifndef OPGRID_WINDOW_QT_QT_WINDOW_H
#define OPGRID_WINDOW_QT_QT_WINDOW_H

#include "devicelink/device_panel.h"
#include "window/composition.h"
#include "window/qt/form1.h"

namespace opgrid::window {

// Call PrepareToolkit() before, once the QApplication exists.
class QtWindow {
 public:
  explicit QtWindow(const DeviceLinkFactory &makeDeviceLink = devicelink::StartDeviceLink)
      : core_(makeDeviceLink), form_(core_.Logic()) {}

  Form1 &Window() { return form_; }
  WindowLogic &Logic() { return core_.Logic(); }
  const editor::ProgramListing &Listing() const { return core_.Listing(); }

 private:
  WindowCore core_;
  Form1 form_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_QT_WINDOW_H
