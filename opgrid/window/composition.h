// SPDX-License-Identifier: MIT
// The one way the window is put together, shared by both toolkits: the
// program model, the window's logic over it, the toolkit's renderer over the
// logic, the device link, which wakes the renderer, and the simulation
// window beside it, its own logic under its own renderer. Each toolkit names
// its window (qt/qt_window.h, win32/win32_window.h); the program, the tests,
// the benchmark and the screenshot tools all build the window through it.
#ifndef OPGRID_WINDOW_COMPOSITION_H
#define OPGRID_WINDOW_COMPOSITION_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "simulator/simulation_logic.h"
#include "window/simulation_link.h"
#include "window/window_logic.h"

namespace opgrid::window {

// Makes the device link that wakes the window with `wake`; the program's is
// devicelink::StartDeviceLink, which starts the device thread. A test may
// record instead.
using DeviceLinkFactory = std::function<std::unique_ptr<devicelink::DeviceJobs>(devicelink::WakeUp wake)>;

// Where the simulation window's renderer reads the real time that its timer
// hands to SimulationLogic::Tick; the tests put a clock of their own there.
using SimulationClock = std::function<std::chrono::steady_clock::time_point()>;

// The real time that passes between the ticks of a simulation window's
// timer, as its clock tells it.
class TickTimes {
 public:
  explicit TickTimes(SimulationClock clock) : clock_(std::move(clock)) {}
  // The timer starts: the time counts from now.
  void Start() { last_ = clock_(); }
  // The timer ticks now: the time since it started or last ticked.
  std::chrono::microseconds Tick() {
    const std::chrono::steady_clock::time_point now = clock_();
    return std::chrono::duration_cast<std::chrono::microseconds>(now - std::exchange(last_, now));
  }
  std::chrono::steady_clock::time_point Last() const { return last_; }

 private:
  SimulationClock clock_;
  std::chrono::steady_clock::time_point last_;
};

// The simulation window behind the main window's logic: at most one, made
// with its own logic over the program when it is opened and again once it
// has been closed, brought to the front while it is open, and ended with the
// main window.
//
// `Renderer` is made from the simulation's logic, the clock and the main
// window's renderer (`Beside`, to stand beside); it has Show() (placed beside
// and shown), Raise() (to the front) and Apply(const simulator::Changes &).
template <typename Renderer, typename Beside>
class ComposedSimulation final : public SimulationLink {
 public:
  explicit ComposedSimulation(Beside &beside) : beside_(beside) {}

  void SetClock(SimulationClock clock) { clock_ = std::move(clock); }
  // The open simulation window, or nullptr.
  Renderer *Shown() { return window_ != nullptr && !window_->logic.Closed() ? &window_->renderer : nullptr; }

  void Show(std::span<const std::uint8_t> program) override {
    if (Renderer *open = Shown()) {
      open->Raise();
      return;
    }
    window_.reset();
    window_ = std::make_unique<Window>(program, clock_, beside_);
    window_->renderer.Show();
  }
  void ProgramChanged(std::span<const std::uint8_t> program) override {
    if (Renderer *open = Shown()) open->Apply(window_->logic.ProgramChanged(program));
  }
  void Close() override { window_.reset(); }

 private:
  struct Window {
    Window(std::span<const std::uint8_t> program, const SimulationClock &clock, Beside &beside)
        : logic(program), renderer(logic, clock, beside) {}
    simulator::SimulationLogic logic;
    Renderer renderer;
  };

  Beside &beside_;
  SimulationClock clock_ = [] { return std::chrono::steady_clock::now(); };
  std::unique_ptr<Window> window_;
};

// Model, logic, renderer, device link and the simulation window, made in
// that order and ended the other way round: the simulation window first,
// then the device link, which ends its thread (a running job stops at its
// next safe point) and wakes the renderer no more. The window has normally
// closed the port before through CloseAction.
//
// `Renderer` is made from the logic and the renderer's own arguments, and
// has Wake(), which the device thread may call at any time: it makes the
// renderer apply logic.TakeDeviceReports() soon, on the window's thread.
// `SimulationRenderer` draws the simulation window (see ComposedSimulation).
template <typename Renderer, typename SimulationRenderer>
class ComposedWindow {
 public:
  template <typename... RendererArguments>
  ComposedWindow(const DeviceLinkFactory &makeDeviceLink, FileTextEncoding fileText,
                 RendererArguments &&...arguments)
      : logic_(listing_, std::move(fileText)),
        renderer_(logic_, std::forward<RendererArguments>(arguments)...),
        device_(makeDeviceLink([this] { renderer_.Wake(); })),
        simulation_(renderer_) {
    logic_.SetDeviceLink(device_.get());
    logic_.SetSimulation(&simulation_);
  }
  ~ComposedWindow() {
    logic_.SetSimulation(nullptr);
    simulation_.Close();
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
  ComposedSimulation<SimulationRenderer, Renderer> &Simulation() { return simulation_; }

 private:
  editor::ProgramListing listing_;
  WindowLogic logic_;
  Renderer renderer_;
  std::unique_ptr<devicelink::DeviceJobs> device_;
  ComposedSimulation<SimulationRenderer, Renderer> simulation_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_COMPOSITION_H
