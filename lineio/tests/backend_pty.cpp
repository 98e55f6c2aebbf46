// The behavioural suite's backend on pseudo-terminals, through the exports of
// the real library: COM1 and COM2 map to two ptys, COM3 to COM9 to paths that
// do not exist.
#include <memory>

#include "conformance.h"
#include "pty_support.h"

namespace {

class PtyBackend final : public Backend {
 public:
  void SetUp() override {
    map_ = std::make_unique<ptytest::DeviceMap>();
    for (auto &pty : ptys_) pty = std::make_unique<ptytest::Pty>();
    map_->Map(1, ptys_[0]->SlavePath());
    map_->Map(2, ptys_[1]->SlavePath());
  }
  void TearDown() override {
    for (auto &pty : ptys_) pty.reset();
    map_.reset();
  }
  void PeerSend(int port, const std::string &bytes) override { ptys_[port - 1]->Send(bytes); }
  std::string PeerReceive(int port, std::size_t count) override { return ptys_[port - 1]->Receive(count); }
  double SlackMs() const override { return 250.0; }
  bool Immediate() const override { return false; }

 private:
  std::unique_ptr<ptytest::DeviceMap> map_;
  std::unique_ptr<ptytest::Pty> ptys_[2];
};

}  // namespace

Backend &TheBackend() {
  static PtyBackend backend;
  return backend;
}
