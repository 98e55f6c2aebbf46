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

// Makes the device panel over the window's view of the device controls; the
// program's is LineioDeviceLink, a test may record instead.
using DeviceLinkFactory = std::function<std::unique_ptr<devicelink::DevicePanel>(
    devicelink::DeviceView &view, const editor::ProgramListing &program)>;

// The program's device link over lineio; a missing library is reported and
// the window stays.
inline std::unique_ptr<devicelink::DevicePanel> LineioDeviceLink(devicelink::DeviceView &view,
                                                                 const editor::ProgramListing &program) {
  return devicelink::CreateDeviceLink(view, program);
}

// Model, logic and device link, wired; the renderer is added by the toolkit.
class WindowCore {
 public:
  explicit WindowCore(const DeviceLinkFactory &makeDeviceLink)
      : logic_(listing_), device_(makeDeviceLink(logic_, listing_)) {
    logic_.SetDevicePanel(device_.get());
  }
  ~WindowCore() { logic_.SetDevicePanel(nullptr); }
  WindowCore(const WindowCore &) = delete;
  WindowCore &operator=(const WindowCore &) = delete;

  WindowLogic &Logic() { return logic_; }
  const editor::ProgramListing &Listing() const { return listing_; }

 private:
  editor::ProgramListing listing_;
  WindowLogic logic_;
  std::unique_ptr<devicelink::DevicePanel> device_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_COMPOSITION_H
