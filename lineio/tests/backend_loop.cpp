// SPDX-License-Identifier: MIT
// The behavioural suite's backend for the modem-line cases: the fake
// operating-system layer with COM1 and COM2 wired like a plug. Built twice:
// with LINEIO_LOOP_NULL_MODEM the two ports are joined by a null-modem cable
// (each one's transmit line to the other's receive line, RTS to CTS, DTR to
// DSR and DCD); otherwise each has a loop plug of its own (its transmit line
// to its receive line, its RTS to its CTS, its DTR to its DSR and DCD). RI
// is wired to nothing. Portable C++: the same tests run under Wine.
#include "conformance.h"
#include "fake_os.h"

namespace {

#ifdef LINEIO_LOOP_NULL_MODEM
constexpr bool kNullModem = true;
#else
constexpr bool kNullModem = false;
#endif

class LoopBackend final : public Backend {
 public:
  void SetUp() override {
    fakeos::Reset();
    fakeos::W().logCounter = false;
    for (int port : {1, 2}) fakeos::W().ports[Name(port)].wiredTo = Name(WiredTo(port));
    lineio::OnProcessAttach();
  }
  void TearDown() override {}
  bool HasPort(int) const override { return false; }
  // What arrives from the line besides the plug's own echo.
  void PeerSend(int port, const std::string &bytes) override {
    auto &incoming = fakeos::W().ports[Name(port)].incoming;
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }
  // What went out on the transmit line.
  std::string PeerReceive(int port, std::size_t) override {
    std::string out;
    out.swap(fakeos::W().ports[Name(port)].written);
    return out;
  }
  double SlackMs() const override { return 1.0; }
  bool Immediate() const override { return true; }
  int WiredTo(int port) const override { return kNullModem ? 3 - port : port; }

 private:
  static std::string Name(int port) { return "COM" + std::to_string(port); }
};

}  // namespace

Backend &TheBackend() {
  static LoopBackend backend;
  return backend;
}
