// SPDX-License-Identifier: MIT
// The behavioural suite's backend on the fake operating-system layer.
#include "fake_os_backend.h"

namespace {

class FakeBackend final : public FakeOsBackend {
 public:
  void SetUp() override {
    fakeos::Reset();
    fakeos::W().logCounter = false;
    for (const char *extra : {"COM3", "COM12"}) fakeos::W().ports[extra] = fakeos::W().ports["COM1"];
    lineio::OnProcessAttach();
  }
  bool HasPort(int port) const override { return port == 3 || port == 12; }
};

}  // namespace

Backend &TheBackend() {
  static FakeBackend backend;
  return backend;
}
