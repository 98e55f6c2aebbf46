// SPDX-License-Identifier: MIT
// The board, simulated: it runs a program by the meaning of each instruction
// as the catalogue's mnemonics state it. No toolkit, no port, no clock: board
// time is a number that only the waits advance.
//
// The rules (the README lists them as a table):
//   - 256 bytes of memory; the program stands from address 0 and the rest
//     holds FF, the erased value. Addresses wrap round modulo 256.
//   - A, B, C and D are 4 bits; all arithmetic is modulo 16, comparisons are
//     unsigned. P (0 to 7) is the page of the absolute jumps, loops and calls
//     (16 * P + n). One return address.
//   - Every instruction that does not jump goes on at PC + 1.
//   - A wait advances board time by its duration; nothing else takes time.
//   - The run stops (halts) at a byte that no catalogue entry has (FF
//     included), at a division by 0, and after kNoWaitLimit instructions in a
//     row none of which is a wait.
#ifndef OPGRID_SIMULATOR_SIMULATOR_H
#define OPGRID_SIMULATOR_SIMULATOR_H

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace opgrid::simulator {

// The board's memory, and so the most of a program it runs.
inline constexpr int kMemorySize = 256;
// What an address that the program does not fill holds.
inline constexpr std::uint8_t kErasedByte = 0xFF;
// Instructions in a row without a wait after which the run stops.
inline constexpr int kNoWaitLimit = 100000;

// The durations of the waits 20 to 2F, in ms.
inline constexpr std::array<std::int64_t, 16> kWaitMs{1,   2,    5,    10,   20,    50,    100,   200,
                                                     500, 1000, 2000, 5000, 10000, 20000, 30000, 60000};

// What the user sets: the inputs Din.0 to Din.3 (bit 0 to 3 of `din`), the
// keys S1 and S2 (each a level), the analogue inputs AD1 and AD2 (0 to 15).
struct Inputs {
  std::uint8_t din = 0;
  bool s1 = false;
  bool s2 = false;
  std::uint8_t ad1 = 0;
  std::uint8_t ad2 = 0;

  bool operator==(const Inputs &) const = default;
};

// The board's state. Everything is 0 at the start.
struct BoardState {
  std::uint8_t pc = 0;             // 0 to 255
  std::uint8_t a = 0;              // the registers, 0 to 15 each
  std::uint8_t b = 0;
  std::uint8_t c = 0;
  std::uint8_t d = 0;
  std::uint8_t page = 0;           // P, 0 to 7
  std::uint8_t returnAddress = 0;  // set by a call, taken by the return
  std::uint8_t port = 0;           // the four outputs, bit 0 to 3
  std::uint8_t pwm = 0;            // 0 to 15
  std::uint8_t pwm2 = 0;           // 0 to 15
  Inputs inputs = {};

  bool operator==(const BoardState &) const = default;
};

enum class Halt {
  None,
  NoWait,              // kNoWaitLimit instructions without a wait
  UnknownInstruction,  // a byte that is no instruction of the board
  DivisionByZero,      // A/B with B = 0
};

// The text shown where a run stopped: `address` is where it stopped and
// `byte` what stands there. Addresses are upper-case hexadecimal without
// leading zeros, as in the listing ("7", "1C"); the byte has two digits.
//   NoWait:             "Keine Wartezeit in 100000 Befehlen – läuft das Programm in einer Schleife ohne Wait?"
//   UnknownInstruction: "An Adresse 1C steht FF, kein Befehl des Boards"
//   DivisionByZero:     "Division durch 0 an Adresse 7"
// Empty for Halt::None.
std::string HaltMessage(Halt halt, int address, std::uint8_t byte);

// A change of the outputs or of a PWM value, at board time `timeMs`.
struct OutputChange {
  enum class Output { Port, Pwm, Pwm2 };
  std::int64_t timeMs;
  Output output;
  std::uint8_t value;  // 0 to 15

  bool operator==(const OutputChange &) const = default;
};

// The note for a program longer than the board holds, of which the
// simulation takes the first kMemorySize bytes; empty for one that fits.
std::string TruncationNote(std::size_t programBytes);

class Simulator {
 public:
  // The board after a reset, with `program` from address 0 (its first
  // kMemorySize bytes when it is longer).
  explicit Simulator(std::span<const std::uint8_t> program);
  // The same board in the state `start` instead (for a run that starts
  // elsewhere); its values are taken modulo their ranges.
  Simulator(std::span<const std::uint8_t> program, const BoardState &start);

  // Told of every change of the outputs and the PWM values, in order, while
  // Step and RunUntil run (not of writes that leave a value as it was).
  void SetOutputListener(std::function<void(const OutputChange &)> listener) { listener_ = std::move(listener); }

  // The inputs from now on (each value taken modulo its range).
  void SetInputs(const Inputs &inputs);

  // Carries out one instruction, a wait with all its time; a wait that a run
  // left unfinished is finished. Nothing once the board has halted.
  void Step();

  struct RunResult {
    std::int64_t instructions = 0;  // carried out by this call
    bool bounded = false;           // stopped at `maxInstructions`, before `untilMs`
  };
  // Runs until board time `untilMs`, a halt, or `maxInstructions`
  // instructions, whichever comes first. An instruction due at `untilMs`
  // itself is not carried out yet, so runs of consecutive spans carry out
  // every instruction once. A wait that reaches past `untilMs` is left
  // unfinished, with board time at `untilMs` and PC still on it.
  RunResult RunUntil(std::int64_t untilMs,
                     std::int64_t maxInstructions = std::numeric_limits<std::int64_t>::max());

  const BoardState &State() const { return state_; }
  std::int64_t TimeMs() const { return timeMs_; }
  // A wait is under way: PC stands on it until board time reaches its end.
  bool Waiting() const { return waitEndMs_.has_value(); }
  Halt HaltReason() const { return halt_; }
  // HaltMessage for where the board halted; empty while it has not.
  std::string Message() const;
  const std::array<std::uint8_t, kMemorySize> &Memory() const { return memory_; }

 private:
  // Carries out the instruction at PC; a wait is only begun.
  void Execute();
  void FinishWait();
  void SetOutput(std::uint8_t &slot, OutputChange::Output output, unsigned value);

  std::array<std::uint8_t, kMemorySize> memory_{};
  BoardState state_;
  std::int64_t timeMs_ = 0;
  std::optional<std::int64_t> waitEndMs_;
  int sinceWait_ = 0;
  Halt halt_ = Halt::None;
  std::function<void(const OutputChange &)> listener_;
};

}  // namespace opgrid::simulator

#endif  // OPGRID_SIMULATOR_SIMULATOR_H
