// What the behaviour suite (window_behaviour_test.cpp) needs from a rendered
// window: clicking its controls as a user does, reading what they show, and
// their real rectangles and fonts. Each renderer's tests implement it over
// their own toolkit and define MakeRendererDriver().
#ifndef OPGRID_WINDOW_TESTS_RENDERER_DRIVER_H
#define OPGRID_WINDOW_TESTS_RENDERER_DRIVER_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording_panel.h"
#include "window/layout_table.h"

namespace window_test {

// A font as the renderer set it on a control.
struct DrawnFont {
  std::string family;
  int pixels;  // character height
  bool bold;

  bool operator==(const DrawnFont &) const = default;
};

class RendererDriver {
 public:
  virtual ~RendererDriver() = default;

  // A click on the button or option as the user makes it, through the
  // toolkit's own event handling; returns once its handler has run.
  virtual void Click(std::string_view control) = 0;
  // A click on line `line` of the list `control`.
  virtual void ClickLine(std::string_view control, int line) = 0;
  // Replaces the text of the text box `control` as the user would type it.
  virtual void Type(std::string_view control, std::string_view text) = 0;
  // Asks the window to close, as the window's close box does.
  virtual void Close() = 0;

  virtual std::vector<std::string> Lines(std::string_view list) const = 0;
  virtual std::optional<int> SelectedLine(std::string_view list) const = 0;
  // The caption or text (UTF-8; a multi-line text with CR LF line breaks).
  virtual std::string Text(std::string_view control) const = 0;
  virtual bool Visible(std::string_view control) const = 0;
  virtual bool Marked(std::string_view option) const = 0;
  // The window's caption and its client area in pixels.
  virtual std::string Caption() const = 0;
  virtual opgrid::window::PixelRect ClientArea() const = 0;

  // The rectangle of `control` in the window's client area, in pixels.
  virtual opgrid::window::PixelRect RectOf(std::string_view control) const = 0;
  virtual DrawnFont FontOf(std::string_view control) const = 0;
  // The DPI the window is laid out at, and its standard font there.
  virtual int Dpi() const = 0;
  virtual DrawnFont StandardFont() const = 0;
  // The controls in the order the Tab key moves through them.
  virtual std::vector<std::string> TabChain() const = 0;

  // What reached the device panel.
  virtual const std::vector<std::string> &DeviceCalls() const = 0;
};

// A fresh window, shown, with an empty program and a recording device panel.
std::unique_ptr<RendererDriver> MakeRendererDriver();

}  // namespace window_test

#endif  // OPGRID_WINDOW_TESTS_RENDERER_DRIVER_H
