// SPDX-License-Identifier: MIT
// A fake of the operating-system layer (os.h) for the core's tests, linked in
// place of the real one. It logs every call with its arguments, keeps ports
// with a queue of bytes to be read and a record of the bytes written, and its
// performance counter moves by itself at every reading and at every sleep, so
// no test sleeps.
// Portable C++: the same tests build for Windows.
#ifndef LINEIO_TESTS_FAKE_OS_H
#define LINEIO_TESTS_FAKE_OS_H

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os.h"

namespace fakeos {

struct Port {
  std::deque<std::uint8_t> incoming;  // bytes the port will deliver to reads
  std::string written;                // bytes the library wrote
  std::uint32_t modemStatus = 0;      // the GetCommModemStatus word
  lineio::os::Dcb state;              // what GetCommState reports
  lineio::os::CommTimeouts timeouts{0, 0, 0, 0, 0};
  bool dtr = true;                    // output lines as the port drives them
  bool rts = true;
  bool breakOn = false;
  std::uint32_t outQueue = 0;         // cbOutQue to report
  bool held = false;                  // open through some handle
  // Where the port's transmit line and output lines lead: "" for nowhere
  // (a test reads `written` and sets `modemStatus` itself), otherwise the
  // port whose receive line and status inputs they reach, wired like a plug:
  // the bytes written go to its `incoming`, RTS shows on its CTS, DTR on its
  // DSR and DCD. The port itself for a loop plug, the other port of a pair
  // for a null-modem cable.
  std::string wiredTo;
};

struct World {
  std::vector<std::string> log;            // "Function(arguments)" per call
  std::map<std::string, Port> ports;       // by device name, "COM1"
  std::map<lineio::os::Handle, std::string> handles;  // open handles
  lineio::os::Handle nextHandle = 0x100;
  std::set<std::string> failing;           // functions made to fail by name
  std::int64_t counter = 0;                // performance counter
  std::int64_t counterStep = 1;            // ticks added at each reading
  std::int64_t frequency = 1000;           // what QueryPerformanceFrequency reports
  bool logCounter = true;                  // log QueryPerformanceCounter calls
  // What SleepMostOf does on the virtual clock: -1 returns at once, as where
  // the system has no fine timer; n >= 0 moves the counter to n ticks before
  // the end of the wait (never backwards), as a sleep that wakes n early.
  std::int64_t sleepWakesEarly = -1;
};

World &W();
// Empties the world: ports COM1 and COM2 exist and are free, nothing is open.
void Reset();
// The port behind an open handle, or nullptr.
Port *PortOf(lineio::os::Handle handle);
// The log entries that start with `prefix`.
std::vector<std::string> Calls(const std::string &prefix);
// "h1" for the first handle the fake gave, "h0" for 0, "hX" for the failure value.
std::string HandleName(lineio::os::Handle handle);

}  // namespace fakeos

#endif  // LINEIO_TESTS_FAKE_OS_H
