// SPDX-License-Identifier: MIT
// The behavioural suite's backend on pseudo-terminals, through the exports of
// the real library: COM1, COM2, COM3 and COM12 map to four ptys, every other
// COM number to a path that does not exist.
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "conformance.h"
#include "pty_support.h"

namespace {

class PtyBackend final : public Backend {
 public:
  void SetUp() override {
    map_ = std::make_unique<ptytest::DeviceMap>();
    // No number may fall back to /dev/ttyS*.
    for (int n = 10; n <= 255; ++n) map_->Map(n, map_->Root() + "/no-such-device");
    for (std::size_t i = 0; i < ptys_.size(); ++i) {
      ptys_[i] = std::make_unique<ptytest::Pty>();
      map_->Map(kPorts[i], ptys_[i]->SlavePath());
    }
  }
  void TearDown() override {
    for (auto &pty : ptys_) pty.reset();
    map_.reset();
  }
  bool HasPort(int port) const override { return port == 3 || port == 12; }
  void PeerSend(int port, const std::string &bytes) override { PtyOf(port).Send(bytes); }
  std::string PeerReceive(int port, std::size_t count) override { return PtyOf(port).Receive(count); }
  double SlackMs() const override { return 250.0; }
  bool Immediate() const override { return false; }

 private:
  static constexpr std::array<int, 4> kPorts = {1, 2, 3, 12};
  ptytest::Pty &PtyOf(int port) {
    for (std::size_t i = 0; i < kPorts.size(); ++i) {
      if (kPorts[i] == port) return *ptys_[i];
    }
    throw std::invalid_argument("no pty for COM" + std::to_string(port));
  }

  std::unique_ptr<ptytest::DeviceMap> map_;
  std::array<std::unique_ptr<ptytest::Pty>, kPorts.size()> ptys_;
};

}  // namespace

Backend &TheBackend() {
  static PtyBackend backend;
  return backend;
}
