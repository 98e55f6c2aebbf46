// SPDX-License-Identifier: MIT
// The simulation window's logic, driven as a renderer drives it: the changes
// it hands out are applied to a screen of plain values, which after every
// call must look as a window drawn afresh from CurrentState() would.
#include "simulator/simulation_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/simulation_layout.h"

namespace opgrid::simulator {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

const Bytes kBlinker{0x11, 0x28, 0x10, 0x28, 0x34};

class Screen {
 public:
  void Apply(const Changes &changes) {
    for (const Change &change : changes.changes) {
      if (change.kind == Change::Kind::Focus) {
        focus = change.control;  // an event, not a state: a fresh window has none
      } else if (change.kind == Change::Kind::SetLines) {
        lines_ = change.lines;
        marked_.reset();
      } else if (change.kind == Change::Kind::MarkLine) {
        marked_ = change.line;
      } else {
        shown_[{change.kind, std::string(change.control)}] = change;
      }
    }
  }
  std::string Text(std::string_view control) const { return At(Change::Kind::SetText, control).text; }
  bool On(std::string_view control) const { return At(Change::Kind::SetOn, control).on; }
  int Value(std::string_view control) const { return At(Change::Kind::SetValue, control).value; }
  bool Enabled(std::string_view control) const { return At(Change::Kind::SetEnabled, control).on; }
  bool Ticking() const { return At(Change::Kind::SetTimer, {}).on; }
  std::optional<int> Marked() const { return marked_; }
  const std::vector<std::string> &Lines() const { return lines_; }

  bool operator==(const Screen &other) const {
    return shown_ == other.shown_ && lines_ == other.lines_ && marked_ == other.marked_;
  }

  std::string_view focus;

 private:
  const Change &At(Change::Kind kind, std::string_view control) const {
    return shown_.at({kind, std::string(control)});
  }

  std::map<std::pair<Change::Kind, std::string>, Change> shown_;
  std::vector<std::string> lines_;
  std::optional<int> marked_;
};

class Window {
 public:
  explicit Window(const Bytes &program) : logic(program) { screen.Apply(logic.CurrentState()); }

  Changes Do(Command command, int value = 0) { return Applied(logic.Perform({command, value})); }
  Changes Do(const Action &action) { return Applied(logic.Perform(action)); }
  Changes Tick(std::chrono::microseconds elapsed) { return Applied(logic.Tick(elapsed)); }
  Changes ProgramChanged(const Bytes &program) { return Applied(logic.ProgramChanged(program)); }

  SimulationLogic logic;
  Screen screen;

