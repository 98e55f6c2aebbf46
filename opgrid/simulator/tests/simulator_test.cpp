// SPDX-License-Identifier: MIT
#include "simulator/simulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/instruction_catalogue.h"

namespace opgrid::simulator {

void PrintTo(const BoardState &s, std::ostream *os) {
  *os << "{pc=" << int(s.pc) << " a=" << int(s.a) << " b=" << int(s.b) << " c=" << int(s.c) << " d=" << int(s.d)
      << " page=" << int(s.page) << " ret=" << int(s.returnAddress) << " port=" << int(s.port)
      << " pwm=" << int(s.pwm) << " pwm2=" << int(s.pwm2) << " din=" << int(s.inputs.din) << " s1=" << s.inputs.s1
      << " s2=" << s.inputs.s2 << " ad1=" << int(s.inputs.ad1) << " ad2=" << int(s.inputs.ad2) << "}";
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// A whole memory image with `bytes` from `address` on (wrapping round), FF elsewhere.
Bytes MemoryWith(std::uint8_t address, const Bytes &bytes) {
  Bytes memory(kMemorySize, kErasedByte);
  for (std::size_t i = 0; i < bytes.size(); ++i) memory[(address + i) % kMemorySize] = bytes[i];
  return memory;
}

struct StepRow {
  std::string name;
  BoardState start;
  Bytes bytes;  // from start.pc on
  BoardState after;
  std::int64_t timeMs = 0;
  Halt halt = Halt::None;
};

std::vector<StepRow> StepRows() {
  std::vector<StepRow> rows = {
      {"Port=5", {}, {0x15}, {.pc = 1, .port = 5}},
      {"wait 1 ms", {}, {0x20}, {.pc = 1}, 1},
      {"wait 500 ms", {}, {0x28}, {.pc = 1}, 500},
      {"wait 60 s", {.pc = 9}, {0x2F}, {.pc = 10}, 60000},
      {"Jmp -3", {.pc = 5}, {0x33}, {.pc = 2}},
      {"Jmp -0 stays on itself", {.pc = 5}, {0x30}, {.pc = 5}},
      {"Jmp -2 from 1 wraps round to FF", {.pc = 1}, {0x32}, {.pc = 0xFF}},
      {"any instruction at FF goes on at 0", {.pc = 0xFF}, {0x4C}, {.pc = 0, .a = 12}},
      {"A=12", {}, {0x4C}, {.pc = 1, .a = 12}},
      {"B=A", {.a = 7}, {0x51}, {.pc = 1, .a = 7, .b = 7}},
      {"C=A", {.a = 7}, {0x52}, {.pc = 1, .a = 7, .c = 7}},
      {"D=A", {.a = 7}, {0x53}, {.pc = 1, .a = 7, .d = 7}},
      {"Port=A", {.a = 9}, {0x54}, {.pc = 1, .a = 9, .port = 9}},
      {"Port.0=A.0", {.a = 5, .port = 0xA}, {0x55}, {.pc = 1, .a = 5, .port = 0xB}},
      {"Port.1=A.1", {.a = 5, .port = 0xA}, {0x56}, {.pc = 1, .a = 5, .port = 0x8}},
      {"Port.2=A.2", {.a = 5, .port = 0xA}, {0x57}, {.pc = 1, .a = 5, .port = 0xE}},
      {"Port.3=A.3", {.a = 5, .port = 0xA}, {0x58}, {.pc = 1, .a = 5, .port = 0x2}},
      {"PWM=A", {.a = 11}, {0x59}, {.pc = 1, .a = 11, .pwm = 11}},
      {"PWM2=A", {.a = 11}, {0x5A}, {.pc = 1, .a = 11, .pwm2 = 11}},
      {"A=B", {.b = 3}, {0x61}, {.pc = 1, .a = 3, .b = 3}},
      {"A=C", {.c = 4}, {0x62}, {.pc = 1, .a = 4, .c = 4}},
      {"A=D", {.d = 6}, {0x63}, {.pc = 1, .a = 6, .d = 6}},
      {"A=Din", {.inputs = {.din = 0xB}}, {0x64}, {.pc = 1, .a = 0xB, .inputs = {.din = 0xB}}},
      {"A=Din.0", {.a = 7, .inputs = {.din = 0xA}}, {0x65}, {.pc = 1, .a = 0, .inputs = {.din = 0xA}}},
      {"A=Din.1", {.a = 7, .inputs = {.din = 0xA}}, {0x66}, {.pc = 1, .a = 1, .inputs = {.din = 0xA}}},
      {"A=Din.2", {.a = 7, .inputs = {.din = 0xA}}, {0x67}, {.pc = 1, .a = 0, .inputs = {.din = 0xA}}},
      {"A=Din.3", {.a = 7, .inputs = {.din = 0xA}}, {0x68}, {.pc = 1, .a = 1, .inputs = {.din = 0xA}}},
      {"A=AD1", {.inputs = {.ad1 = 13, .ad2 = 4}}, {0x69}, {.pc = 1, .a = 13, .inputs = {.ad1 = 13, .ad2 = 4}}},
      {"A=AD2", {.inputs = {.ad1 = 13, .ad2 = 4}}, {0x6A}, {.pc = 1, .a = 4, .inputs = {.ad1 = 13, .ad2 = 4}}},
      {"A+1 wraps 15 to 0", {.a = 15}, {0x71}, {.pc = 1, .a = 0}},
      {"A-1 wraps 0 to 15", {.a = 0}, {0x72}, {.pc = 1, .a = 15}},
      {"A+B wraps", {.a = 9, .b = 8}, {0x73}, {.pc = 1, .a = 1, .b = 8}},
      {"A-B wraps", {.a = 3, .b = 5}, {0x74}, {.pc = 1, .a = 14, .b = 5}},
      {"A*B wraps", {.a = 7, .b = 5}, {0x75}, {.pc = 1, .a = 3, .b = 5}},
      {"A/B whole part", {.a = 14, .b = 4}, {0x76}, {.pc = 1, .a = 3, .b = 4}},
      {"A and B", {.a = 12, .b = 10}, {0x77}, {.pc = 1, .a = 8, .b = 10}},
      {"A or B", {.a = 12, .b = 10}, {0x78}, {.pc = 1, .a = 14, .b = 10}},
      {"A xor B", {.a = 12, .b = 10}, {0x79}, {.pc = 1, .a = 6, .b = 10}},
      {"not A", {.a = 5}, {0x7A}, {.pc = 1, .a = 10}},
      {"Page 5", {}, {0x85}, {.pc = 1, .page = 5}},
      {"Page 7", {.page = 2}, {0x87}, {.pc = 1, .page = 7}},
      {"JMP B on page 2", {.pc = 0x40, .page = 2}, {0x9B}, {.pc = 0x2B, .page = 2}},
      {"JMP F on page 0", {.pc = 0x40}, {0x9F}, {.pc = 0x0F}},
      {"JMP 0 on page 7", {.pc = 3, .page = 7}, {0x90}, {.pc = 0x70, .page = 7}},
      {"C loop taken", {.pc = 0x20, .c = 3, .page = 1}, {0xA4}, {.pc = 0x14, .c = 2, .page = 1}},
      {"C loop ends at C = 0", {.pc = 0x20, .c = 0, .page = 1}, {0xA4}, {.pc = 0x21, .c = 0, .page = 1}},
      {"D loop taken", {.pc = 0x30, .d = 1, .page = 3}, {0xB9}, {.pc = 0x39, .d = 0, .page = 3}},
      {"D loop ends at D = 0", {.pc = 0x30, .d = 0, .page = 3}, {0xB9}, {.pc = 0x31, .d = 0, .page = 3}},
      {"skip if A>B, taken", {.a = 5, .b = 3}, {0xC1}, {.pc = 2, .a = 5, .b = 3}},
      {"skip if A>B, equal", {.a = 3, .b = 3}, {0xC1}, {.pc = 1, .a = 3, .b = 3}},
      {"skip if A<B, taken", {.a = 3, .b = 5}, {0xC2}, {.pc = 2, .a = 3, .b = 5}},
      {"skip if A<B, equal", {.a = 5, .b = 5}, {0xC2}, {.pc = 1, .a = 5, .b = 5}},
      {"skip if A>B is unsigned", {.a = 15, .b = 1}, {0xC1}, {.pc = 2, .a = 15, .b = 1}},
      {"skip if A=B, taken", {.a = 6, .b = 6}, {0xC3}, {.pc = 2, .a = 6, .b = 6}},
      {"skip if A=B, not", {.a = 6, .b = 7}, {0xC3}, {.pc = 1, .a = 6, .b = 7}},
      {"skip if S1=0, taken", {}, {0xCC}, {.pc = 2}},
      {"skip if S1=0, not", {.inputs = {.s1 = true}}, {0xCC}, {.pc = 1, .inputs = {.s1 = true}}},
      {"skip if S2=0, taken", {}, {0xCD}, {.pc = 2}},
      {"skip if S2=0, not", {.inputs = {.s2 = true}}, {0xCD}, {.pc = 1, .inputs = {.s2 = true}}},
      {"skip if S1=1, taken", {.inputs = {.s1 = true}}, {0xCE}, {.pc = 2, .inputs = {.s1 = true}}},
      {"skip if S1=1, not (S2 is 1)", {.inputs = {.s2 = true}}, {0xCE}, {.pc = 1, .inputs = {.s2 = true}}},
      {"skip if S2=1, taken", {.inputs = {.s2 = true}}, {0xCF}, {.pc = 2, .inputs = {.s2 = true}}},
      {"skip if S2=1, not (S1 is 1)", {.inputs = {.s1 = true}}, {0xCF}, {.pc = 1, .inputs = {.s1 = true}}},
      {"skip at FE wraps round to 0", {.pc = 0xFE}, {0xCC}, {.pc = 0}},
      {"Call 7 on page 3", {.pc = 0x12, .page = 3}, {0xD7}, {.pc = 0x37, .page = 3, .returnAddress = 0x13}},
      {"Call at FF returns to 0", {.pc = 0xFF, .returnAddress = 0x55}, {0xD0}, {.pc = 0x00, .returnAddress = 0x00}},
      {"Ret", {.pc = 0x37, .returnAddress = 0x13}, {0xE0}, {.pc = 0x13, .returnAddress = 0x13}},
      {"FF stops", {.pc = 0x1C, .a = 3}, {0xFF}, {.pc = 0x1C, .a = 3}, 0, Halt::UnknownInstruction},
      {"00 stops", {}, {0x00}, {}, 0, Halt::UnknownInstruction},
      {"50 stops", {}, {0x50}, {}, 0, Halt::UnknownInstruction},
      {"88 stops (no page 8)", {}, {0x88}, {}, 0, Halt::UnknownInstruction},
      {"E1 stops", {}, {0xE1}, {}, 0, Halt::UnknownInstruction},
      {"A/0 stops", {.pc = 7, .a = 9}, {0x76}, {.pc = 7, .a = 9}, 0, Halt::DivisionByZero},
  };
  // Every skip on an input bit, both ways, with the other three bits the other way.
  for (std::uint8_t k = 0; k < 4; ++k) {
    const auto bit = static_cast<std::uint8_t>(1u << k);
    const auto others = static_cast<std::uint8_t>(0xF & ~bit);
    const std::string din = "Din" + std::to_string(k);
    rows.push_back({"skip if " + din + "=1, taken", {.inputs = {.din = bit}}, {std::uint8_t(0xC4 + k)},
                    {.pc = 2, .inputs = {.din = bit}}});
    rows.push_back({"skip if " + din + "=1, not", {.inputs = {.din = others}}, {std::uint8_t(0xC4 + k)},
                    {.pc = 1, .inputs = {.din = others}}});
    rows.push_back({"skip if " + din + "=0, taken", {.inputs = {.din = others}}, {std::uint8_t(0xC8 + k)},
                    {.pc = 2, .inputs = {.din = others}}});
    rows.push_back({"skip if " + din + "=0, not", {.inputs = {.din = bit}}, {std::uint8_t(0xC8 + k)},
                    {.pc = 1, .inputs = {.din = bit}}});
  }
  return rows;
}

TEST(SimulatorStep, EachInstructionFromItsStartState) {
  for (const StepRow &row : StepRows()) {
    SCOPED_TRACE(row.name);
    Simulator board(MemoryWith(row.start.pc, row.bytes), row.start);
    board.Step();
    EXPECT_EQ(board.State(), row.after);
    EXPECT_EQ(board.TimeMs(), row.timeMs);
    EXPECT_EQ(board.HaltReason(), row.halt);
  }
}

TEST(SimulatorStep, EveryByteWithoutACatalogueEntryStopsAndNoOtherDoes) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const auto byte = static_cast<std::uint8_t>(value);
    Simulator board(Bytes{byte}, BoardState{.b = 1});
    board.Step();
    const bool known = editor::FindCatalogueEntry(value >> 4, value & 0xF) != nullptr;
    EXPECT_EQ(board.HaltReason(), known ? Halt::None : Halt::UnknownInstruction);
  }
}

