// SPDX-License-Identifier: MIT
// The behavioural suite's backend on the fake operating-system layer.
#include "conformance.h"
#include "fake_os.h"

namespace {

class FakeBackend final : public Backend {
 public:
  void SetUp() override {
    fakeos::Reset();
    fakeos::W().logCounter = false;
    for (const char *extra : {"COM3", "COM12"}) fakeos::W().ports[extra] = fakeos::W().ports["COM1"];
    lineio::OnProcessAttach();
  }
  void TearDown() override {}
  bool HasPort(int port) const override { return port == 3 || port == 12; }
  void PeerSend(int port, const std::string &bytes) override {
    auto &incoming = fakeos::W().ports[Name(port)].incoming;
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }
  std::string PeerReceive(int port, std::size_t) override {
    std::string out;
    out.swap(fakeos::W().ports[Name(port)].written);
    return out;
  }
  double SlackMs() const override { return 1.0; }  // the closing clock reading itself
  bool Immediate() const override { return true; }

 private:
  static std::string Name(int port) { return "COM" + std::to_string(port); }
};

}  // namespace

Backend &TheBackend() {
  static FakeBackend backend;
  return backend;
}
