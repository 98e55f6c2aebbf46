// SPDX-License-Identifier: MIT
#include "simulation_layout.h"

#include <algorithm>
#include <array>

namespace opgrid::simulator {
namespace {

using K = ControlKind;
using C = Command;

// The outputs' digit and the listing in the main window's fonts for them.
using window::kListingFont;
constexpr FontSpec kDigitFont = window::kOutputsFont;

// The listing on the left; on the right, from the top: the outputs, the PWM
// bars, the registers, the board time, the inputs, the buttons and the
// speeds; the two message lines across the bottom.
constexpr auto kControls = std::to_array<ControlSpec>({
    {K::ListBox, "Listing", {120, 120, 3000, 5655}, {}, 'L', "Programm", {}, C::None, kListingFont},

    {K::Label, "PortLabel", {3360, 165, 855, 255}, "Ausgänge"},
    {K::Lamp, "Lamp3", {4320, 120, 345, 345}, "Port.3 = 0"},
    {K::Lamp, "Lamp2", {4740, 120, 345, 345}, "Port.2 = 0"},
    {K::Lamp, "Lamp1", {5160, 120, 345, 345}, "Port.1 = 0"},
    {K::Lamp, "Lamp0", {5580, 120, 345, 345}, "Port.0 = 0"},
    {K::Label, "PortDigit", {6060, 105, 375, 375}, "0", 0, {}, {}, C::None, kDigitFont},

    {K::Label, "PwmLabel", {3360, 645, 855, 255}, "PWM = 0"},
    {K::Bar, "PwmBar", {4320, 600, 3720, 300}, {}, 0, "PWM"},
    {K::Label, "Pwm2Label", {3360, 1065, 855, 255}, "PWM2 = 0"},
    {K::Bar, "Pwm2Bar", {4320, 1020, 3720, 300}, {}, 0, "PWM2"},

    {K::Label, "RegA", {3360, 1500, 1455, 255}, "A = 0"},
    {K::Label, "RegB", {4920, 1500, 1455, 255}, "B = 0"},
    {K::Label, "RegC", {6480, 1500, 1455, 255}, "C = 0"},
    {K::Label, "RegD", {3360, 1800, 1455, 255}, "D = 0"},
    {K::Label, "RegP", {4920, 1800, 1455, 255}, "P = 0"},
    {K::Label, "RegPC", {6480, 1800, 1455, 255}, "PC = 0"},
    {K::Label, "BoardTime", {3360, 2220, 4680, 255}, "Boardzeit: 0,000 s"},

    {K::ToggleButton, "Din0", {3360, 2640, 1095, 375}, "Din.0 = 0", '0', "Din.0", {}, C::ToggleDin0},
    {K::ToggleButton, "Din1", {4555, 2640, 1095, 375}, "Din.1 = 0", '1', "Din.1", {}, C::ToggleDin1},
    {K::ToggleButton, "Din2", {5750, 2640, 1095, 375}, "Din.2 = 0", '2', "Din.2", {}, C::ToggleDin2},
    {K::ToggleButton, "Din3", {6945, 2640, 1095, 375}, "Din.3 = 0", '3', "Din.3", {}, C::ToggleDin3},
    {K::ToggleButton, "S1", {3360, 3120, 1095, 375}, "S1 = 0", 'S', "S1", {}, C::ToggleS1},
    {K::ToggleButton, "S2", {4555, 3120, 1095, 375}, "S2 = 0", 'T', "S2", {}, C::ToggleS2},
    {K::Label, "Ad1Label", {3360, 3720, 855, 255}, "AD1 = 0"},
    {K::Slider, "Ad1", {4320, 3660, 3720, 375}, {}, 'D', "AD1", {}, C::SetAd1},
    {K::Label, "Ad2Label", {3360, 4200, 855, 255}, "AD2 = 0"},
    {K::Slider, "Ad2", {4320, 4140, 3720, 375}, {}, 'F', "AD2", {}, C::SetAd2},

    {K::PushButton, "Start", {3360, 4680, 1095, 375}, "Start", 'A', {}, {}, C::Start},
    {K::PushButton, "Stop", {4555, 4680, 1095, 375}, "Stopp", 'O', {}, {}, C::Stop},
    {K::PushButton, "Step", {5750, 4680, 1095, 375}, "Schritt", 'C', {}, {}, C::Step},
    {K::PushButton, "Reset", {6945, 4680, 1095, 375}, "Zurücksetzen", 'Z', {}, {}, C::Reset},

    {K::Frame, "SpeedFrame", {3360, 5160, 4680, 615}, "Geschwindigkeit"},
    {K::OptionButton, "SpeedReal", {120, 270, 735, 255}, "1×", 'E', {}, "SpeedFrame", C::SpeedReal, std::nullopt,
     true},
    {K::OptionButton, "SpeedTen", {960, 270, 855, 255}, "10×", 'X', {}, "SpeedFrame", C::SpeedTen},
    {K::OptionButton, "SpeedFastest", {1920, 270, 2640, 255}, "so schnell wie möglich", 'M', {}, "SpeedFrame",
     C::SpeedFastest},

    // Where a run stopped, and the notes on the program taken.
    {K::Label, "Message", {120, 5940, 7920, 255}},
    {K::Label, "Note", {120, 6240, 7920, 255}},
});

}  // namespace

std::span<const ControlSpec> SimulationControls() { return kControls; }

const ControlSpec *FindSimulationControl(std::string_view name) {
  for (const ControlSpec &control : kControls)
    if (control.name == name) return &control;
  return nullptr;
}

std::vector<std::string_view> SimulationTabOrder() {
  std::vector<std::string_view> order;
  for (const ControlSpec &control : kControls) {
    switch (control.kind) {
      case K::PushButton:
      case K::ToggleButton:
      case K::OptionButton:
      case K::Slider:
      case K::ListBox:
        order.push_back(control.name);
        break;
      default:
        break;
    }
  }
  return order;
}

std::vector<std::string_view> SimulationTabStops() {
  std::vector<std::string_view> stops;
  for (const std::string_view name : SimulationTabOrder()) {
    const ControlSpec *control = FindSimulationControl(name);
    if (control->kind != K::OptionButton || control->markedAtStart) stops.push_back(name);
  }
  return stops;
}

ScreenRect PlaceBeside(const ScreenRect &main, int width, int height, const ScreenRect &work) {
  const int workRight = work.left + work.width;
  int left = workRight - width;
  if (main.left + main.width + width <= workRight) {
    left = main.left + main.width;
  } else if (main.left - width >= work.left) {
    left = main.left - width;
  }
  const int top = std::max(work.top, std::min(main.top, work.top + work.height - height));
  return {std::max(left, work.left), top, width, height};
}

}  // namespace opgrid::simulator
