// SPDX-License-Identifier: MIT
// The one way the window is put together, shared by both toolkits: the
// program model, the window's logic over it and the device link over the
// logic. Each toolkit's composition (qt/qt_window.h, win32/win32_window.h)
// adds its renderer on top; the program, the tests, the benchmark and the
// screenshot tools all build the window through it.
#ifndef OPGRID_WINDOW_COMPOSITION_H
#define OPGRID_WINDOW_COMPOSITION_H

#include <functional>
#include <memory>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "window/window_logic.h"

namespace opgrid::window {

// Makes the device link over the window (the logic, as the link's
// DeviceWindow) and the program; the program's is devicelink::StartDeviceLink,
// which starts the device thread. A test may record instead.
using DeviceLinkFactory = std::function<std::unique_ptr<devicelink::DeviceControl>(
    devicelink::DeviceWindow &window, const editor::ProgramListing &program)>;

// Model, logic and device link, wired; the renderer is added by the toolkit.
// The device link is destroyed first, which ends its thread (a running
// operation stops at its next safe point); the window has normally closed
// the port before through CloseWindow.
class WindowCore {
 public:
  explicit WindowCore(const DeviceLinkFactory &makeDeviceLink = devicelink::StartDeviceLink)
      : logic_(listing_), device_(makeDeviceLink(logic_, listing_)) {
    logic_.SetDeviceControl(device_.get());
  }
  ~WindowCore() {
    logic_.SetDeviceControl(nullptr);
    device_.reset();
  }
  WindowCore(const WindowCore &) = delete;
  WindowCore &operator=(const WindowCore &) = delete;

  WindowLogic &Logic() { return logic_; }
  const editor::ProgramListing &Listing() const { return listing_; }

 private:
  editor::ProgramListing listing_;
  WindowLogic logic_;
  std::unique_ptr<devicelink::DeviceControl> device_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_COMPOSITION_H
