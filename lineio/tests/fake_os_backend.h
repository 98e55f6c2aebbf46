// SPDX-License-Identifier: MIT
// What the behavioural suite's backends on the fake operating-system layer
// share: the far end of a port is the fake port's own queues, and every
// transfer ends at once on its clock.
#ifndef LINEIO_TESTS_FAKE_OS_BACKEND_H
#define LINEIO_TESTS_FAKE_OS_BACKEND_H

#include <string>

#include "conformance.h"
#include "fake_os.h"

class FakeOsBackend : public Backend {
 public:
  void TearDown() override {}
  // What arrives from the line (besides a plug's own echo).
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
  double SlackMs() const override { return 1.0; }  // the closing clock reading itself
  bool Immediate() const override { return true; }

 protected:
  static std::string Name(int port) { return "COM" + std::to_string(port); }
};

#endif  // LINEIO_TESTS_FAKE_OS_BACKEND_H
