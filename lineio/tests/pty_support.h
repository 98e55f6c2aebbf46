// SPDX-License-Identifier: MIT
// Pseudo-terminals and a private device map for the tests of the Linux
// stand-in. Every test that opens a port points the map at a pty first, and
// COM entries it does not use point at paths that do not exist, so that no
// test can ever fall back to /dev/ttyS*.
#ifndef LINEIO_TESTS_PTY_SUPPORT_H
#define LINEIO_TESTS_PTY_SUPPORT_H

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace ptytest {

// A pseudo-terminal whose slave side the library opens by path; the test
// keeps the master, the far end of the line.
class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty &) = delete;
  Pty &operator=(const Pty &) = delete;

  const std::string &SlavePath() const { return slavePath_; }
  dev_t SlaveDevice() const { return slaveDevice_; }
  int Master() const { return master_; }
  void Send(const std::string &bytes);
  // Waits up to `waitMs` for `count` bytes, then takes any further ones that
  // follow within a few milliseconds.
  std::string Receive(std::size_t count, int waitMs = 2000);
  // Closes the master: the line hangs up for the slave side.
  void HangUp();

 private:
  int master_ = -1;
  std::string slavePath_;
  dev_t slaveDevice_ = 0;
};

// A temporary $XDG_CONFIG_HOME with the directory lineio/ in it, set for the
// process while the object lives. Entries com1 to com255 point at paths that
// do not exist until Map() points one elsewhere.
class DeviceMap {
 public:
  static constexpr int kFirstPort = 1;
  static constexpr int kLastPort = 255;

  DeviceMap();
  ~DeviceMap();
  DeviceMap(const DeviceMap &) = delete;
  DeviceMap &operator=(const DeviceMap &) = delete;

  // Makes com<n> a symlink to `target`.
  void Map(int n, const std::string &target);
  // Makes com<n> a regular file.
  void MapToRegularFile(int n);
  // Removes com<n> (then the library would fall back to /dev/ttyS<n-1>: only
  // for tests that never open it).
  void Unmap(int n);
  const std::string &Root() const { return root_; }
  std::string Entry(int n) const;

 private:
  std::string root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace ptytest

#endif  // LINEIO_TESTS_PTY_SUPPORT_H