 private:
  Changes Applied(Changes changes) {
    screen.Apply(changes);
    Screen fresh;
    fresh.Apply(logic.CurrentState());
    EXPECT_EQ(screen, fresh) << "the changes left the screen behind the state";
    return changes;
  }
};

TEST(SimulationLogic, StartRunsAtTheChosenSpeedAndStoppHolds) {
  Window window(kBlinker);
  EXPECT_TRUE(window.screen.Enabled("Start"));
  EXPECT_FALSE(window.screen.Enabled("Stop"));
  EXPECT_TRUE(window.screen.On("SpeedReal"));

  EXPECT_FALSE(window.screen.Ticking());
  window.Do(Command::Start);
  EXPECT_TRUE(window.logic.Running());
  EXPECT_TRUE(window.screen.Ticking());
  EXPECT_FALSE(window.screen.Enabled("Start"));
  EXPECT_FALSE(window.screen.Enabled("Step"));
  EXPECT_TRUE(window.screen.Enabled("Stop"));

  window.Tick(100ms);
  EXPECT_TRUE(window.screen.On("Lamp0"));
  EXPECT_EQ(window.screen.Text("PortDigit"), "1");
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 0,100 s");
  EXPECT_EQ(window.screen.Marked(), 1);  // waiting on the first wait
  EXPECT_EQ(window.screen.Text("RegPC"), "PC = 1");
  window.Tick(401ms);
  EXPECT_FALSE(window.screen.On("Lamp0"));
  EXPECT_EQ(window.screen.Text("PortDigit"), "0");
  EXPECT_EQ(window.screen.Marked(), 3);

  window.Do(Command::Stop);
  EXPECT_FALSE(window.logic.Running());
  EXPECT_FALSE(window.screen.Ticking());
  EXPECT_TRUE(window.screen.Enabled("Start"));
  EXPECT_TRUE(window.Tick(1s).changes.empty());
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 0,501 s");

  window.Do(Command::SpeedTen);
  EXPECT_TRUE(window.screen.On("SpeedTen"));
  EXPECT_FALSE(window.screen.On("SpeedReal"));
  window.Do(Command::Start);
  window.Tick(50ms);
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 1,001 s");
  EXPECT_EQ(window.screen.Text("PortDigit"), "1");

  // As fast as it can: far more board time than real time in one tick, which
  // still returns with the run going on.
  window.Do(Command::SpeedFastest);
  window.Tick(20ms);
  EXPECT_GT(window.logic.Board().TimeMs(), 60000);
  EXPECT_TRUE(window.logic.Running());
}

TEST(SimulationLogic, SchrittCarriesOutOneInstructionAWaitWithItsTime) {
  Window window(kBlinker);
  window.Do(Command::Step);
  EXPECT_EQ(window.screen.Marked(), 1);
  EXPECT_EQ(window.screen.Text("PortDigit"), "1");
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 0,000 s");
  window.Do(Command::Step);
  EXPECT_EQ(window.screen.Marked(), 2);
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 0,500 s");
  for (int i = 0; i < 3; ++i) window.Do(Command::Step);
  EXPECT_EQ(window.screen.Marked(), 0);  // Jmp -4 went back
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 1,000 s");

  // Not while a run goes on.
  window.Do(Command::Start);
  EXPECT_TRUE(window.Do(Command::Step).changes.empty());
  EXPECT_EQ(window.logic.Board().State().pc, 0);
}

TEST(SimulationLogic, ZuruecksetzenGoesBackToTheStartAndKeepsTheInputsAndSpeed) {
  Window window(kBlinker);
  window.Do(Command::ToggleDin0);
  window.Do(Command::SpeedTen);
  window.Do(Command::Start);
  window.Tick(150ms);
  ASSERT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 1,500 s");

  window.Do(Command::Reset);
  EXPECT_FALSE(window.logic.Running());
  EXPECT_EQ(window.screen.Text("BoardTime"), "Boardzeit: 0,000 s");
  EXPECT_EQ(window.screen.Text("PortDigit"), "0");
  EXPECT_EQ(window.screen.Text("RegPC"), "PC = 0");
  EXPECT_EQ(window.screen.Marked(), 0);
  EXPECT_TRUE(window.screen.Enabled("Start"));
  EXPECT_EQ(window.screen.Text("Din0"), "Din.0 = 1");
  EXPECT_EQ(window.logic.Board().State().inputs.din, 1);
  EXPECT_TRUE(window.screen.On("SpeedTen"));
}

TEST(SimulationLogic, TheInputsReachTheRunningProgramAndShowTheirLevel) {
  // A = Din, Port = A, A = AD1, PWM = A, A = AD2, PWM2 = A, 1 ms, from the top.
  Window window({0x64, 0x54, 0x69, 0x59, 0x6A, 0x5A, 0x20, 0x37});
  window.Do(Command::Start);
  window.Do(Command::ToggleDin1);
  window.Do(Command::ToggleDin3);
  EXPECT_EQ(window.screen.Text("Din1"), "Din.1 = 1");
  EXPECT_TRUE(window.screen.On("Din3"));
  EXPECT_FALSE(window.screen.On("Din0"));
  window.Do(Command::SetAd1, 9);
  window.Do(Command::SetAd2, 20);  // past the slider's end: its highest value
  EXPECT_EQ(window.screen.Text("Ad1Label"), "AD1 = 9");
  EXPECT_EQ(window.screen.Value("Ad2"), 15);
  window.Tick(10ms);
  EXPECT_EQ(window.screen.Text("PortDigit"), "A");
  EXPECT_TRUE(window.screen.On("Lamp1"));
  EXPECT_TRUE(window.screen.On("Lamp3"));
  EXPECT_FALSE(window.screen.On("Lamp2"));
  EXPECT_EQ(window.screen.Text("PwmLabel"), "PWM = 9");
  EXPECT_EQ(window.screen.Value("PwmBar"), 9);
  EXPECT_EQ(window.screen.Value("Pwm2Bar"), 15);

  window.Do(Command::ToggleDin3);
  window.Do(Command::ToggleS2);
  EXPECT_EQ(window.screen.Text("Din3"), "Din.3 = 0");
  EXPECT_EQ(window.screen.Text("S2"), "S2 = 1");
  EXPECT_TRUE(window.screen.On("S2"));
  EXPECT_FALSE(window.screen.On("S1"));
  window.Tick(10ms);
  EXPECT_EQ(window.screen.Text("PortDigit"), "2");
  EXPECT_EQ(window.logic.Board().State().inputs, (Inputs{0x2, false, true, 9, 15}));
}

TEST(SimulationLogic, WhereARunStopsTheLineIsMarkedAndTheMessageShown) {
  struct Row {
    const char *name;
    Bytes program;
    std::optional<int> marked;
    std::string pc;
    std::string message;
  };
  const Row rows[] = {
      {"the FF instruction", {0x11, 0xFF, 0xFF}, 1, "PC = 1", "An Adresse 1 steht FF, kein Befehl des Boards"},
      {"past the program", {0x11, 0x20}, std::nullopt, "PC = 2", "An Adresse 2 steht FF, kein Befehl des Boards"},
      {"division by 0", {0x45, 0x76}, 1, "PC = 1", "Division durch 0 an Adresse 1"},
      {"loop without a wait", {0x11, 0x30}, 1, "PC = 1",
       "Keine Wartezeit in 100000 Befehlen – läuft das Programm in einer Schleife ohne Wait?"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Window window(row.program);
    window.Do(Command::Start);
    window.Tick(10ms);
    EXPECT_FALSE(window.logic.Running());
    EXPECT_FALSE(window.screen.Ticking());
    EXPECT_EQ(window.screen.Marked(), row.marked);
    EXPECT_EQ(window.screen.Text("RegPC"), row.pc);
    EXPECT_EQ(window.screen.Text("Message"), row.message);
    EXPECT_FALSE(window.screen.Enabled("Start"));
    EXPECT_FALSE(window.screen.Enabled("Step"));
    EXPECT_FALSE(window.screen.Enabled("Stop"));
    EXPECT_TRUE(window.Do(Command::Start).changes.empty());

    window.Do(Command::Reset);
    EXPECT_EQ(window.screen.Text("Message"), "");
    EXPECT_TRUE(window.screen.Enabled("Start"));
  }
}

TEST(SimulationLogic, AChangedProgramIsTakenByZuruecksetzen) {
  Window window(kBlinker);
  ASSERT_EQ(window.screen.Lines().size(), 5u);
  EXPECT_EQ(window.screen.Lines()[0], "0: 11  Port=1");
  EXPECT_EQ(window.screen.Text("Note"), "");

  window.ProgramChanged({0x11, 0x28, 0x10, 0x28});
  EXPECT_EQ(window.screen.Text("Note"), "Programm geändert – Zurücksetzen übernimmt es");
  window.ProgramChanged(kBlinker);  // back as it was taken
  EXPECT_EQ(window.screen.Text("Note"), "");

  // Line 0 stays marked across the new lines: the list marks it again.
  window.ProgramChanged({0x12, 0x34});
  EXPECT_EQ(window.screen.Lines().size(), 5u);  // still the program taken
  const Changes reset = window.Do(Command::Reset);
  ASSERT_FALSE(reset.changes.empty());
  EXPECT_EQ(reset.changes.front().kind, Change::Kind::SetLines);
  EXPECT_EQ(window.screen.Lines(), (std::vector<std::string>{"0: 12  Port=2", "1: 34 Jmp -4"}));
  EXPECT_EQ(window.screen.Marked(), 0);
  EXPECT_EQ(window.screen.Text("Note"), "");
  window.Do(Command::Step);
  EXPECT_EQ(window.screen.Text("PortDigit"), "2");
}

TEST(SimulationLogic, AProgramLongerThanTheBoardShowsItsFirst256Lines) {
  Window window(Bytes(300, 0x20));
  EXPECT_EQ(window.screen.Lines().size(), 256u);
  EXPECT_EQ(window.screen.Text("Note"), TruncationNote(300));
  window.ProgramChanged(Bytes(301, 0x20));
  EXPECT_EQ(window.screen.Text("Note"), "Programm geändert – Zurücksetzen übernimmt es");
}

TEST(SimulationLogic, AccessKeysWorkTheControlsAndTheArrowKeysChooseTheSpeed) {
  Window window(kBlinker);
  // Start hands the focus on to Stopp, once Stopp can take it, and back.
  const Changes started = window.Do(AccessKeyAction('A'));
  EXPECT_FALSE(started.passOn);
  EXPECT_TRUE(window.logic.Running());
  ASSERT_FALSE(started.changes.empty());
  EXPECT_EQ(started.changes.back(), (Change{Change::Kind::Focus, "Stop"}));
  // A button that cannot be clicked now: the key is taken, and does nothing.
  const Changes again = window.Do(AccessKeyAction('A'));
  EXPECT_FALSE(again.passOn);
  EXPECT_TRUE(again.changes.empty());
  window.Do(AccessKeyAction('O'));
  EXPECT_FALSE(window.logic.Running());
  EXPECT_EQ(window.screen.focus, "Start");

  // Toggles and options are clicked; the sliders and the listing take the focus only.
  const struct {
    char letter;
    const char *focus;
  } kKeys[] = {{'0', "Din0"}, {'T', "S2"}, {'X', "SpeedTen"}, {'D', "Ad1"}, {'L', "Listing"}};
  for (const auto &key : kKeys) {
    window.Do(AccessKeyAction(key.letter));
    EXPECT_EQ(window.screen.focus, key.focus) << key.letter;
  }
  EXPECT_EQ(window.screen.Text("Din0"), "Din.0 = 1");
  EXPECT_TRUE(window.screen.On("S2"));
  EXPECT_TRUE(window.screen.On("SpeedTen"));
  EXPECT_EQ(window.screen.Value("Ad1"), 0);
  EXPECT_TRUE(window.Do(AccessKeyAction('Q')).passOn);

  // The arrow keys go round the speeds; elsewhere they are the control's own.
  const struct {
    Key key;
    const char *speed;
  } kMoves[] = {{Key::Right, "SpeedFastest"}, {Key::Down, "SpeedReal"}, {Key::Left, "SpeedFastest"},
                {Key::Up, "SpeedTen"}};
  std::string_view at = "SpeedTen";
  for (const auto &move : kMoves) {
    EXPECT_FALSE(window.Do(KeyAction(at, move.key)).passOn);
    EXPECT_EQ(window.screen.focus, move.speed);
    EXPECT_TRUE(window.screen.On(move.speed));
    at = window.screen.focus;
  }
  EXPECT_EQ(window.logic.CurrentSpeed(), Speed::Ten);
  EXPECT_TRUE(window.Do(KeyAction("Ad1", Key::Left)).passOn);
  EXPECT_TRUE(window.Do(KeyAction("Start", Key::Down)).passOn);
}

TEST(SimulationLogic, TheClosedWindowStopsItsRunAndTakesNothingMore) {
  Window window(kBlinker);
  window.Do(Command::Start);
  window.Tick(600ms);
  window.Do(CloseAction());
  EXPECT_TRUE(window.logic.Closed());
  EXPECT_FALSE(window.logic.Running());
  EXPECT_FALSE(window.screen.Ticking());
  EXPECT_TRUE(window.Tick(1s).changes.empty());
  EXPECT_TRUE(window.Do(Command::Start).changes.empty());
  EXPECT_TRUE(window.ProgramChanged({0x12}).changes.empty());
  EXPECT_EQ(window.logic.Board().TimeMs(), 600);
}

TEST(SimulationLogic, EveryChangeNamesAControlOfTheTableThatTakesIt) {
  const SimulationLogic logic(kBlinker);
  for (const Change &change : logic.CurrentState().changes) {
    SCOPED_TRACE(change.control);
    if (change.kind == Change::Kind::SetTimer) {
      EXPECT_TRUE(change.control.empty());
      EXPECT_FALSE(change.on);
      continue;
    }
    const ControlSpec *control = FindSimulationControl(change.control);
    ASSERT_NE(control, nullptr);
    switch (change.kind) {
      case Change::Kind::SetText:
        EXPECT_TRUE(control->kind == ControlKind::Label || control->kind == ControlKind::ToggleButton ||
                    control->kind == ControlKind::Lamp);
        break;
      case Change::Kind::SetOn:
        EXPECT_TRUE(control->kind == ControlKind::Lamp || control->kind == ControlKind::ToggleButton ||
                    control->kind == ControlKind::OptionButton);
        break;
      case Change::Kind::SetValue:
        EXPECT_TRUE(control->kind == ControlKind::Bar || control->kind == ControlKind::Slider);
        break;
      case Change::Kind::SetEnabled:
        EXPECT_EQ(control->kind, ControlKind::PushButton);
        break;
      case Change::Kind::SetLines:
      case Change::Kind::MarkLine:
        EXPECT_EQ(control->kind, ControlKind::ListBox);
        break;
      case Change::Kind::Focus:
      case Change::Kind::SetTimer:
        ADD_FAILURE() << "not a state";
        break;
    }
  }
}

}  // namespace
}  // namespace opgrid::simulator
