// SPDX-License-Identifier: MIT
#include "commandline/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using opgrid::commandline::CommandLine;
using opgrid::commandline::Mode;
using opgrid::commandline::ReadCommandLine;

struct Case {
  const char *name;
  std::vector<std::filesystem::path> words;
  Mode mode;
  std::optional<std::filesystem::path> file;
  std::vector<std::string> simulateArguments;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ReadCommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(ReadCommandLineTest, GivesTheModeAndItsWords) {
  const Case &c = GetParam();
  const CommandLine read = ReadCommandLine(c.words);
  EXPECT_EQ(read.mode, c.mode);
  EXPECT_EQ(read.file, c.file);
  EXPECT_EQ(read.simulateArguments, c.simulateArguments);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadCommandLineTest,
    testing::Values(
        Case{"Nothing", {}, Mode::Window, std::nullopt, {}},
        Case{"AFile", {"blink.hex"}, Mode::Window, "blink.hex", {}},
        Case{"AFileAfterDashes", {"--", "--version"}, Mode::Window, "--version", {}},
        Case{"Version", {"--version"}, Mode::Version, std::nullopt, {}},
        Case{"ListPorts", {"--list-ports"}, Mode::ListPorts, std::nullopt, {}},
        Case{"Simulate", {"--simulate", "a.hex", "--ms", "500"}, Mode::Simulate, std::nullopt, {"a.hex", "--ms", "500"}},
        // The simulation's own words are checked by the simulation, which
        // names what is wrong with them.
        Case{"SimulateWithoutAFile", {"--simulate"}, Mode::Simulate, std::nullopt, {}},
        Case{"VersionWithMore", {"--version", "a.hex"}, Mode::Refused, std::nullopt, {}},
        Case{"ListPortsWithMore", {"--list-ports", "--version"}, Mode::Refused, std::nullopt, {}},
        Case{"SimulateNotFirst", {"a.hex", "--simulate"}, Mode::Refused, std::nullopt, {}},
        Case{"UnknownOption", {"--help"}, Mode::Refused, std::nullopt, {}},
        Case{"TwoFiles", {"a.hex", "b.hex"}, Mode::Refused, std::nullopt, {}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(RunWithoutWindow, VersionAndRefusal) {
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(opgrid::commandline::RunWithoutWindow(CommandLine{Mode::Version, {}, {}}, out, err), 0);
  EXPECT_EQ(out.str(), "opgrid 2.0\n");
  EXPECT_EQ(err.str(), "");

  out.str("");
  EXPECT_EQ(opgrid::commandline::RunWithoutWindow(CommandLine{Mode::Refused, {}, {}}, out, err), 2);
  EXPECT_EQ(out.str(), "");
  // The window's form stays the first line, as it always read.
  EXPECT_EQ(err.str(),
            "Aufruf: opgrid [--] [PROGRAMM.hex]\n"
            "        opgrid --version\n"
            "        opgrid --list-ports\n"
            "        opgrid --simulate PROGRAMM.hex [--ms N] [--din HEX] [--ad1 N] [--ad2 N]\n");
}

}  // namespace
