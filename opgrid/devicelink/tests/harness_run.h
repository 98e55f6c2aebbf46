// Runs the window harness as a subprocess, offscreen, with the environment a
// test chooses, and collects its output lines and exit status.
#ifndef OPGRID_DEVICELINK_TESTS_HARNESS_RUN_H
#define OPGRID_DEVICELINK_TESTS_HARNESS_RUN_H

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace devicelink_test {

struct HarnessResult {
  int exitStatus = -1;  // -1 when the harness did not exit normally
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

// `environment` replaces or adds variables; a variable set to "" is removed.
// The platform is always the offscreen one, and LD_LIBRARY_PATH and
// XDG_CONFIG_HOME are never inherited.
inline HarnessResult RunHarness(const std::vector<std::string> &steps,
                                std::map<std::string, std::string> environment) {
  environment.try_emplace("LD_LIBRARY_PATH", "");
  environment.try_emplace("XDG_CONFIG_HOME", "");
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
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  HarnessResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  return result;
}

}  // namespace devicelink_test

#endif  // OPGRID_DEVICELINK_TESTS_HARNESS_RUN_H
