// SPDX-License-Identifier: MIT
// What the simulation window's behaviour suite (simulation_behaviour_test.cpp)
// needs from the simulation window that a rendered main window opens:
// working its controls as a user does, reading what they show, letting its
// timer fire on a clock the test moves, the keyboard and the screen reader's
// view. Each renderer's tests implement it over their own toolkit; their
// RendererDriver hands it out.
#ifndef OPGRID_WINDOW_TESTS_SIMULATION_DRIVER_H
#define OPGRID_WINDOW_TESTS_SIMULATION_DRIVER_H

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/layout_table.h"

namespace window_test {

class SimulationDriver {
 public:
  virtual ~SimulationDriver() = default;

  // The simulation window is open; how many simulation windows are shown;
  // it is (or becomes, soon) the active window, in front.
  virtual bool IsOpen() const = 0;
  virtual int WindowsShown() const = 0;
  virtual bool InFront() const = 0;
  virtual std::string Caption() const = 0;
  // Its client area, and the rectangle of `control` in it, in pixels.
  virtual opgrid::window::PixelRect ClientArea() const = 0;
  virtual opgrid::window::PixelRect RectOf(std::string_view control) const = 0;
  // Its close box.
  virtual void Close() = 0;

  // A click on the button, toggle or option `control`, as the user makes it;
  // returns once its handler has run.
  virtual void Click(std::string_view control) = 0;
  // The slider `slider` moved to `value` by the user.
  virtual void Slide(std::string_view slider, int value) = 0;

  // A label's or button's caption; a lamp lit, a toggle down or an option
  // marked; a bar's or slider's value; a button that can be clicked.
  virtual std::string Text(std::string_view control) const = 0;
  virtual bool On(std::string_view control) const = 0;
  virtual int Value(std::string_view control) const = 0;
  virtual bool Enabled(std::string_view control) const = 0;
  // The listing's lines and the one marked.
  virtual std::vector<std::string> Lines() const = 0;
  virtual std::optional<int> MarkedLine() const = 0;

  // The window's clock, which only the test moves, goes on by `elapsed`, and
  // the window's timer fires once; false (and nothing fired) when the timer
  // does not run.
  virtual bool Tick(std::chrono::microseconds elapsed) = 0;

  // --- Keyboard -------------------------------------------------------------
  enum class Key { Tab, Space, Left, Right };
  // A key pressed and released into the control with the focus.
  virtual void Press(Key key) = 0;
  // Alt with `letter` (upper case, or a digit).
  virtual void PressAlt(char letter) = 0;
  // The control with the focus, as the table names it; empty for none.
  virtual std::string Focused() const = 0;
  // The controls that take the focus, in the order the focus moves.
  virtual std::vector<std::string> TabChain() const = 0;

  // --- Screen readers -------------------------------------------------------
  // ToggleButton: a button that stays down, which the systems announce as a
  // check box or a toggle button.
  enum class Role { Other, StaticText, PushButton, ToggleButton, OptionButton, ProgressBar, Slider, List };
  virtual std::string AccessibleName(std::string_view control) const = 0;
  virtual Role AccessibleRole(std::string_view control) const = 0;
  // For a toggle: the accessibility interface says it is pressed.
  virtual bool AccessiblyChecked(std::string_view control) const = 0;
  // The items when the accessibility interface announces `control` as a list.
  virtual std::optional<std::vector<std::string>> AccessibleListItems(std::string_view control) const = 0;
};

}  // namespace window_test

#endif  // OPGRID_WINDOW_TESTS_SIMULATION_DRIVER_H
