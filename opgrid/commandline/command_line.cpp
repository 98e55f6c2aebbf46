// SPDX-License-Identifier: MIT
#include "commandline/command_line.h"

#include "ports/list_ports_command.h"
#include "simulator/simulate_command.h"
#include "window/window_logic.h"

namespace opgrid::commandline {
namespace {

constexpr int kRefusedStatus = 2;

std::string Utf8(const std::filesystem::path &word) {
  const std::u8string text = word.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::string VersionText() { return "opgrid " OPGRID_VERSION; }

std::string UsageText() {
  std::string usage(window::kUsage);
  // The other forms line up under the first one's "opgrid".
  const std::string indent(usage.find("opgrid"), ' ');
  for (const std::string_view form : {kVersionOption, kListPortsOption,
                                      simulator::kSimulateUsage.substr(simulator::kSimulateUsage.find("--"))}) {
    usage += "\n" + indent + "opgrid " + std::string(form);
  }
  return usage;
}

CommandLine ReadCommandLine(std::span<const std::filesystem::path> arguments) {
  CommandLine commandLine;
  if (!arguments.empty()) {
    const std::string first = Utf8(arguments.front());
    if (arguments.size() == 1 && first == kVersionOption) {
      commandLine.mode = Mode::Version;
      return commandLine;
    }
    if (arguments.size() == 1 && first == kListPortsOption) {
      commandLine.mode = Mode::ListPorts;
      return commandLine;
    }
    if (first == simulator::kSimulateOption) {
      commandLine.mode = Mode::Simulate;
      for (const std::filesystem::path &word : arguments.subspan(1)) commandLine.simulateArguments.push_back(Utf8(word));
      return commandLine;
    }
  }
  const window::StartArguments start = window::ReadStartArguments(arguments);
  commandLine.mode = start.valid ? Mode::Window : Mode::Refused;
  commandLine.file = start.file;
  return commandLine;
}

int RunWithoutWindow(const CommandLine &commandLine, std::ostream &out, std::ostream &err) {
  switch (commandLine.mode) {
    case Mode::Version:
      out << VersionText() << '\n';
      return out.flush() ? 0 : 1;
    case Mode::ListPorts:
      return ports::ListPortsCommand(out);
    case Mode::Simulate:
      return simulator::RunSimulateCommand(commandLine.simulateArguments, out, err);
    case Mode::Window:
    case Mode::Refused:
      break;
  }
  err << UsageText() << '\n';
  return kRefusedStatus;
}

}  // namespace opgrid::commandline
