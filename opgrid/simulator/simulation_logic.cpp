// SPDX-License-Identifier: MIT
#include "simulation_logic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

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

}  // namespace

SimulationLogic::SimulationLogic(std::span<const std::uint8_t> program)
    : taken_(program.begin(), program.end()),
      latest_(taken_),
      lines_(ListingLines(taken_)),
      board_(taken_),
      shown_(Describe()) {}

Changes SimulationLogic::CurrentState() const {
  Changes changes{{Change::Kind::SetLines, "Listing", {}, false, 0, lines_}};
  const Changes values = Describe();
  changes.insert(changes.end(), values.begin(), values.end());
  return changes;
}

Changes SimulationLogic::Perform(const Action &action) {
  switch (action.command) {
    case Command::Start:
      Start();
      break;
    case Command::Stop:
      running_ = false;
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
  return Finish();
}

Changes SimulationLogic::Tick(std::chrono::microseconds elapsed) {
  if (!running_) return {};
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

Changes SimulationLogic::Describe() const {
  using Kind = Change::Kind;
  const BoardState &s = board_.State();
  const bool halted = board_.HaltReason() != Halt::None;
  Changes changes;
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

  for (unsigned k = 0; k < kLamps.size(); ++k) on(Kind::SetOn, kLamps[k], ((s.port >> k) & 1u) != 0);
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

  on(Kind::SetEnabled, "Start", !running_ && !halted);
  on(Kind::SetEnabled, "Stop", running_);
  on(Kind::SetEnabled, "Step", !running_ && !halted);
  on(Kind::SetEnabled, "Reset", true);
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
  return changes;
}

Changes SimulationLogic::Finish() {
  Changes now = Describe();
  Changes changes;
  // New lines go first, and the list marks its line again after them.
  if (linesPending_) changes.push_back({Change::Kind::SetLines, "Listing", {}, false, 0, lines_});
  for (std::size_t i = 0; i < now.size(); ++i) {
    const bool remark = linesPending_ && now[i].kind == Change::Kind::MarkLine;
    if (remark || !(now[i] == shown_[i])) changes.push_back(now[i]);
  }
  linesPending_ = false;
  shown_ = std::move(now);
  return changes;
}

}  // namespace opgrid::simulator
