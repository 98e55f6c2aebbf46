// SPDX-License-Identifier: MIT
// A pseudo-terminal that stands in for a COM port of the real lineio on
// Linux, and a temporary device map ($XDG_CONFIG_HOME/lineio/com<n>) that
// names it. Nothing here ever touches /dev/ttyS*.
#ifndef OPGRID_DEVICELINK_TESTS_PTY_PORT_H
#define OPGRID_DEVICELINK_TESTS_PTY_PORT_H

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace devicelink_test {

// The master side stays open as long as the object lives, so the slave
// (`SlavePath()`) can be opened as a port.
class PtyPort {
 public:
  PtyPort() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
    slave_ = name;
  }
  ~PtyPort() {
    if (master_ >= 0) close(master_);
  }
  PtyPort(const PtyPort &) = delete;
  PtyPort &operator=(const PtyPort &) = delete;

  const std::string &SlavePath() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
};

// A fresh configuration folder whose lineio device map the test fills in;
// removed with everything in it at the end.
class PortMap {
 public:
  PortMap() {
    std::string pattern = (std::filesystem::temp_directory_path() / "opgrid-portmap-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    home_ = pattern;
    std::filesystem::create_directory(home_ / "lineio");
    // Every port lineio can name points nowhere until Map() points it
    // elsewhere, so that no port falls back to /dev/ttyS*.
    for (int n = 1; n <= 255; ++n) Map(n, (home_ / "no-such-device").string());
  }
  ~PortMap() {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  PortMap(const PortMap &) = delete;
  PortMap &operator=(const PortMap &) = delete;

  // The value for XDG_CONFIG_HOME.
  std::string ConfigHome() const { return home_.string(); }
  // Maps COM<n> to `target` (a link that may dangle).
  void Map(int n, const std::string &target) const {
    const auto entry = home_ / "lineio" / ("com" + std::to_string(n));
    std::error_code ignored;
    std::filesystem::remove(entry, ignored);
    std::filesystem::create_symlink(target, entry);
  }

 private:
  std::filesystem::path home_;
};

}  // namespace devicelink_test

#endif  // OPGRID_DEVICELINK_TESTS_PTY_PORT_H
