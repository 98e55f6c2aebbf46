// SPDX-License-Identifier: MIT
// The behavioural suite's backend on Windows: the library's COM1 and COM2 are
// each one end of a pseudo-terminal pair (the wine_ports test fixture maps
// them), and this backend opens the other ends by the paths that
// scripts/wine-run passes in LINEIO_PEER1 and LINEIO_PEER2 (and, where the
// run maps COM3 or COM12 as well, LINEIO_PEER3 and LINEIO_PEER12).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "conformance.h"

namespace {

// Whether a second open of a port that is open already fails, as share mode 0
// asks for. Wine opens it all the same.
bool SystemEnforcesExclusiveOpen() {
  static const bool enforced = [] {
    const HANDLE first =
        CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (first == INVALID_HANDLE_VALUE) return true;
    const HANDLE second =
        CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
    return second == INVALID_HANDLE_VALUE;
  }();
  return enforced;
}

// The suite's cases that need what the system here does not do.
void SkipWhatTheSystemCannotShow() {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  if (test == "APortHeldBySlotOneCannotBeOpenedInSlotTwo" && !SystemEnforcesExclusiveOpen()) {
    GTEST_SKIP() << "this system opens a port a second time although share mode 0 asks for "
                    "exclusive access (Wine does not enforce it)";
  }
}

class WineBackend final : public Backend {
 public:
  void SetUp() override {
    SkipWhatTheSystemCannotShow();
    if (::testing::Test::IsSkipped()) return;
    for (const int port : kPorts) {
      const std::string variable = "LINEIO_PEER" + std::to_string(port);
      const char *path = std::getenv(variable.c_str());
      // COM3 and COM12 are there only when the run gives them far ends.
      if (path == nullptr && port > 2) continue;
      ASSERT_NE(path, nullptr) << variable << " names no far end";
      HANDLE peer = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
      ASSERT_NE(peer, INVALID_HANDLE_VALUE) << path;
      // A read returns what is waiting at once, or the first byte to
      // arrive within 100 ms.
      COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, 100, 0, 1000};
      ASSERT_NE(SetCommTimeouts(peer, &timeouts), 0) << path;
      PurgeComm(peer, PURGE_RXCLEAR | PURGE_TXCLEAR);
      PeerOf(port) = peer;
    }
  }

  void TearDown() override {
    for (HANDLE &peer : peers_) {
      if (peer != INVALID_HANDLE_VALUE) CloseHandle(peer);
      peer = INVALID_HANDLE_VALUE;
    }
  }

  // COM3 and COM12 are there when the run names their far ends in
  // LINEIO_PEER3 and LINEIO_PEER12; otherwise the run maps them, as every
  // other COM3 to COM255, to a path that does not exist.
  bool HasPort(int port) const override {
    return std::getenv(("LINEIO_PEER" + std::to_string(port)).c_str()) != nullptr;
  }

  // Wine's parser reads a baud rate past 32 bits as 4294967295, and a
  // pseudo-terminal takes any rate.
  bool SystemTakes(const std::string &mode) const override {
    return mode.find("4294967296") != std::string::npos;
  }

  void PeerSend(int port, const std::string &bytes) override {
    DWORD written = 0;
    WriteFile(PeerOf(port), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  std::string PeerReceive(int port, std::size_t count) override {
    std::string got;
    const ULONGLONG until = GetTickCount64() + 2000;
    char buffer[256];
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(PeerOf(port), buffer, sizeof buffer, &read, nullptr)) break;
      got.append(buffer, read);
      // Once `count` bytes are there, one more read takes what follows them.
      if (read == 0 && (got.size() >= count || GetTickCount64() >= until)) break;
    }
    return got;
  }

  double SlackMs() const override { return 250.0; }
  bool Immediate() const override { return false; }

 private:
  static constexpr int kPorts[] = {1, 2, 3, 12};
  HANDLE &PeerOf(int port) {
    for (std::size_t i = 0; i < std::size(kPorts); ++i) {
      if (kPorts[i] == port) return peers_[i];
    }
    return peers_[0];
  }

  HANDLE peers_[std::size(kPorts)] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                                      INVALID_HANDLE_VALUE};
};

}  // namespace

Backend &TheBackend() {
  static WineBackend backend;
  return backend;
}