TEST(SimulatorHalt, MessagesNameTheAddressWithoutLeadingZeros) {
  EXPECT_EQ(HaltMessage(Halt::UnknownInstruction, 0x1C, 0xFF), "An Adresse 1C steht FF, kein Befehl des Boards");
  EXPECT_EQ(HaltMessage(Halt::UnknownInstruction, 3, 0x0A), "An Adresse 3 steht 0A, kein Befehl des Boards");
  EXPECT_EQ(HaltMessage(Halt::DivisionByZero, 7, 0x76), "Division durch 0 an Adresse 7");
  EXPECT_EQ(HaltMessage(Halt::NoWait, 0, 0x30),
            "Keine Wartezeit in 100000 Befehlen – läuft das Programm in einer Schleife ohne Wait?");
  EXPECT_EQ(HaltMessage(Halt::None, 0, 0), "");

  Simulator board(Bytes{0x11, 0x20});  // runs into the erased rest at 2
  board.RunUntil(100);
  EXPECT_EQ(board.Message(), "An Adresse 2 steht FF, kein Befehl des Boards");
  EXPECT_EQ(board.TimeMs(), 1);
  board.Step();  // a halted board stays as it is
  EXPECT_EQ(board.State().pc, 2);
}

TEST(SimulatorHalt, TheHundredThousandthInstructionWithoutAWaitStops) {
  Simulator loop(Bytes{0x30});  // Jmp -0
  EXPECT_EQ(loop.RunUntil(1000, kNoWaitLimit - 1).instructions, kNoWaitLimit - 1);
  EXPECT_EQ(loop.HaltReason(), Halt::None);
  loop.Step();
  EXPECT_EQ(loop.HaltReason(), Halt::NoWait);
  EXPECT_EQ(loop.TimeMs(), 0);

  // A wait in between starts the count again: 4 instructions a millisecond
  // for 200 s of board time is 800,000 instructions without a stop.
  Simulator waiting(Bytes{0x71, 0x71, 0x71, 0x20, 0x34});
  waiting.RunUntil(200000);
  EXPECT_EQ(waiting.HaltReason(), Halt::None);
  EXPECT_EQ(waiting.TimeMs(), 200000);
}

