// SPDX-License-Identifier: MIT
#include "pty_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace ptytest {

// Both ends are opened here but only the master is kept. The slave descriptor serves to learn the
// device number and path, then is closed so that the library is the one to open it.
Pty::Pty() {
  int slave = -1;
  char name[128] = {};
  if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  struct stat st{};
  ::fstat(slave, &st);
  slaveDevice_ = st.st_rdev;
  slavePath_ = name;
  // The master side passes bytes through unchanged.
  termios t{};
  ::tcgetattr(master_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(master_, TCSANOW, &t);
  ::close(slave);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() { HangUp(); }

// May run twice: after the first call `master_` is -1, so the destructor does not close a
// descriptor number that has since gone to something else.
void Pty::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void Pty::Send(const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so `done` moves on by what was accepted.
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to pty master failed");
    done += static_cast<std::size_t>(n);
  }
}

// Runs in two phases: wait until `count` bytes are there or time is up, then make one extra 20 ms
// round. With Receive(1) and "k" waiting, "k" is read first; if nothing follows within 20 ms the
// result is "k", otherwise one further read is appended. On a time-out the shorter text is
// returned.
std::string Pty::Receive(std::size_t count, int waitMs) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool extra = false;
  for (;;) {
    int timeout = 0;
    if (out.size() >= count) {
      if (extra) break;
      extra = true;
      timeout = 20;  // anything that follows at once belongs to the result too
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      timeout = static_cast<int>(left.count());
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout) <= 0 || (p.revents & POLLIN) == 0) {
      // Short of `count`, a poll without data goes round again until the deadline; in the extra
      // round, silence ends the call.
      if (out.size() >= count) break;
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

DeviceMap::DeviceMap() {
  const char *tmp = std::getenv("TMPDIR");
  // mkdtemp writes the final name over the X characters, hence the writable `data()`.
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/lineio-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  std::filesystem::create_directory(root_ + "/lineio");
  for (int n = kFirstPort; n <= kLastPort; ++n) Map(n, root_ + "/no-such-device");
  if (const char *old = std::getenv("XDG_CONFIG_HOME")) {
    // Copied before setenv replaces the value; the flag tells an empty variable from an unset one.
    previous_ = old;
    hadPrevious_ = true;
  }
  ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
}

DeviceMap::~DeviceMap() {
  if (hadPrevious_) {
    ::setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string DeviceMap::Entry(int n) const { return root_ + "/lineio/com" + std::to_string(n); }

void DeviceMap::Map(int n, const std::string &target) {
  // create_symlink fails on an existing name, so the old entry goes first.
  Unmap(n);
  std::filesystem::create_symlink(target, Entry(n));
}

void DeviceMap::MapToRegularFile(int n) {
  Unmap(n);
  const int fd = ::open(Entry(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void DeviceMap::Unmap(int n) {
  std::error_code ignored;
  // Removes the link itself, not its target; an absent entry is no error.
  std::filesystem::remove(Entry(n), ignored);
}

}  // namespace ptytest
