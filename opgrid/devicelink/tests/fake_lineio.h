// SPDX-License-Identifier: MIT
// The state of the lineio test double, shared between the double and the
// tests. The double exports fake_lineio_state(); a test finds it with dlsym
// in the library that the binding loaded.
#ifndef OPGRID_DEVICELINK_TESTS_FAKE_LINEIO_H
#define OPGRID_DEVICELINK_TESTS_FAKE_LINEIO_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fake_lineio {

// One call of an export, e.g. {"DTR", "1", 1, 2400.0}. `argument` is the
// argument as text (integers in decimal, the delay in the shortest form, the
// text as passed), empty without one; `value` is a numeric argument.
struct Call {
  std::string routine;
  std::string argument;
  double value = 0;
  double atMs = 0;  // the virtual clock when the call was made

  // "DTR(1)", "CTS", "OPENCOM(COM1:19200,N,8,1)".
  std::string Text() const { return argument.empty() ? routine : routine + "(" + argument + ")"; }
};

struct State {
  std::vector<Call> calls;
  // The virtual clock in milliseconds; DELAY moves it on at once.
  double clockMs = 0;
  // What OPENCOM, CTS, DSR, RI and DCD (and their slot-2 twins) return.
  std::map<std::string, std::int32_t> answers;
  // Called with each call once it has been recorded, on the caller's thread
  // (a test's stand-in for what happens meanwhile, such as a click).
  std::function<void(const Call &)> onCall;

  void Reset() {
    calls.clear();
    clockMs = 0;
    answers.clear();
    onCall = nullptr;
  }
};

}  // namespace fake_lineio

extern "C" {
using FakeLineioStateFunction = fake_lineio::State *(*)();
}
inline constexpr const char *kFakeLineioStateFunction = "fake_lineio_state";

#endif  // OPGRID_DEVICELINK_TESTS_FAKE_LINEIO_H
