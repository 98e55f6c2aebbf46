// SPDX-License-Identifier: MIT
// The one way the window is put together, shared by both toolkits: the
// program model, the window's logic over it, the toolkit's renderer over the
// logic and the device link, which wakes the renderer. Each toolkit names its
// window (qt/qt_window.h, win32/win32_window.h); the program, the tests, the
// benchmark and the screenshot tools all build the window through it.
#ifndef OPGRID_WINDOW_COMPOSITION_H
#define OPGRID_WINDOW_COMPOSITION_H

#include <functional>
#include <memory>
#include <utility>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "window/window_logic.h"

namespace opgrid::window {

// Makes the device link that wakes the window with `wake`; the program's is
// devicelink::StartDeviceLink, which starts the device thread. A test may
// record instead.
using DeviceLinkFactory = std::function<std::unique_ptr<devicelink::DeviceJobs>(devicelink::WakeUp wake)>;

// Model, logic, renderer and device link, made in that order and ended the
// other way round: the device link first, which ends its thread (a running
// job stops at its next safe point) and wakes the renderer no more. The
// window has normally closed the port before through CloseAction.
//
// `Renderer` is made from the logic and the renderer's own arguments, and
// has Wake(), which the device thread may call at any time: it makes the
// renderer apply logic.TakeDeviceReports() soon, on the window's thread.
template <typename Renderer>
class ComposedWindow {
 public:
  template <typename... RendererArguments>
  ComposedWindow(const DeviceLinkFactory &makeDeviceLink, FileTextEncoding fileText,
                 RendererArguments &&...arguments)
      : logic_(listing_, std::move(fileText)),
        renderer_(logic_, std::forward<RendererArguments>(arguments)...),
        device_(makeDeviceLink([this] { renderer_.Wake(); })) {
    logic_.SetDeviceLink(device_.get());
  }
  ~ComposedWindow() {
    logic_.SetDeviceLink(nullptr);
    device_.reset();
  }
  ComposedWindow(const ComposedWindow &) = delete;
  ComposedWindow &operator=(const ComposedWindow &) = delete;

  Renderer &Window() { return renderer_; }
  const Renderer &Window() const { return renderer_; }
  WindowLogic &Logic() { return logic_; }
  const WindowLogic &Logic() const { return logic_; }
  const editor::ProgramListing &Listing() const { return listing_; }

 private:
  editor::ProgramListing listing_;
  WindowLogic logic_;
  Renderer renderer_;
  std::unique_ptr<devicelink::DeviceJobs> device_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_COMPOSITION_H
