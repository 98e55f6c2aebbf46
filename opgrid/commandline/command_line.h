// SPDX-License-Identifier: MIT
// The program's command line, the same on Linux and Windows: the window
// (with at most one program file to open at start), or one of the commands
// that print to the console and end without a window.
//
//   opgrid [--] [PROGRAMM.hex]      the window
//   opgrid --version                "opgrid 2.0"
//   opgrid --list-ports             the serial ports that are there
//   opgrid --simulate PROGRAMM.hex [--ms N] [--din HEX] [--ad1 N] [--ad2 N]
//
// Anything else is refused with the usage text (exit status 2).
#ifndef OPGRID_COMMANDLINE_COMMAND_LINE_H
#define OPGRID_COMMANDLINE_COMMAND_LINE_H

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace opgrid::commandline {

inline constexpr std::string_view kVersionOption = "--version";
inline constexpr std::string_view kListPortsOption = "--list-ports";

// What `opgrid --version` prints.
std::string VersionText();

// The usage text, one line per form of the command line; the first line is
// the window's.
std::string UsageText();

enum class Mode {
  Window,     // open the window; `file` is opened once it shows
  Version,
  ListPorts,
  Simulate,   // `simulateArguments` are the words after --simulate
  Refused,    // print UsageText() and end with status 2
};

struct CommandLine {
  Mode mode = Mode::Window;
  std::optional<std::filesystem::path> file;
  std::vector<std::string> simulateArguments;  // UTF-8
};

// Reads the words after the program's name.
CommandLine ReadCommandLine(std::span<const std::filesystem::path> arguments);

// Whether `mode` ends without a window (everything but Window).
constexpr bool RunsWithoutWindow(Mode mode) { return mode != Mode::Window; }

// Carries out a mode that ends without a window, writing what it prints to
// `out` and its complaints to `err` (UTF-8), and gives the exit status.
int RunWithoutWindow(const CommandLine &commandLine, std::ostream &out, std::ostream &err);

}  // namespace opgrid::commandline

#endif  // OPGRID_COMMANDLINE_COMMAND_LINE_H
