// The behavioural suite's backend on the fake operating-system layer.
#include "conformance.h"
#include "fake_os.h"

namespace {

class FakeBackend final : public Backend {
 public:
  void SetUp() override {
    fakeos::Reset();
    fakeos::W().logCounter = false;
    lineio::OnProcessAttach();
  }
  void TearDown() override {}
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
  static std::string Name(int port) { return port == 1 ? "COM1" : "COM2"; }
};

}  // namespace

Backend &TheBackend() {
  static FakeBackend backend;
  return backend;
}
