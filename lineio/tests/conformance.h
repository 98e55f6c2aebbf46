// SPDX-License-Identifier: MIT
// What the behavioural suite needs of a backend: two free ports COM1 and
// COM2, ports COM4 to COM9 that do not exist, and the far end of COM1 and
// COM2 to send and receive bytes. COM3 and COM12 are either free ports with
// far ends of their own as well, or do not exist (HasPort). The suite runs
// against the fake layer, on Linux against pseudo-terminals through the real
// library, and on Windows through lineio.dll.
#ifndef LINEIO_TESTS_CONFORMANCE_H
#define LINEIO_TESTS_CONFORMANCE_H

#include <cstddef>
#include <string>

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void SetUp() = 0;
  virtual void TearDown() = 0;
  // Whether port 3 or 12 is there, with a far end (ports 1 and 2 always are).
  virtual bool HasPort(int port) const = 0;
  // Sends bytes from the far end of a port that is there.
  virtual void PeerSend(int port, const std::string &bytes) = 0;
  // The bytes the far end of a port that is there has received: waits for `count`
  // bytes (a real line may take a moment), then also takes any extra ones.
  virtual std::string PeerReceive(int port, std::size_t count) = 0;
  // How much later than t + 1 ms a read that times out may return; a real
  // line on a shared machine needs generous room.
  virtual double SlackMs() const = 0;
  // Whether bytes sent by the peer reach the library's side at once.
  virtual bool Immediate() const = 0;
  // Whether the system here applies a mode text that the library's own
  // parser and Windows reject (the suite then expects a working open).
  virtual bool SystemTakes(const std::string &mode) const {
    (void)mode;
    return false;
  }
  // Where port 1's or 2's transmit and output lines lead (for the line cases
  // in conformance_lines_test.cpp): the port whose receive line gets the
  // bytes it sends and whose inputs show its RTS (on CTS) and its DTR (on DSR
  // and DCD). The port itself behind a loop plug, the other port over a
  // null-modem cable; 0 where nothing is wired (a pseudo-terminal has no
  // modem lines), and the line cases are skipped.
  virtual int WiredTo(int port) const {
    (void)port;
    return 0;
  }
};

// The backend of this test program.
Backend &TheBackend();

#endif  // LINEIO_TESTS_CONFORMANCE_H
