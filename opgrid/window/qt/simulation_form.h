// SPDX-License-Identifier: MIT
// The simulation window drawn with Qt Widgets from its layout table, a
// window of its own beside the main window. It holds no logic: it creates
// the controls from the table, turns their events and its timer into actions
// and ticks for SimulationLogic and applies the changes that come back.
#ifndef OPGRID_WINDOW_QT_SIMULATION_FORM_H
#define OPGRID_WINDOW_QT_SIMULATION_FORM_H

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "simulator/simulation_logic.h"
#include "window/qt/named_widgets.h"
#include "window/composition.h"

namespace opgrid::window {

class SimulationForm final : public QWidget {
  Q_OBJECT

 public:
  // Call PrepareToolkit() before. `logic` must outlive the window; `clock`
  // is read for the time that passes between two ticks; `beside` is the main
  // window, which the window is placed beside.
  SimulationForm(simulator::SimulationLogic &logic, SimulationClock clock, const QWidget &beside);

  // Places the window beside the main window, shows it and makes it active.
  void Show();
  // Brings the window to the front and makes it active.
  void Raise();
  // Hands `action` to the logic and applies what it changed.
  void Perform(const simulator::Action &action);
  void Apply(const simulator::Changes &changes);

  // For the tests: whether the timer runs, and the clock's time at its last
  // tick (or at its start).
  bool Ticking() const { return timer_.isActive(); }
  std::chrono::steady_clock::time_point LastTick() const { return ticks_.Last(); }

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuildControls();
  void ConnectControl(const simulator::ControlSpec &spec, QWidget *control);
  void BuildShortcuts();
  void SetTabOrder();
  void ApplyOne(const simulator::Change &change);


  simulator::SimulationLogic &logic_;
  TickTimes ticks_;
  const QWidget &beside_;
  QTimer timer_;
  // Every control by its name in the table, in creation order.
  NamedWidgets controls_;
  // Set while the window applies changes, so that the controls' own change
  // signals are not handed back as the user's actions.
  bool applying_ = false;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_SIMULATION_FORM_H
