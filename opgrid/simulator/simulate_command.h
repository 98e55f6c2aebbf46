// SPDX-License-Identifier: MIT
// The program's command line `opgrid --simulate FILE.hex [--ms N] [--din HEX]
// [--ad1 N] [--ad2 N]`: runs a program file headless, as fast as it can, for
// N ms of board time (default 10,000) with the given inputs, and prints a
// trace of the outputs. No window, no port.
//
// Output, one line each, the board time in ms, a tab, then the text:
//   every change of the outputs, "Port=" and the hexadecimal digit ("0\tPort=1"),
//   of PWM or PWM2, "PWM=n" / "PWM2=n" with n from 0 to 15 in decimal,
//   at the end, where the program stopped, "Halt: " and the stop message.
// The run covers the board times from 0 to just before N: a change at N
// itself is not printed.
//
// Exit status: 0 when the time ran out or the program stopped (a loop without
// a wait, a division by 0), 1 when it stopped at a byte that is no instruction
// of the board, 2 for a file that cannot be read (the message that opening it
// in the window gives, on `err`) and for option words that are off (a German
// line on `err` saying what is wrong).
//
// The file is read as the window opens a program file: a file the window
// refuses is refused here with the same message. A program longer than the
// board's 256 bytes runs with its first 256 bytes, and a note on `err` says so.
#ifndef OPGRID_SIMULATOR_SIMULATE_COMMAND_H
#define OPGRID_SIMULATOR_SIMULATE_COMMAND_H

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace opgrid::simulator {

// The option that starts it, as the first word of the program's command line.
inline constexpr std::string_view kSimulateOption = "--simulate";
inline constexpr std::string_view kSimulateUsage =
    "Aufruf: opgrid --simulate PROGRAMM.hex [--ms N] [--din HEX] [--ad1 N] [--ad2 N]";
inline constexpr std::int64_t kDefaultSimulateMs = 10000;

// `arguments` are the words after kSimulateOption, in UTF-8 (the file's name
// too). Texts on `out` and `err` are UTF-8, each line ended by '\n'. Returns
// the exit status.
int RunSimulateCommand(std::span<const std::string> arguments, std::ostream &out, std::ostream &err);

}  // namespace opgrid::simulator

#endif  // OPGRID_SIMULATOR_SIMULATE_COMMAND_H
