// SPDX-License-Identifier: MIT
// Test-side helpers: the lineio double's state as the binding loaded it, the
// key presses, the restart, keyed bytes and stepped pages as library calls,
// and a decoder of keyed bytes.
#ifndef OPGRID_DEVICELINK_TESTS_TEST_SUPPORT_H
#define OPGRID_DEVICELINK_TESTS_TEST_SUPPORT_H

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fake_lineio.h"
#include "report_window.h"

namespace devicelink_test {

// The double's state in the library found as "liblineio.so.1" (LD_LIBRARY_PATH
// points at the double). Loads the library if nothing has loaded it yet.
inline fake_lineio::State &FakeState() {
  void *library = dlopen("liblineio.so.1", RTLD_NOW);
  if (library == nullptr) throw std::runtime_error(std::string("no lineio double: ") + dlerror());
  auto state = reinterpret_cast<FakeLineioStateFunction>(dlsym(library, kFakeLineioStateFunction));
  if (state == nullptr) throw std::runtime_error("liblineio.so.1 is not the test double");
  return *state();
}

// Whether any library named liblineio.so.1 is loaded in this process.
inline bool LineioLoaded() {
  void *library = dlopen("liblineio.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

// A press of S1 and of S2 as library calls, and the read-back of the outputs
// with its report (all outputs off).
inline const std::vector<std::string> kS1Press = {"DTR(1)", "DELAY(300)", "DTR(0)", "DELAY(300)"};
inline const std::vector<std::string> kS2Press = {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)"};
inline const std::vector<std::string> kReadBack = {"CTS", "DSR", "RI", "DCD", "Outputs=0"};

// Appends `calls` to `into`, `times` times over.
inline void Append(std::vector<std::string> &into, const std::vector<std::string> &calls, int times = 1) {
  for (int i = 0; i < times; ++i) into.insert(into.end(), calls.begin(), calls.end());
}

// The restart of a page selection: S2 held through a reset.
inline const std::vector<std::string> kRestart = {"RTS(1)", "TXD(1)", "DELAY(600)", "TXD(0)", "DELAY(1000)", "RTS(0)",
                                                  "DELAY(600)"};

// The library calls that key `bytes`, without the read-back.
inline std::vector<std::string> Keyed(const std::vector<int> &bytes) {
  std::vector<std::string> calls;
  for (int byte : bytes) {
    Append(calls, kS1Press, byte / 16 + 1);
    Append(calls, kS2Press);
    Append(calls, kS1Press, byte % 16 + 1);
    Append(calls, kS2Press);
  }
  return calls;
}

// The library calls of `pages` pages after the restart: 16 address steps of
// two S2 presses per page.
inline std::vector<std::string> Paged(int pages) {
  std::vector<std::string> calls;
  for (int page = 0; page < pages; ++page) {
    for (int step = 0; step < 16; ++step) {
      Append(calls, kS2Press);
      calls.push_back("DELAY(200)");
      Append(calls, kS2Press);
    }
    calls.push_back("DELAY(100)");
  }
  return calls;
}

// Turns a recorded transfer back into the bytes it keyed. A press of S1 must be
// DTR(1), DELAY(300), DTR(0), DELAY(300); a press of S2 RTS(1), DELAY(600),
// RTS(0), DELAY(600). A digit is the number of S1 presses before an S2, minus
// one; two digits make a byte. The record must end with the read-back CTS,
// DSR, RI, DCD, followed by the report of the outputs where the record holds
// the reports too. Anything else is an error.
struct Decoded {
  std::vector<int> bytes;
  std::string error;  // empty when the record is a well-formed transfer
};

inline Decoded DecodeTransfer(const std::vector<fake_lineio::Call> &calls) {
  Decoded result;
  auto at = [&](std::size_t i) { return i < calls.size() ? calls[i].Text() : std::string("(end)"); };
  auto press = [&](std::size_t i, const char *line, const char *held) {
    return at(i) == std::string(line) + "(1)" && at(i + 1) == std::string("DELAY(") + held + ")" &&
           at(i + 2) == std::string(line) + "(0)" && at(i + 3) == std::string("DELAY(") + held + ")";
  };
  std::size_t i = 0;
  int s1Presses = 0;
  int highDigit = -1;  // -1 while the byte's first digit is awaited
  while (i < calls.size() && calls[i].routine != "CTS") {
    if (press(i, "DTR", "300")) {
      ++s1Presses;
    } else if (press(i, "RTS", "600")) {
      if (s1Presses < 1 || s1Presses > 16) {
        result.error = "S2 after " + std::to_string(s1Presses) + " presses of S1 at call " + std::to_string(i);
        return result;
      }
      if (highDigit >= 0) {
        result.bytes.push_back(16 * highDigit + s1Presses - 1);
        highDigit = -1;
      } else {
        highDigit = s1Presses - 1;
      }
      s1Presses = 0;
    } else {
      result.error = "unexpected call " + at(i) + " at call " + std::to_string(i);
      return result;
    }
    i += 4;
  }
  if (s1Presses != 0 || highDigit >= 0) result.error = "a digit or byte left incomplete";
  const std::vector<std::string> readBack = {at(i), at(i + 1), at(i + 2), at(i + 3)};
  const std::size_t end = at(i + 4).rfind("Outputs=", 0) == 0 ? i + 5 : i + 4;
  if (readBack != std::vector<std::string>{"CTS", "DSR", "RI", "DCD"} || end != calls.size()) {
    result.error = "the transfer does not end with the read-back, at call " + std::to_string(i);
  }
  return result;
}

}  // namespace devicelink_test

#endif  // OPGRID_DEVICELINK_TESTS_TEST_SUPPORT_H