TEST(SimulatorMemory, TheProgramFromZeroThenErasedCellsAndOnlyTheFirst256Bytes) {
  const Simulator shortProgram(Bytes{0x11, 0x28});
  EXPECT_EQ(shortProgram.Memory()[0], 0x11);
  EXPECT_EQ(shortProgram.Memory()[1], 0x28);
  for (int address = 2; address < kMemorySize; ++address) EXPECT_EQ(shortProgram.Memory()[address], 0xFF);

  Bytes longProgram(300, 0x20);
  longProgram[255] = 0x1A;
  longProgram[256] = 0x15;
  const Simulator board(longProgram);
  EXPECT_EQ(board.Memory()[255], 0x1A);
  EXPECT_EQ(board.Memory()[0], 0x20);
  EXPECT_EQ(TruncationNote(300), "Das Programm hat 300 Bytes, das Board fasst 256: simuliert werden die ersten 256.");
  EXPECT_EQ(TruncationNote(256), "");
}

TEST(SimulatorRun, AWaitInProgressKeepsPcOnItAndSpansAddUpToOneRun) {
  const Bytes blinker{0x11, 0x28, 0x10, 0x28, 0x34};
  std::vector<OutputChange> whole;
  Simulator once(blinker);
  once.SetOutputListener([&](const OutputChange &change) { whole.push_back(change); });
  once.RunUntil(3000);
  const std::vector<OutputChange> expected{{0, OutputChange::Output::Port, 1},    {500, OutputChange::Output::Port, 0},
                                           {1000, OutputChange::Output::Port, 1}, {1500, OutputChange::Output::Port, 0},
                                           {2000, OutputChange::Output::Port, 1}, {2500, OutputChange::Output::Port, 0}};
  EXPECT_EQ(whole, expected);
  EXPECT_EQ(once.TimeMs(), 3000);

  std::vector<OutputChange> pieces;
  Simulator stepwise(blinker);
  stepwise.SetOutputListener([&](const OutputChange &change) { pieces.push_back(change); });
  stepwise.RunUntil(250);
  EXPECT_TRUE(stepwise.Waiting());
  EXPECT_EQ(stepwise.State().pc, 1);
  EXPECT_EQ(stepwise.TimeMs(), 250);
  for (std::int64_t until = 251; until <= 3000; until += 7) stepwise.RunUntil(until);
  stepwise.RunUntil(3000);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(stepwise.State(), once.State());

  // A step finishes the wait that the run left.
  stepwise.RunUntil(3100);
  EXPECT_EQ(stepwise.State().pc, 1);
  stepwise.Step();
  EXPECT_EQ(stepwise.TimeMs(), 3500);
  EXPECT_EQ(stepwise.State().pc, 2);
}

TEST(SimulatorRun, OnlyRealChangesAreReportedAndABoundedRunSaysSo) {
  std::vector<OutputChange> changes;
  // Port=1 twice, PWM = A = 0 (no change), A=9, PWM and PWM2 = 9, Port=1 again, wait.
  Simulator board(Bytes{0x11, 0x11, 0x59, 0x49, 0x59, 0x5A, 0x11, 0x2F});
  board.SetOutputListener([&](const OutputChange &change) { changes.push_back(change); });
  const Simulator::RunResult bounded = board.RunUntil(10, 3);
  EXPECT_TRUE(bounded.bounded);
  EXPECT_EQ(bounded.instructions, 3);
  const Simulator::RunResult rest = board.RunUntil(10);
  EXPECT_FALSE(rest.bounded);
  EXPECT_EQ(rest.instructions, 5);
  const std::vector<OutputChange> expected{
      {0, OutputChange::Output::Port, 1}, {0, OutputChange::Output::Pwm, 9}, {0, OutputChange::Output::Pwm2, 9}};
  EXPECT_EQ(changes, expected);
}

}  // namespace
}  // namespace opgrid::simulator
