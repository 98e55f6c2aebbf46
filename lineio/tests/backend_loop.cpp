// SPDX-License-Identifier: MIT
// The behavioural suite's backend for the modem-line cases: the fake
// operating-system layer with COM1 and COM2 wired like a plug. Built twice:
// with LINEIO_LOOP_NULL_MODEM the two ports are joined by a null-modem cable
// (each one's transmit line to the other's receive line, RTS to CTS, DTR to
// DSR and DCD); otherwise each has a loop plug of its own (its transmit line
// to its receive line, its RTS to its CTS, its DTR to its DSR and DCD). RI
// is wired to nothing. Portable C++: the same tests run under Wine.
#include "fake_os_backend.h"

namespace {

#ifdef LINEIO_LOOP_NULL_MODEM
constexpr bool kNullModem = true;
#else
constexpr bool kNullModem = false;
#endif

class LoopBackend final : public FakeOsBackend {
 public:
  void SetUp() override {
    fakeos::Reset();
    fakeos::W().logCounter = false;
    for (int port : {1, 2}) fakeos::W().ports[Name(port)].wiredTo = Name(WiredTo(port));
    lineio::OnProcessAttach();
  }
  bool HasPort(int) const override { return false; }
  int WiredTo(int port) const override { return kNullModem ? 3 - port : port; }
};

}  // namespace

Backend &TheBackend() {
  static LoopBackend backend;
  return backend;
}
