// SPDX-License-Identifier: MIT
// A test double of lineio: every export records its call with the virtual
// clock; DELAY moves the clock on instead of waiting; OPENCOM and the four
// status lines answer what the test put into the state (0 by default).
// Built three times: with all 43 exports, with only the twelve that opgrid
// calls (FAKE_LINEIO_TWELVE), and with those twelve but TXD
// (FAKE_LINEIO_WITHOUT_TXD).
#include <charconv>
#include <string>

#define LINEIO_BUILDING
#include "fake_lineio.h"
#include "lineio/include/lineio.h"

namespace {

// Holds the one state behind all exports: the recorded calls, the prepared answers, the virtual
// clock and an optional hook. Each export first records itself through a Record overload and then
// returns a fixed value or the prepared answer for its name. Tests reach the same object through
// fake_lineio_state, so they can set answers before a call and read the list afterwards. Nothing
// here waits or touches a device.
fake_lineio::State state;

// Gives the shortest text that reads back as the same number, so 300 becomes "300" and 2.5 becomes
// "2.5", where std::to_string would add zeros.
std::string Number(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

// The call is stored before the hook runs, so the hook finds it in the list. The hook gets this
// function's own copy, which stays valid if the list grows meanwhile.
void Record(fake_lineio::Call call) {
  state.calls.push_back(call);
  if (state.onCall) state.onCall(call);
}
void Record(const char *routine) { Record({routine, "", 0, state.clockMs}); }
void Record(const char *routine, std::int32_t value) {
  Record({routine, std::to_string(value), static_cast<double>(value), state.clockMs});
}
// A null pointer is recorded as a visible word, because a std::string must not be built from one.
void Record(const char *routine, const char *text) {
  Record({routine, text != nullptr ? text : "(null)", 0, state.clockMs});
}
// Looks up with find, since operator[] would insert an entry for each routine asked about.
std::int32_t Answer(const char *routine) {
  auto it = state.answers.find(routine);
  return it != state.answers.end() ? it->second : 0;
}

}  // namespace

extern "C" {

// Exported explicitly, so that it can be found even if the library hides its symbols by default.
// The object is static and must not be freed by the caller.
__attribute__((visibility("default"))) fake_lineio::State *fake_lineio_state() { return &state; }

int32_t OPENCOM(const char *mode) {
  Record("OPENCOM", mode);
  return Answer("OPENCOM");
}
int32_t TIMEOUTS(int32_t t) {
  Record("TIMEOUTS", t);
  return 1;
}
void CLOSECOM(void) { Record("CLOSECOM"); }
int32_t DTR(int32_t s) {
  Record("DTR", s);
  return 1;
}
int32_t RTS(int32_t s) {
  Record("RTS", s);
  return 1;
}
#if !defined(FAKE_LINEIO_WITHOUT_TXD)
int32_t TXD(int32_t s) {
  Record("TXD", s);
  return 1;
}
#endif
// The status lines return the answer unreduced; taking the low 16 bits is left to the caller,
// which lets tests check that step.
int32_t CTS(void) {
  Record("CTS");
  return Answer("CTS");
}
int32_t DSR(void) {
  Record("DSR");
  return Answer("DSR");
}
int32_t RI(void) {
  Record("RI");
  return Answer("RI");
}
int32_t DCD(void) {
  Record("DCD");
  return Answer("DCD");
}
int32_t TIMEINIT(void) {
  Record("TIMEINIT");
  return 1;
}
void DELAY(double ms) {
  // The wait is over when the hook sees the call.
  const double at = state.clockMs;
  // Zero or negative waits are recorded but leave the clock alone.
  if (ms > 0) state.clockMs += ms;
  // Recorded with its starting time: at 600, DELAY(1000) is entered at 600 while the clock already
  // reads 1600.
  Record({"DELAY", Number(ms), ms, at});
}

#if !defined(FAKE_LINEIO_TWELVE) && !defined(FAKE_LINEIO_WITHOUT_TXD)
int32_t BUFFERSIZE(int32_t size) {
  Record("BUFFERSIZE", size);
  return 1;
}
int32_t SENDBYTE(int32_t value) {
  Record("SENDBYTE", value);
  return 1;
}
int32_t READBYTE(void) {
  Record("READBYTE");
  return -1;
}
void SENDSTRING(const char *text) { Record("SENDSTRING", text); }
const char *READSTRING(void) {
  Record("READSTRING");
  return "";
}
int32_t CLEARBUFFER(void) {
  Record("CLEARBUFFER");
  return 1;
}
int32_t INBUFFER(void) {
  Record("INBUFFER");
  return 0;
}
int32_t OUTBUFFER(void) {
  Record("OUTBUFFER");
  return 0;
}
int32_t INPUTS(void) {
  Record("INPUTS");
  // Compares all 32 bits with 1, so 0x10001 does not count here. The answers are read directly,
  // which keeps the four lines out of the call list.
  return (Answer("CTS") == 1) + 2 * (Answer("DSR") == 1) + 4 * (Answer("RI") == 1) + 8 * (Answer("DCD") == 1);
}
double TIMEREAD(void) {
  Record("TIMEREAD");
  // The total of all waits since the state was reset, as TIMEINIT does not set the clock back.
  return state.clockMs;
}
int32_t REALTIME(void) {
  Record("REALTIME");
  return 1;
}
int32_t NORMALTIME(void) {
  Record("NORMALTIME");
  return 1;
}

// The slot-2 twins record under their own names.
int32_t OPENCOM2(const char *mode) {
  Record("OPENCOM2", mode);
  // Answers are kept by full name, so one set for OPENCOM has no effect here.
  return Answer("OPENCOM2");
}
int32_t TIMEOUTS2(int32_t t) {
  Record("TIMEOUTS2", t);
  return 1;
}
int32_t BUFFERSIZE2(int32_t size) {
  Record("BUFFERSIZE2", size);
  return 1;
}
void CLOSECOM2(void) { Record("CLOSECOM2"); }
int32_t SENDBYTE2(int32_t value) {
  Record("SENDBYTE2", value);
  return 1;
}
int32_t READBYTE2(void) {
  Record("READBYTE2");
  return -1;
}
void SENDSTRING2(const char *text) { Record("SENDSTRING2", text); }
const char *READSTRING2(void) {
  Record("READSTRING2");
  return "";
}
int32_t CLEARBUFFER2(void) {
  Record("CLEARBUFFER2");
  return 1;
}
int32_t INBUFFER2(void) {
  Record("INBUFFER2");
  return 0;
}
int32_t OUTBUFFER2(void) {
  Record("OUTBUFFER2");
  return 0;
}
int32_t DTR2(int32_t s) {
  Record("DTR2", s);
  return 1;
}
int32_t RTS2(int32_t s) {
  Record("RTS2", s);
  return 1;
}
int32_t TXD2(int32_t s) {
  Record("TXD2", s);
  return 1;
}
int32_t CTS2(void) {
  Record("CTS2");
  return Answer("CTS2");
}
int32_t DSR2(void) {
  Record("DSR2");
  return Answer("DSR2");
}
int32_t RI2(void) {
  Record("RI2");
  return Answer("RI2");
}
int32_t DCD2(void) {
  Record("DCD2");
  return Answer("DCD2");
}
int32_t INPUTS2(void) {
  Record("INPUTS2");
  return 0;
}
#endif

}  // extern "C"
