// SPDX-License-Identifier: MIT
// The simulation window's layout as plain data: every control with its kind,
// name, rectangle, caption at start, access key, name for screen readers and
// the command its click or change starts. No toolkit types, so that each
// renderer draws the same table; what the controls show afterwards comes from
// SimulationLogic as changes.
//
// Positions and sizes are in twips (1/1440 inch) from the top left corner of
// the client area, or of the frame for controls that lie in one. Texts are
// UTF-8. The table's order is the order in which the keyboard moves the focus
// (labels, lamps, bars and the frame take none); the option buttons of the
// frame are one stop, entered at the marked one, with the arrow keys inside.
#ifndef OPGRID_SIMULATOR_SIMULATION_LAYOUT_H
#define OPGRID_SIMULATOR_SIMULATION_LAYOUT_H

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "window/twips.h"

namespace opgrid::simulator {

enum class ControlKind {
  Label,         // static text
  PushButton,    // a command button
  ToggleButton,  // a button that stays down (on) or up (off) until clicked again
  OptionButton,  // mutually exclusive with the other options of its frame
  Frame,         // a frame with a caption that holds option buttons
  Lamp,          // a round light, lit or dark; its caption is not drawn, screen readers read it
  Bar,           // a bar filled from 0 to kLevelMaximum, not for input
  Slider,        // a horizontal slider from 0 to kLevelMaximum, in steps of 1
  ListBox,       // list of text lines, one of them marked
};

// The main window's units, so that one scaling serves both windows.
using window::FontSpec;
using window::TwipsRect;

// What a control's click or change asks the simulation to do.
enum class Command {
  None,
  Start,          // "Start"
  Stop,           // "Stopp"
  Step,           // "Schritt": one instruction
  Reset,          // "Zurücksetzen": the start state, with the program as it now is
  SpeedReal,      // "1×"
  SpeedTen,       // "10×"
  SpeedFastest,   // "so schnell wie möglich"
  ToggleDin0,     // the inputs Din.0 to Din.3
  ToggleDin1,
  ToggleDin2,
  ToggleDin3,
  ToggleS1,       // the keys S1 and S2
  ToggleS2,
  SetAd1,         // a slider moved: the action carries its position
  SetAd2,
  PressKey,       // an arrow key, in a control
  AccessKey,      // Alt with a letter or digit
  CloseWindow,    // the window's close box
};

struct ControlSpec {
  ControlKind kind;
  std::string_view name;
  TwipsRect rect;
  std::string_view caption = {};         // caption or text at start
  char accessKey = 0;                    // Alt with it works the control; an upper-case letter, a digit or 0
  std::string_view accessibleName = {};  // where no caption names the control
  std::string_view parent = {};          // the frame the control lies in, or empty
  Command command = Command::None;       // a button's click, a slider's change
  std::optional<FontSpec> font = std::nullopt;  // none: the window's standard font
  bool markedAtStart = false;            // option buttons only
};

// The window's caption (the main window opens it with F5 or "Simulation…" in
// the listing's context menu).
inline constexpr std::string_view kSimulationCaption = "Simulation";
inline constexpr int kClientWidthTwips = 8160;
inline constexpr int kClientHeightTwips = 6615;
// The highest value of the bars and sliders (PWM, PWM2, AD1, AD2).
inline constexpr int kLevelMaximum = 15;
// A lamp's colour, lit and dark, as 0xRRGGBB.
inline constexpr unsigned kLampLitColour = 0xE00000;
inline constexpr unsigned kLampDarkColour = 0x5A2828;

// Every control, in creation and focus order.
std::span<const ControlSpec> SimulationControls();

// The control named `name`, or nullptr.
const ControlSpec *FindSimulationControl(std::string_view name);

// The controls that take the focus, in the order the focus moves through
// them: the listing, the toggles, the sliders, the buttons and the speeds.
std::vector<std::string_view> SimulationTabOrder();
// The stops of the Tab key, in order: SimulationTabOrder() with the speeds
// as one stop, the one marked at start.
std::vector<std::string_view> SimulationTabStops();

// A window's frame on the screen, in pixels.
struct ScreenRect {
  int left;
  int top;
  int width;
  int height;

  bool operator==(const ScreenRect &) const = default;
};

// Where the simulation window's frame of `width` by `height` goes beside the
// main window's frame `main` on the work area `work`: on the main window's
// right where there is room, else on its left, else at the work area's right
// edge over the main window; its top is the main window's, moved up as far
// as needed to keep it whole on the work area (and never above its top).
ScreenRect PlaceBeside(const ScreenRect &main, int width, int height, const ScreenRect &work);

}  // namespace opgrid::simulator

#endif  // OPGRID_SIMULATOR_SIMULATION_LAYOUT_H
