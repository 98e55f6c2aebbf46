// SPDX-License-Identifier: MIT
// The simulation window drawn with the system's own controls from its layout
// table, a window of its own beside the main window. It holds no logic: it
// creates the controls from the table, turns their notifications and its
// timer into actions and ticks for SimulationLogic and applies the changes
// that come back.
#ifndef OPGRID_WINDOW_WIN32_SIMULATION_FORM_H
#define OPGRID_WINDOW_WIN32_SIMULATION_FORM_H

#include <windows.h>

#include <chrono>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "simulator/simulation_logic.h"
#include "window/composition.h"
#include "window/win32/accessible_names.h"
#include "window/win32/window_plumbing.h"
#include "window/win32/form.h"

namespace opgrid::window::win32 {

class SimulationForm final {
 public:
  // Builds the window with all its controls, still hidden. `logic` must
  // outlive it; `clock` is read for the time that passes between two ticks;
  // `beside` is the main window, which it is placed beside, at whose DPI and
  // with whose icon.
  SimulationForm(simulator::SimulationLogic &logic, SimulationClock clock, const Form &beside);
  ~SimulationForm();
  SimulationForm(const SimulationForm &) = delete;
  SimulationForm &operator=(const SimulationForm &) = delete;

  // Places the window beside the main window, shows it and makes it active.
  void Show();
  // Brings the window to the front and makes it active.
  void Raise();
  // Routes a queued message of the window to its access keys, its arrow keys
  // and the system's keyboard navigation; true when handled here.
  bool PreTranslate(MSG &message);
  // Hands `action` to the logic and applies what it changed.
  void Perform(const simulator::Action &action);
  void Apply(const simulator::Changes &changes);

  // The window, nullptr once it is closed; the control that the table calls
  // `name`, or nullptr.
  HWND Handle() const { return window_; }
  HWND Control(std::string_view name) const { return children_.Find(name); }
  // Whether the lamp `name` is lit.
  bool Lit(std::string_view name) const;
  // For the tests: whether the timer runs, and the clock's time at its last
  // tick (or at its start).
  bool Ticking() const { return ticking_; }
  std::chrono::steady_clock::time_point LastTick() const { return ticks_.Last(); }

 private:
  using Child = NamedControls<HWND>::Entry;

  template <typename Owner>
  friend LRESULT CALLBACK OwnerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  HWND CreateControl(const simulator::ControlSpec &spec, int id);
  void DrawLamp(const DRAWITEMSTRUCT &item) const;
  bool HandleKey(const MSG &message);
  void ApplyOne(const simulator::Change &change);

  simulator::SimulationLogic &logic_;
  TickTimes ticks_;
  const Form &beside_;
  int dpi_;
  HWND window_ = nullptr;
  NamedControls<HWND> children_;  // by control id minus the first id
  LayoutFonts fonts_;
  std::vector<std::string_view> lit_;  // the lamps that are lit
  std::deque<AccessibleTexts> accessibleTexts_;
  HWND lastFocus_ = nullptr;  // while the window is inactive
  bool ticking_ = false;
  // Set while the window applies changes, so that the controls' own
  // notifications are not handed back as the user's actions.
  bool applying_ = false;
};

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_SIMULATION_FORM_H
