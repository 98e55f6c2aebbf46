// SPDX-License-Identifier: MIT
// The Qt window put together: program model, window logic, Form1, the
// device link and the simulation window. main(), the tests, bench_window and the screenshot tool build
// it here and nowhere else.
#ifndef OPGRID_WINDOW_QT_QT_WINDOW_H
#define OPGRID_WINDOW_QT_QT_WINDOW_H

#include "devicelink/device_panel.h"
#include "window/composition.h"
#include "window/qt/form1.h"
#include "window/qt/simulation_form.h"

namespace opgrid::window {

// Call PrepareToolkit() before, once the QApplication exists. The exported
// listing is UTF-8.
class QtWindow : public ComposedWindow<Form1, SimulationForm> {
 public:
  explicit QtWindow(const DeviceLinkFactory &makeDeviceLink = devicelink::StartDeviceLink)
      : ComposedWindow(makeDeviceLink, {}) {}
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_QT_WINDOW_H
