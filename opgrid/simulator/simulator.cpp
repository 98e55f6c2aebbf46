// SPDX-License-Identifier: MIT
#include "simulator.h"

#include <algorithm>
#include <cstddef>

#include "editor/instruction_catalogue.h"
#include "editor/program_listing.h"

namespace opgrid::simulator {
namespace {

constexpr unsigned Nibble(unsigned value) { return value & 0xFu; }
constexpr std::uint8_t Address(unsigned value) { return static_cast<std::uint8_t>(value & 0xFFu); }
constexpr bool Bit(unsigned value, unsigned k) { return ((value >> k) & 1u) != 0; }

}  // namespace

std::string HaltMessage(Halt halt, int address, std::uint8_t byte) {
  switch (halt) {
    case Halt::NoWait:
      return "Keine Wartezeit in " + std::to_string(kNoWaitLimit) +
             " Befehlen – läuft das Programm in einer Schleife ohne Wait?";
    case Halt::UnknownInstruction:
      return "An Adresse " + editor::HexText(address) + " steht " + editor::TwoHexDigits(byte) +
             ", kein Befehl des Boards";
    case Halt::DivisionByZero:
      return "Division durch 0 an Adresse " + editor::HexText(address);
    case Halt::None:
      break;
  }
  return {};
}

std::string TruncationNote(std::size_t programBytes) {
  if (programBytes <= static_cast<std::size_t>(kMemorySize)) return {};
  return "Das Programm hat " + std::to_string(programBytes) + " Bytes, das Board fasst " +
         std::to_string(kMemorySize) + ": simuliert werden die ersten " + std::to_string(kMemorySize) + ".";
}

Simulator::Simulator(std::span<const std::uint8_t> program) : Simulator(program, BoardState{}) {}

Simulator::Simulator(std::span<const std::uint8_t> program, const BoardState &start) {
  memory_.fill(kErasedByte);
  std::copy_n(program.begin(), std::min(program.size(), memory_.size()), memory_.begin());
  state_ = start;
  state_.a = static_cast<std::uint8_t>(Nibble(start.a));
  state_.b = static_cast<std::uint8_t>(Nibble(start.b));
  state_.c = static_cast<std::uint8_t>(Nibble(start.c));
  state_.d = static_cast<std::uint8_t>(Nibble(start.d));
  state_.page = static_cast<std::uint8_t>(start.page & 7u);
  state_.port = static_cast<std::uint8_t>(Nibble(start.port));
  state_.pwm = static_cast<std::uint8_t>(Nibble(start.pwm));
  state_.pwm2 = static_cast<std::uint8_t>(Nibble(start.pwm2));
  SetInputs(start.inputs);
}

void Simulator::SetInputs(const Inputs &inputs) {
  state_.inputs = {static_cast<std::uint8_t>(Nibble(inputs.din)), inputs.s1, inputs.s2,
                   static_cast<std::uint8_t>(Nibble(inputs.ad1)), static_cast<std::uint8_t>(Nibble(inputs.ad2))};
}

void Simulator::Step() {
  if (halt_ != Halt::None) return;
  if (!waitEndMs_) Execute();
  if (waitEndMs_) FinishWait();
}

Simulator::RunResult Simulator::RunUntil(std::int64_t untilMs, std::int64_t maxInstructions) {
  RunResult result;
  while (halt_ == Halt::None) {
    if (waitEndMs_) {
      if (*waitEndMs_ > untilMs) {
        timeMs_ = std::max(timeMs_, untilMs);
        break;
      }
      FinishWait();
      continue;
    }
    if (timeMs_ >= untilMs) break;
    if (result.instructions >= maxInstructions) {
      result.bounded = true;
      break;
    }
    Execute();
    ++result.instructions;
  }
  return result;
}

std::string Simulator::Message() const {
  return HaltMessage(halt_, state_.pc, memory_[state_.pc]);
}

void Simulator::FinishWait() {
  timeMs_ = *waitEndMs_;
  waitEndMs_.reset();
  state_.pc = Address(state_.pc + 1u);
}

void Simulator::SetOutput(std::uint8_t &slot, OutputChange::Output output, unsigned value) {
  const auto next = static_cast<std::uint8_t>(Nibble(value));
  if (slot == next) return;
  slot = next;
  if (listener_) listener_({timeMs_, output, next});
}

void Simulator::Execute() {
  BoardState &s = state_;
  const std::uint8_t op = memory_[s.pc];
  const unsigned n = Nibble(op);
  if (!editor::FindCatalogueEntry(op >> 4, static_cast<int>(n))) {
    halt_ = Halt::UnknownInstruction;
    return;
  }
  const auto set = [](std::uint8_t &reg, unsigned value) { reg = static_cast<std::uint8_t>(Nibble(value)); };
  const unsigned pageBase = 16u * s.page;
  unsigned next = s.pc + 1u;
  switch (op >> 4) {
    case 0x1:
      SetOutput(s.port, OutputChange::Output::Port, n);
      break;
    case 0x2:
      // PC stays on the wait until it is over (FinishWait moves on).
      waitEndMs_ = timeMs_ + kWaitMs[n];
      sinceWait_ = 0;
      return;
    case 0x3:
      next = s.pc - n;
      break;
    case 0x4:
      set(s.a, n);
      break;
    case 0x5:
      if (n == 1) set(s.b, s.a);
      if (n == 2) set(s.c, s.a);
      if (n == 3) set(s.d, s.a);
      if (n == 4) SetOutput(s.port, OutputChange::Output::Port, s.a);
      if (n >= 5 && n <= 8) {
        const unsigned bit = 1u << (n - 5);
        SetOutput(s.port, OutputChange::Output::Port, (s.port & ~bit) | (s.a & bit));
      }
      if (n == 9) SetOutput(s.pwm, OutputChange::Output::Pwm, s.a);
      if (n == 0xA) SetOutput(s.pwm2, OutputChange::Output::Pwm2, s.a);
      break;
    case 0x6:
      if (n == 1) set(s.a, s.b);
      if (n == 2) set(s.a, s.c);
      if (n == 3) set(s.a, s.d);
      if (n == 4) set(s.a, s.inputs.din);
      if (n >= 5 && n <= 8) set(s.a, Bit(s.inputs.din, n - 5) ? 1u : 0u);
      if (n == 9) set(s.a, s.inputs.ad1);
      if (n == 0xA) set(s.a, s.inputs.ad2);
      break;
    case 0x7:
      switch (n) {
        case 0x1: set(s.a, s.a + 1u); break;
        case 0x2: set(s.a, s.a - 1u); break;
        case 0x3: set(s.a, s.a + s.b); break;
        case 0x4: set(s.a, s.a - s.b); break;
        case 0x5: set(s.a, s.a * s.b); break;
        case 0x6:
          if (s.b == 0) {
            halt_ = Halt::DivisionByZero;
            return;
          }
          set(s.a, s.a / s.b);
          break;
        case 0x7: set(s.a, s.a & s.b); break;
        case 0x8: set(s.a, s.a | s.b); break;
        case 0x9: set(s.a, s.a ^ s.b); break;
        case 0xA: set(s.a, ~static_cast<unsigned>(s.a)); break;
        default: break;
      }
      break;
    case 0x8:
      s.page = static_cast<std::uint8_t>(n);
      break;
    case 0x9:
      next = pageBase + n;
      break;
    case 0xA:
    case 0xB: {
      std::uint8_t &counter = (op >> 4) == 0xA ? s.c : s.d;
      if (counter > 0) {
        --counter;
        next = pageBase + n;
      }
      break;
    }
    case 0xC: {
      bool skip = false;
      if (n == 1) skip = s.a > s.b;
      if (n == 2) skip = s.a < s.b;
      if (n == 3) skip = s.a == s.b;
      if (n >= 4 && n <= 7) skip = Bit(s.inputs.din, n - 4);
      if (n >= 8 && n <= 0xB) skip = !Bit(s.inputs.din, n - 8);
      if (n == 0xC) skip = !s.inputs.s1;
      if (n == 0xD) skip = !s.inputs.s2;
      if (n == 0xE) skip = s.inputs.s1;
      if (n == 0xF) skip = s.inputs.s2;
      if (skip) next = s.pc + 2u;
      break;
    }
    case 0xD:
      s.returnAddress = Address(s.pc + 1u);
      next = pageBase + n;
      break;
    case 0xE:
      next = s.returnAddress;
      break;
    default:
      break;
  }
  s.pc = Address(next);
  if (++sinceWait_ >= kNoWaitLimit) halt_ = Halt::NoWait;
}

}  // namespace opgrid::simulator
