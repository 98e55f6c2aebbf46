// SPDX-License-Identifier: MIT
#include "simulation_logic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <utility>

#include "editor/program_document.h"
#include "editor/program_listing.h"

namespace opgrid::simulator {
namespace {

// The listing lines the main window shows for the part of `program` that
// the board holds.
std::vector<std::string> ListingLines(std::span<const std::uint8_t> program) {
  editor::ProgramListing listing;
  editor::RebuildProgram(listing, program.first(std::min(program.size(), static_cast<std::size_t>(kMemorySize))));
  return listing.ListingLines();
}

std::string BoardTimeText(std::int64_t ms) {
  char text[48];
  std::snprintf(text, sizeof text, "Boardzeit: %lld,%03d s", static_cast<long long>(ms / 1000),
                static_cast<int>(ms % 1000));
  return text;
}

std::string Level(std::string_view name, int value) { return std::string(name) + " = " + std::to_string(value); }

constexpr std::array<std::string_view, 4> kLamps{"Lamp0", "Lamp1", "Lamp2", "Lamp3"};
constexpr std::array<std::string_view, 4> kDinControls{"Din0", "Din1", "Din2", "Din3"};
constexpr std::array<std::string_view, 4> kDinNames{"Din.0", "Din.1", "Din.2", "Din.3"};
constexpr std::array<std::string_view, 4> kPortNames{"Port.0", "Port.1", "Port.2", "Port.3"};
// The speeds' options, in the table's order, and the speed of each.
constexpr std::array<std::string_view, 3> kSpeedOptions{"SpeedReal", "SpeedTen", "SpeedFastest"};

bool Clicks(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::ToggleButton || kind == ControlKind::OptionButton;
}

}  // namespace

// --- Actions of the native events ---------------------------------------------------

Action ClickAction(std::string_view control) {
  const ControlSpec *spec = FindSimulationControl(control);
  return {spec != nullptr && Clicks(spec->kind) ? spec->command : Command::None};
}

Action SlideAction(std::string_view slider, int value) {
  const ControlSpec *spec = FindSimulationControl(slider);
  return {spec != nullptr && spec->kind == ControlKind::Slider ? spec->command : Command::None, value};
}

Action KeyAction(std::string_view control, Key key) {
  return {.command = Command::PressKey, .control = control, .key = key};
}

Action AccessKeyAction(char letter) { return {.command = Command::AccessKey, .letter = letter}; }

Action CloseAction() { return {Command::CloseWindow}; }

// --- The logic ----------------------------------------------------------------------

SimulationLogic::SimulationLogic(std::span<const std::uint8_t> program)
    : taken_(program.begin(), program.end()),
      latest_(taken_),
      lines_(ListingLines(taken_)),
      board_(taken_),
      shown_(Describe()) {}

Changes SimulationLogic::CurrentState() const {
  Changes changes{{{Change::Kind::SetLines, "Listing", {}, false, 0, lines_}}};
  const std::vector<Change> values = Describe();
  changes.changes.insert(changes.changes.end(), values.begin(), values.end());
  return changes;
}

Changes SimulationLogic::Perform(const Action &action) {
  if (closed_) return {};
  switch (action.command) {
    case Command::PressKey:
      return Finish(!TakeKey(action.control, action.key));
    case Command::AccessKey:
      return Finish(!TakeAccessKey(action.letter));
    case Command::CloseWindow:
      running_ = false;
      closed_ = true;
      break;
    default:
      Do(action);
      break;
  }
  return Finish();
}

void SimulationLogic::Do(const Action &action) {
  switch (action.command) {
    case Command::Start:
      Start();
      break;
    case Command::Stop:
      if (!running_) return;
      running_ = false;
      focus_ = "Start";
      break;
    case Command::Step:
      Step();
      break;
    case Command::Reset:
      Reset();
      break;
    case Command::SpeedReal:
      SetSpeed(Speed::Real);
      break;
    case Command::SpeedTen:
      SetSpeed(Speed::Ten);
      break;
    case Command::SpeedFastest:
      SetSpeed(Speed::Fastest);
      break;
    case Command::None:
      break;
    default:
      ChangeInputs(action);
      break;
  }
}

bool SimulationLogic::TakeKey(std::string_view control, Key key) {
  const auto at = std::find(kSpeedOptions.begin(), kSpeedOptions.end(), control);
  if (at == kSpeedOptions.end()) return false;
  const auto size = static_cast<std::ptrdiff_t>(kSpeedOptions.size());
  const std::ptrdiff_t step = key == Key::Right || key == Key::Down ? 1 : -1;
  const std::string_view next = kSpeedOptions[static_cast<std::size_t>((at - kSpeedOptions.begin() + step + size) % size)];
  focus_ = next;
  Do(ClickAction(next));
  return true;
}

bool SimulationLogic::TakeAccessKey(char letter) {
  for (const ControlSpec &control : SimulationControls()) {
    if (control.accessKey != letter) continue;
    // As a mnemonic does: nothing for a button that cannot be clicked now.
    if (control.kind == ControlKind::PushButton && !Enabled(control.name)) return true;
    focus_ = control.name;
    if (Clicks(control.kind)) Do(ClickAction(control.name));
    return true;
  }
  return false;
}

bool SimulationLogic::Enabled(std::string_view control) const {
  const bool halted = board_.HaltReason() != Halt::None;
  if (control == "Start" || control == "Step") return !running_ && !halted;
  if (control == "Stop") return running_;
  return true;
}

Changes SimulationLogic::Tick(std::chrono::microseconds elapsed) {
  if (!running_ || closed_) return {};
  if (speed_ == Speed::Fastest) {
    board_.RunUntil(std::numeric_limits<std::int64_t>::max(), kInstructionsPerTick);
  } else {
    targetUs_ += std::max<std::int64_t>(elapsed.count(), 0) * (speed_ == Speed::Ten ? 10 : 1);
    // More to do than a tick may: the board falls behind instead of owing time.
    if (board_.RunUntil(targetUs_ / 1000, kInstructionsPerTick).bounded) targetUs_ = board_.TimeMs() * 1000;
  }
  if (board_.HaltReason() != Halt::None) running_ = false;
  return Finish();
}

Changes SimulationLogic::ProgramChanged(std::span<const std::uint8_t> program) {
  if (closed_) return {};
  latest_.assign(program.begin(), program.end());
  return Finish();
}

std::optional<int> SimulationLogic::MarkedLine() const {
  const int pc = board_.State().pc;
  if (pc >= static_cast<int>(lines_.size())) return std::nullopt;
  return pc;
}

void SimulationLogic::Start() {
  if (running_ || board_.HaltReason() != Halt::None) return;
  running_ = true;
  targetUs_ = board_.TimeMs() * 1000;
  focus_ = "Stop";
}

void SimulationLogic::Step() {
  if (running_) return;
  board_.Step();
}

void SimulationLogic::Reset() {
  running_ = false;
  taken_ = latest_;
  std::vector<std::string> lines = ListingLines(taken_);
  linesPending_ = lines != lines_;
  lines_ = std::move(lines);
  board_ = Simulator(taken_);
  board_.SetInputs(inputs_);
}

void SimulationLogic::SetSpeed(Speed speed) {
  speed_ = speed;
  targetUs_ = board_.TimeMs() * 1000;
}

void SimulationLogic::ChangeInputs(const Action &action) {
  switch (action.command) {
    case Command::ToggleDin0:
    case Command::ToggleDin1:
    case Command::ToggleDin2:
    case Command::ToggleDin3:
      inputs_.din ^= static_cast<std::uint8_t>(1u << (static_cast<int>(action.command) -
                                                      static_cast<int>(Command::ToggleDin0)));
      break;
    case Command::ToggleS1:
      inputs_.s1 = !inputs_.s1;
      break;
    case Command::ToggleS2:
      inputs_.s2 = !inputs_.s2;
      break;
    case Command::SetAd1:
    case Command::SetAd2: {
      const auto level = static_cast<std::uint8_t>(std::clamp(action.value, 0, kLevelMaximum));
      (action.command == Command::SetAd1 ? inputs_.ad1 : inputs_.ad2) = level;
      break;
    }
    default:
      return;
  }
  board_.SetInputs(inputs_);
}

std::vector<Change> SimulationLogic::Describe() const {
  using Kind = Change::Kind;
  const BoardState &s = board_.State();
  std::vector<Change> changes;
  changes.reserve(40);
  const auto text = [&](std::string_view control, std::string value) {
    changes.push_back({Kind::SetText, control, std::move(value)});
  };
  const auto on = [&](Kind kind, std::string_view control, bool value) {
    changes.push_back({kind, control, {}, value});
  };
  const auto level = [&](std::string_view control, int value) {
    changes.push_back({Kind::SetValue, control, {}, false, value});
  };

  for (unsigned k = 0; k < kLamps.size(); ++k) {
    const bool lit = ((s.port >> k) & 1u) != 0;
    on(Kind::SetOn, kLamps[k], lit);
    text(kLamps[k], Level(kPortNames[k], lit ? 1 : 0));
  }
  text("PortDigit", editor::HexText(s.port));
  text("PwmLabel", Level("PWM", s.pwm));
  level("PwmBar", s.pwm);
  text("Pwm2Label", Level("PWM2", s.pwm2));
  level("Pwm2Bar", s.pwm2);
  text("RegA", Level("A", s.a));
  text("RegB", Level("B", s.b));
  text("RegC", Level("C", s.c));
  text("RegD", Level("D", s.d));
  text("RegP", Level("P", s.page));
  text("RegPC", "PC = " + editor::HexText(s.pc));
  text("BoardTime", BoardTimeText(board_.TimeMs()));

  for (unsigned k = 0; k < kDinControls.size(); ++k) {
    const bool high = ((inputs_.din >> k) & 1u) != 0;
    text(kDinControls[k], Level(kDinNames[k], high ? 1 : 0));
    on(Kind::SetOn, kDinControls[k], high);
  }
  text("S1", Level("S1", inputs_.s1 ? 1 : 0));
  on(Kind::SetOn, "S1", inputs_.s1);
  text("S2", Level("S2", inputs_.s2 ? 1 : 0));
  on(Kind::SetOn, "S2", inputs_.s2);
  text("Ad1Label", Level("AD1", inputs_.ad1));
  level("Ad1", inputs_.ad1);
  text("Ad2Label", Level("AD2", inputs_.ad2));
  level("Ad2", inputs_.ad2);

  for (const std::string_view button : {"Start", "Stop", "Step", "Reset"}) on(Kind::SetEnabled, button, Enabled(button));
  on(Kind::SetOn, "SpeedReal", speed_ == Speed::Real);
  on(Kind::SetOn, "SpeedTen", speed_ == Speed::Ten);
  on(Kind::SetOn, "SpeedFastest", speed_ == Speed::Fastest);

  changes.push_back({Kind::MarkLine, "Listing", {}, false, 0, {}, MarkedLine()});
  text("Message", board_.Message());
  if (taken_ != latest_) {
    text("Note", std::string(kProgramChangedNote));
  } else {
    text("Note", TruncationNote(taken_.size()));
  }
  on(Kind::SetTimer, {}, running_);
  return changes;
}

Changes SimulationLogic::Finish(bool passOn) {
  std::vector<Change> now = Describe();
  Changes done{{}, passOn};
  std::vector<Change> &changes = done.changes;
  // New lines go first, and the list marks its line again after them.
  if (linesPending_) changes.push_back({Change::Kind::SetLines, "Listing", {}, false, 0, lines_});
  for (std::size_t i = 0; i < now.size(); ++i) {
    const bool remark = linesPending_ && now[i].kind == Change::Kind::MarkLine;
    if (remark || !(now[i] == shown_[i])) changes.push_back(now[i]);
  }
  linesPending_ = false;
  shown_ = std::move(now);
  // Once the buttons are enabled as they now are.
  if (focus_) changes.push_back({Change::Kind::Focus, *std::exchange(focus_, std::nullopt)});
  return done;
}

}  // namespace opgrid::simulator
