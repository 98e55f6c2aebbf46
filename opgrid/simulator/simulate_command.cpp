// SPDX-License-Identifier: MIT
#include "simulate_command.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>

#include "editor/program_document.h"
#include "editor/program_listing.h"
#include "simulator.h"

namespace opgrid::simulator {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnknownInstruction = 1;
// The call is off, the file cannot be read, or the trace cannot be written.
constexpr int kExitNotRun = 2;

struct Options {
  std::optional<std::string> file;
  std::optional<std::int64_t> ms;
  std::optional<std::uint8_t> din;
  std::optional<std::uint8_t> ad1;
  std::optional<std::uint8_t> ad2;
};

std::string Quoted(std::string_view word) { return "„" + std::string(word) + "“"; }

std::optional<std::int64_t> DecimalInRange(std::string_view word, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const char *end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::uint8_t> HexDigit(std::string_view word) {
  if (word.size() != 1) return std::nullopt;
  std::uint8_t value = 0;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + 1, value, 16);
  if (error != std::errc() || stop != word.data() + 1) return std::nullopt;
  return value;
}

// Reads the words into `options`; an empty text, or the line that says what
// is wrong with them.
std::string ReadOptions(std::span<const std::string> arguments, Options &options) {
  constexpr std::int64_t kMaxMs = std::numeric_limits<std::int32_t>::max();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string &word = arguments[i];
    if (!word.starts_with("--")) {
      if (options.file)
        return "Nur eine Programmdatei, nicht " + Quoted(*options.file) + " und " + Quoted(word) + ".";
      options.file = word;
      continue;
    }
    const bool known = word == "--ms" || word == "--din" || word == "--ad1" || word == "--ad2";
    if (!known)
      return "Unbekannte Option " + Quoted(word) + "; erlaubt sind --ms, --din, --ad1 und --ad2.";
    if (i + 1 == arguments.size()) return "Nach " + word + " fehlt der Wert.";
    const std::string &value = arguments[++i];
    const auto take = [&](auto &slot, auto parsed, std::string_view wanted) -> std::string {
      if (slot) return word + " ist mehrfach angegeben.";
      if (!parsed) return word + " braucht " + std::string(wanted) + ", nicht " + Quoted(value) + ".";
      slot = *parsed;
      return {};
    };
    std::string fault;
    if (word == "--ms") {
      fault = take(options.ms, DecimalInRange(value, 1, kMaxMs), "eine ganze Zahl von 1 bis 2147483647");
    } else if (word == "--din") {
      fault = take(options.din, HexDigit(value), "eine Hexadezimalziffer von 0 bis F");
    } else {
      std::optional<std::uint8_t> level;
      if (const auto parsed = DecimalInRange(value, 0, 15)) level = static_cast<std::uint8_t>(*parsed);
      fault = take(word == "--ad1" ? options.ad1 : options.ad2, level, "eine ganze Zahl von 0 bis 15");
    }
    if (!fault.empty()) return fault;
  }
  if (!options.file) return std::string(kSimulateUsage);
  return {};
}

std::string_view OutputName(OutputChange::Output output) {
  switch (output) {
    case OutputChange::Output::Port:
      return "Port=";
    case OutputChange::Output::Pwm:
      return "PWM=";
    case OutputChange::Output::Pwm2:
      return "PWM2=";
  }
  return {};
}

}  // namespace

int RunSimulateCommand(std::span<const std::string> arguments, std::ostream &out, std::ostream &err) {
  Options options;
  if (const std::string fault = ReadOptions(arguments, options); !fault.empty()) {
    err << fault << '\n';
    return kExitNotRun;
  }
  // Read as the window's open reads it, with the same message where it
  // cannot; but any byte may stand in it, as in the board's memory: one that
  // is no instruction stops the run where it is reached.
  const std::u8string file(options.file->begin(), options.file->end());
  const editor::ProgramFileContents program = editor::ReadProgramFile(std::filesystem::path(file));
  if (!program.message.empty()) {
    err << program.message << '\n';
    return kExitNotRun;
  }
  if (const std::string note = TruncationNote(program.bytes.size()); !note.empty()) err << "Hinweis: " << note << '\n';

  Simulator board(program.bytes);
  board.SetInputs({options.din.value_or(0), false, false, options.ad1.value_or(0), options.ad2.value_or(0)});
  board.SetOutputListener([&out](const OutputChange &change) {
    const std::string value = change.output == OutputChange::Output::Port ? editor::HexText(change.value)
                                                                          : std::to_string(change.value);
    out << change.timeMs << '\t' << OutputName(change.output) << value << '\n';
  });
  board.RunUntil(options.ms.value_or(kDefaultSimulateMs));
  if (board.HaltReason() != Halt::None) out << board.TimeMs() << "\tHalt: " << board.Message() << '\n';
  // A trace that did not reach its reader is no result (a full disk, a
  // closed pipe).
  if (!out.flush()) return kExitNotRun;
  return board.HaltReason() == Halt::UnknownInstruction ? kExitUnknownInstruction : kExitDone;
}

}  // namespace opgrid::simulator
