// SPDX-License-Identifier: MIT
// The simulation suite's driver for the Windows window's simulation window,
// in process: clicks go through the system's own controls, keys through the
// program's message loop, and the window's timer fires on a clock that only
// the test moves.
#ifndef OPGRID_WINDOW_WIN32_TESTS_WIN32_SIMULATION_DRIVER_H
#define OPGRID_WINDOW_WIN32_TESTS_WIN32_SIMULATION_DRIVER_H

#include <memory>

#include "../../tests/simulation_driver.h"
#include "window/win32/win32_window.h"

namespace window_test {

// The simulation window of `window`, which must outlive the driver.
std::unique_ptr<SimulationDriver> MakeWin32SimulationDriver(opgrid::window::win32::Win32Window &window);

}  // namespace window_test

#endif  // OPGRID_WINDOW_WIN32_TESTS_WIN32_SIMULATION_DRIVER_H
