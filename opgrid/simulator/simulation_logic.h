// SPDX-License-Identifier: MIT
// What the simulation window does, free of any toolkit. A renderer creates
// the controls from SimulationControls(), applies CurrentState(), hands every
// click, toggle, slider move, arrow key, access key and the close box to
// Perform (through the actions below), calls Tick from a timer with the real
// time elapsed while the changes say the timer runs, and applies the changes
// each call returns; ProgramChanged comes from the main window whenever its
// program changes. Everything runs on the window's thread; the simulation
// never touches the port.
//
// What the window shows:
//   - Lamp0 to Lamp3 lit for the outputs' bits, PortDigit their hexadecimal
//     digit (as the main window's Label21 shows the board's outputs);
//   - PwmBar and Pwm2Bar at PWM and PWM2, with "PWM = n" and "PWM2 = n";
//   - "A = n" to "D = n" and "P = n" in decimal as the mnemonics write values,
//     "PC = 1C" in hexadecimal as the listing writes addresses;
//   - "Boardzeit: 1,500 s";
//   - Din0 to Din3, S1 and S2 down while their level is 1, captioned with it
//     ("Din.0 = 1"); Ad1 and Ad2 at their value, with "AD1 = n"; the lamps'
//     captions, which only screen readers read, say their level too
//     ("Port.0 = 1");
//   - Listing: the lines of the program taken, the one at PC marked (none
//     while PC lies past the program, in the erased rest of the memory);
//   - Message: the stop message where a run stopped;
//   - Note: "Programm geändert – Zurücksetzen übernimmt es" while the main
//     window's program differs from the one taken, otherwise the note on a
//     program longer than the board holds, otherwise nothing.
//   Start and Schritt can be clicked while the simulation neither runs nor has
//   stopped at a fault; Stopp while it runs. Start hands the focus on to
//   Stopp and Stopp back to Start, so that the key that started a run can
//   stop it.
//
// The keyboard: Alt with a control's access key clicks its button, toggle or
// option, or puts the focus into the slider or the listing; the arrow keys
// choose among the speeds, round at the ends, as the system's option buttons
// do. Every other key is the control's own.
//
// The timing: at "1×" a run carries out as much board time as real time has
// passed, at "10×" ten times as much, at "so schnell wie möglich" as much as
// kInstructionsPerTick instructions take. No tick carries out more than
// kInstructionsPerTick instructions, so the window stays alive; a program
// with more to do than that falls behind real time and does not catch up.
#ifndef OPGRID_SIMULATOR_SIMULATION_LOGIC_H
#define OPGRID_SIMULATOR_SIMULATION_LOGIC_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simulation_layout.h"
#include "simulator.h"

namespace opgrid::simulator {

inline constexpr std::string_view kProgramChangedNote = "Programm geändert – Zurücksetzen übernimmt es";
// The most instructions one Tick carries out.
inline constexpr std::int64_t kInstructionsPerTick = 200000;
// How often a renderer's timer calls Tick while Running().
inline constexpr std::chrono::milliseconds kTickInterval{20};

enum class Speed { Real, Ten, Fastest };

// An arrow key without Ctrl, Shift or Alt.
enum class Key { Left, Right, Up, Down };

// A control's click or change, a key or the close box.
struct Action {
  Command command = Command::None;
  int value = 0;                   // SetAd1, SetAd2: the slider's position, 0 to kLevelMaximum
  std::string_view control = {};   // PressKey: the control with the focus
  Key key = Key::Left;             // PressKey
  char letter = 0;                 // AccessKey: an upper-case letter or a digit
};

// The actions of the native events, for the renderers: a click on the
// button, toggle or option `control` of the table; the slider `slider` moved
// to `value`; `key` pressed in `control` (see Changes::passOn); Alt with
// `letter`; the close box.
Action ClickAction(std::string_view control);
Action SlideAction(std::string_view slider, int value);
Action KeyAction(std::string_view control, Key key);
Action AccessKeyAction(char letter);
Action CloseAction();

// One change of what the window shows. Controls are named as in the table.
struct Change {
  enum class Kind {
    SetText,     // a label's or button's caption becomes `text`
    SetOn,       // a lamp is lit, a toggle down, an option marked (`on`), or not
    SetValue,    // a bar or slider stands at `value`
    SetEnabled,  // a button can be clicked (`on`) or not
    SetLines,    // the list's lines become `lines`
    MarkLine,    // the list marks `line` and scrolls it into view; none: no line
    Focus,       // `control` takes the focus
    SetTimer,    // the window's timer calls Tick every kTickInterval (`on`), or stops
  };
  Kind kind;
  std::string_view control;
  std::string text = {};
  bool on = false;
  int value = 0;
  std::vector<std::string> lines = {};
  std::optional<int> line = std::nullopt;

  bool operator==(const Change &) const = default;
};

// What a call changed, for the renderer to apply in order.
struct Changes {
  std::vector<Change> changes = {};
  // The key of a KeyAction or AccessKeyAction is not the window's: the
  // control with the focus takes it as it would without the window.
  bool passOn = false;
};

class SimulationLogic {
 public:
  // The window opens with `program`, the main window's program bytes then;
  // every byte is one the main window's program can hold (a catalogue entry's
  // or FF).
  explicit SimulationLogic(std::span<const std::uint8_t> program);

  // Everything the window shows, for its first drawing.
  Changes CurrentState() const;

  Changes Perform(const Action &action);
  // The renderer's timer: `elapsed` real time since the last call (or since
  // Start). Nothing while not Running().
  Changes Tick(std::chrono::microseconds elapsed);
  // The main window's program is now `program`; the window takes it at the
  // next "Zurücksetzen". Like every call, nothing once the window is closed.
  Changes ProgramChanged(std::span<const std::uint8_t> program);

  bool Running() const { return running_; }
  // The window was closed (CloseAction); it takes nothing more.
  bool Closed() const { return closed_; }
  Speed CurrentSpeed() const { return speed_; }
  const Simulator &Board() const { return board_; }
  // The listing's line that is marked, if any.
  std::optional<int> MarkedLine() const;

 private:
  void Start();
  void Step();
  void Reset();
  void SetSpeed(Speed speed);
  void ChangeInputs(const Action &action);
  // Carries out the command of a control's click or change.
  void Do(const Action &action);
  bool TakeKey(std::string_view control, Key key);
  bool TakeAccessKey(char letter);
  // Whether the push button `control` can be clicked now.
  bool Enabled(std::string_view control) const;
  // The controls' values, in one fixed order of (kind, control), lines aside.
  std::vector<Change> Describe() const;
  // What changed since the last call, the focus last.
  Changes Finish(bool passOn = false);

  std::vector<std::uint8_t> taken_;   // the program being simulated, as handed over
  std::vector<std::uint8_t> latest_;  // the main window's program now
  std::vector<std::string> lines_;
  Simulator board_;
  Inputs inputs_;
  Speed speed_ = Speed::Real;
  bool running_ = false;
  std::int64_t targetUs_ = 0;  // the board time in µs a run at 1× or 10× is to reach
  bool closed_ = false;
  std::vector<Change> shown_;  // Describe() as last handed out
  bool linesPending_ = false;  // Reset took a program with other lines
  std::optional<std::string_view> focus_;  // the control to take the focus next
};

}  // namespace opgrid::simulator

#endif  // OPGRID_SIMULATOR_SIMULATION_LOGIC_H
