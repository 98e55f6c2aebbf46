// SPDX-License-Identifier: MIT
// The simulation suite's driver for the Qt window's simulation window,
// offscreen: clicks and keys go through QTest into the widgets' own event
// handling, and the window's timer fires on a clock that only the test moves.
#ifndef OPGRID_WINDOW_QT_TESTS_QT_SIMULATION_DRIVER_H
#define OPGRID_WINDOW_QT_TESTS_QT_SIMULATION_DRIVER_H

#include <memory>

#include "../../tests/simulation_driver.h"
#include "window/qt/qt_window.h"

namespace window_test {

// The simulation window of `window`, which must outlive the driver.
std::unique_ptr<SimulationDriver> MakeQtSimulationDriver(opgrid::window::QtWindow &window);

}  // namespace window_test

#endif  // OPGRID_WINDOW_QT_TESTS_QT_SIMULATION_DRIVER_H
