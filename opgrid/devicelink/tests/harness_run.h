// SPDX-License-Identifier: MIT
// Runs the window harness as a subprocess, offscreen, with the environment a
// test chooses, and collects its output lines and exit status.
#ifndef OPGRID_DEVICELINK_TESTS_HARNESS_RUN_H
#define OPGRID_DEVICELINK_TESTS_HARNESS_RUN_H

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_port.h"

extern char **environ;

namespace devicelink_test {

struct HarnessResult {
  int exitStatus = -1;  // -1 when the harness did not exit normally
  bool timedOut = false;  // killed after kHarnessDeadline
  std::vector<std::string> lines;

  // The lines that begin with `prefix`, without it.
  std::vector<std::string> Values(const std::string &prefix) const {
    std::vector<std::string> values;
    for (const auto &line : lines) {
      if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
    }
    return values;
  }
};

// Far beyond what a run takes (well under a second with a double, a few
// seconds on a loaded machine with the sanitizers): a harness that hangs, for
// example on a message box it did not dismiss, is killed and reported instead
// of holding the test until the test runner gives up on it.
inline constexpr std::chrono::seconds kHarnessDeadline{60};

// `environment` replaces or adds variables; a variable set to "" is removed.
// The platform is always the offscreen one, and LD_LIBRARY_PATH and
// XDG_CONFIG_HOME are never inherited. Without an XDG_CONFIG_HOME of the
// test's own, the run gets a device map in which COM1 to COM255 name nothing,
// so that even a real lineio found by mistake cannot open a real port.
inline HarnessResult RunHarness(const std::vector<std::string> &steps,
                                std::map<std::string, std::string> environment) {
  std::optional<PortMap> noPorts;
  if (environment.count("XDG_CONFIG_HOME") == 0) {
    noPorts.emplace();
    environment["XDG_CONFIG_HOME"] = noPorts->ConfigHome();
  }
  environment.try_emplace("LD_LIBRARY_PATH", "");
  environment["QT_QPA_PLATFORM"] = "offscreen";
  std::vector<std::string> variables;
  for (char **variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (environment.count(entry.substr(0, entry.find('='))) == 0) variables.push_back(entry);
  }
  for (const auto &[name, value] : environment) {
    if (!value.empty()) variables.push_back(name + "=" + value);
  }
  std::vector<char *> envp;
  for (auto &variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = {WINDOW_HARNESS};
  args.insert(args.end(), steps.begin(), steps.end());
  std::vector<char *> argv;
  for (auto &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error(std::string("cannot start the harness: ") + std::strerror(spawned));
  }
  HarnessResult result;
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kHarnessDeadline;
  char buffer[4096];
  for (;;) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{out[0], POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (ready < 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  if (result.timedOut) result.lines.push_back("harness-timeout=" + std::to_string(kHarnessDeadline.count()) + " s");
  return result;
}

}  // namespace devicelink_test

#endif  // OPGRID_DEVICELINK_TESTS_HARNESS_RUN_H
