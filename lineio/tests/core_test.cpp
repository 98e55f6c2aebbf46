// SPDX-License-Identifier: MIT
// The core against the fake operating-system layer: for each export the
// exact system calls it makes, with their arguments, and what it returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fake_os.h"
#include "lineio.h"

using fakeos::Calls;
using fakeos::W;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Calls the exports and compares the text log that the fake system layer keeps, so a changed
// argument, an extra call or another order fails a case. W() is the fake's shared state: a case
// sets its ports, counter, frequency and failing calls before an export runs, and reads the log
// and ports afterwards. SetUp resets that state and then attaches, which empties both slots and
// presets the clock. In the log h0 stands for an empty slot, hX for the value a failed open
// leaves, and h1, h2 for handles in the order they were opened. Cases clear the log after their
// preparation, so that exact matches cover only the calls under test.
class Core : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::Reset();
    lineio::OnProcessAttach();
  }
  // Forgets what was logged so far.
  static void ClearLog() { W().log.clear(); }
};

// The logged settings from xonlim onwards. It holds no baud rate, which is why the case below puts
// baud=19200 and the flag word in front of it.
constexpr const char *kSettingsOf9600 =
    "xonlim=2048 xofflim=512 size=8 parity=0 stop=0 xon=17 xoff=19 err=0 eof=0 evt=0";

TEST_F(Core, OpenMakesExactlyTheDocumentedCalls) {
  EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  // The order matters: GetCommState fills the settings, the parser lays the mode text over them,
  // and only then are they written back. The five timeout values are the read interval, the read
  // multiplier and constant, and the write multiplier and constant.
  EXPECT_THAT(W().log, ElementsAre("CreateFileA(COM1)", "GetCommState(h1)", "BuildCommDCBA(COM1:19200,N,8,1)",
                                   std::string("SetCommState(h1, len=28 baud=19200 flags=0x1 ") + kSettingsOf9600 + ")",
                                   "SetCommTimeouts(h1, 1 1 10 10 10)"));
}

TEST_F(Core, OpenClosesWhatTheSlotHeldBeforeOpening) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ClearLog();
  EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_GE(W().log.size(), 2u);
  // The old handle has to go first, because a port that is still held cannot be opened again.
  EXPECT_EQ(W().log[0], "CloseHandle(h1)");
  EXPECT_EQ(W().log[1], "CreateFileA(COM1)");
  // The fake numbers its handles onwards, so the second open of the same port gives h2.
  EXPECT_THAT(Calls("SetCommTimeouts"), ElementsAre("SetCommTimeouts(h2, 1 1 10 10 10)"));
}

TEST_F(Core, DeviceNameIsTheTextBeforeTheFirstColon) {
  struct Row {
    const char *name;
    const char *mode;
    const char *device;  // what reaches the open, nullptr: no open at all
    int32_t result;
  };
  const Row rows[] = {
      {"two digits", "COM12:19200,N,8,1", "COM12", 1},
      {"three digits", "COM255:19200,N,8,1", "COM255", 1},
      {"three digits with zeros", "COM100:19200,N,8,1", "COM100", 1},
      {"any letter case", "com3:19200,N,8,1", "COM3", 1},
      {"colon and nothing after it", "COM7:", "COM7", 1},
      // The parser refuses a port name without ':' or blank after it.
      {"no colon: the whole text, which the parser refuses", "cOm7", "COM7", 0},
      {"letters after the number", "COM1abc:19200,N,8,1", nullptr, 0},
      {"blank before the number", "COM 2:19200,N,8,1", nullptr, 0},
      {"blank before the colon", "COM1 :19200,N,8,1", nullptr, 0},
      {"new form without colon: the whole text", "COM1 baud=9600", nullptr, 0},
      {"port 0", "COM0:19200,N,8,1", nullptr, 0},
      {"leading zero", "COM01:19200,N,8,1", nullptr, 0},
      {"past 255", "COM256:19200,N,8,1", nullptr, 0},
      {"sign", "COM+1:19200,N,8,1", nullptr, 0},
      {"no number", "COM:19200,N,8,1", nullptr, 0},
      {"short text", "CO", nullptr, 0},
      {"another device", "NUL", nullptr, 0},
      {"a longer name", "COM1234567890:19200,N,8,1", nullptr, 0},
      {"empty text", "", nullptr, 0},
      {"null text", nullptr, nullptr, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fakeos::Reset();
    lineio::OnProcessAttach();
    W().ports["COM3"] = W().ports["COM1"];
    W().ports["COM7"] = W().ports["COM1"];
    W().ports["COM12"] = W().ports["COM1"];
    W().ports["COM100"] = W().ports["COM1"];
    W().ports["COM255"] = W().ports["COM1"];
    EXPECT_EQ(OPENCOM(row.mode), row.result);
    if (row.device != nullptr) {
      EXPECT_THAT(Calls("CreateFileA"), ElementsAre(std::string("CreateFileA(") + row.device + ")"));
      EXPECT_EQ(W().ports[row.device].held, row.result == 1);
    } else {
      EXPECT_THAT(Calls("CreateFileA"), IsEmpty());
      // The slot is failed, as after a missing port.
      EXPECT_THAT(Calls("SetCommTimeouts"), ElementsAre("SetCommTimeouts(hX, 1 1 10 10 10)"));
    }
    // The text given to the parser is the whole mode text.
    EXPECT_THAT(Calls("BuildCommDCBA"),
                ElementsAre(std::string("BuildCommDCBA(") + (row.mode != nullptr ? row.mode : "") + ")"));
  }
}

TEST_F(Core, FailedOpenLeavesTheFailureValueInTheSlot) {
  EXPECT_EQ(OPENCOM("COM9:19200,N,8,1"), 0);
  // The open goes through all its steps even with hX. GetCommState delivers nothing there, so
  // xonlim, xoff and the rest stay 0 and only what the mode text sets, such as the baud rate, is
  // filled in.
  EXPECT_THAT(W().log, ElementsAre("CreateFileA(COM9)", "GetCommState(hX)", "BuildCommDCBA(COM9:19200,N,8,1)",
                                   "SetCommState(hX, len=28 baud=19200 flags=0x1 xonlim=0 xofflim=0 size=8 "
                                   "parity=0 stop=0 xon=0 xoff=0 err=0 eof=0 evt=0)",
                                   "SetCommTimeouts(hX, 1 1 10 10 10)"));
  ClearLog();
  EXPECT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  // The failure value is not 0, so the next open treats it as something held and tries to close it
  // first.
  EXPECT_EQ(W().log.front(), "CloseHandle(hX)");
}

TEST_F(Core, FlagWordIsOneAndTheOtherFieldsAreAsTheParseLeftThem) {
  struct Row {
    const char *name;
    const char *mode;
    const char *settings;
  };
  // The mode texts ask for handshakes, which the parser would put in the flag word; the open
  // replaces that word with 1, binary mode without flow control. The other fields keep the parsed
  // values: parity=e is stored as 2, and stop=2 as 2, while one stop bit is stored as 0.
  const Row rows[] = {
      {"hardware handshake asked", "COM1:19200,N,8,1,p",
       "baud=19200 flags=0x1 xonlim=2048 xofflim=512 size=8 parity=0 stop=0 xon=17 xoff=19"},
      {"xon/xoff asked, new form", "COM1: baud=1200 parity=e data=7 stop=2 xon=on octs=on rts=hs",
       "baud=1200 flags=0x1 xonlim=2048 xofflim=512 size=7 parity=2 stop=2 xon=17 xoff=19"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fakeos::Reset();
    lineio::OnProcessAttach();
    EXPECT_EQ(OPENCOM(row.mode), 1);
    const auto set = Calls("SetCommState");
    // Must hold before set[0] is read; it also rules out a second write of the settings.
    ASSERT_EQ(set.size(), 1u);
    EXPECT_NE(set[0].find(row.settings), std::string::npos) << set[0];
  }
}

TEST_F(Core, RejectedSettingsGiveZeroAndLeaveTheSlotEmpty) {
  struct Row {
    const char *name;
    const char *mode;
    bool systemRefuses;          // SetCommState fails
    const char *lastBeforeClose;  // the call after which the port is closed again
  };
  const Row rows[] = {
      {"no settings the parser knows", "COM1:fast", false, "BuildCommDCBA(COM1:fast)"},
      {"9 data bits", "COM1:19200,N,9,1", false, "BuildCommDCBA(COM1:19200,N,9,1)"},
      {"baud rate past 32 bits", "COM1:4294967296,N,8,1", false, "BuildCommDCBA(COM1:4294967296,N,8,1)"},
      {"settings the port refuses", "COM1:19200,N,8,1", true, "SetCommState(h1, "},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fakeos::Reset();
    lineio::OnProcessAttach();
    // A name in this set makes the fake call of that name fail until it is taken out.
    if (row.systemRefuses) W().failing.insert("SetCommState");
    EXPECT_EQ(OPENCOM(row.mode), 0);
    // The checks below look at the last two entries, so a shorter log has to stop the case here.
    ASSERT_GE(W().log.size(), 2u);
    // rfind from position 0 tests whether the entry starts with the expected text; the
    // SetCommState entry goes on with its settings after "h1, ".
    EXPECT_EQ(W().log[W().log.size() - 2].rfind(row.lastBeforeClose, 0), 0u) << W().log[W().log.size() - 2];
    EXPECT_EQ(W().log.back(), "CloseHandle(h1)");
    EXPECT_THAT(Calls("SetCommTimeouts"), IsEmpty());
    // A text the parser refuses changes nothing on the port.
    if (!row.systemRefuses) {
      EXPECT_THAT(Calls("SetCommState"), IsEmpty());
    }
    EXPECT_FALSE(W().ports["COM1"].held);
    // The slot is empty: its functions reach the system with handle 0.
    ClearLog();
    EXPECT_EQ(DTR(1), 0);
    CLOSECOM();
    // CLOSECOM passes even handle 0 to CloseHandle, whereas an open or a detach skips the close
    // for an empty slot.
    EXPECT_THAT(W().log, ElementsAre("EscapeCommFunction(h0, 5)", "CloseHandle(h0)"));
    // And the port is free again: slot 2 can claim it.
    W().failing.clear();
    // In the last row this works only because the failing set was cleared; SetCommState would
    // otherwise refuse slot 2 as well.
    EXPECT_EQ(OPENCOM2("COM1:19200,N,8,1"), 1);
  }
}

TEST_F(Core, TimeoutsAndBufferSizeTakeTheirArgumentAsUnsigned) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ClearLog();
  EXPECT_EQ(TIMEOUTS(300), 1);
  EXPECT_EQ(TIMEOUTS(0), 1);
  // -1 is passed on as 4294967295. The argument fills both the read and the write constant, while
  // the interval of 1 and the multipliers 1 and 10 stay as the open set them.
  EXPECT_EQ(TIMEOUTS(-1), 1);
  EXPECT_EQ(BUFFERSIZE(4096), 1);
  // One size serves both the input and the output queue.
  EXPECT_EQ(BUFFERSIZE(-1), 1);
  EXPECT_THAT(W().log, ElementsAre("SetCommTimeouts(h1, 1 1 300 10 300)", "SetCommTimeouts(h1, 1 1 0 10 0)",
                                   "SetCommTimeouts(h1, 1 1 4294967295 10 4294967295)", "SetupComm(h1, 4096, 4096)",
                                   "SetupComm(h1, 4294967295, 4294967295)"));
}

TEST_F(Core, ClearBufferPurgesOutputThenInput) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  W().ports["COM1"].incoming = {1, 2, 3};
  ClearLog();
  EXPECT_EQ(CLEARBUFFER(), 1);
  // 0x4 clears the output queue and 0x8 the input queue, in two separate calls.
  EXPECT_THAT(W().log, ElementsAre("PurgeComm(h1, 0x4)", "PurgeComm(h1, 0x8)"));
  EXPECT_EQ(INBUFFER(), 0);
}

TEST_F(Core, QueueCountsComeFromOneStatusReading) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  W().ports["COM1"].incoming = {1, 2, 3};
  // Unlike the three waiting bytes, so a mix-up of the two counts would be noticed.
  W().ports["COM1"].outQueue = 5;
  ClearLog();
  EXPECT_EQ(INBUFFER(), 3);
  EXPECT_EQ(OUTBUFFER(), 5);
  EXPECT_THAT(W().log, ElementsAre("ClearCommError(h1)", "ClearCommError(h1)"));
  W().failing.insert("ClearCommError");
  // A failed status call reads as 0, which a caller cannot tell from an empty queue.
  EXPECT_EQ(INBUFFER(), 0);
  EXPECT_EQ(OUTBUFFER(), 0);
}

TEST_F(Core, OutputLinesUseOneEscapeWithTheCodeOfTheState) {
  struct Row {
    const char *name;
    int32_t(LINEIO_CALL *call)(int32_t);
    int32_t state;
    const char *escape;
  };
  // The codes are those of the Windows call: 5 and 6 set and clear DTR, 3 and 4 RTS, 8 and 9 the
  // break state. 256 has a zero low byte and 65536 a zero low word, so these rows fail if the
  // state is cut to 8 or 16 bits before it is tested.
  const Row rows[] = {
      {"DTR 1", DTR, 1, "EscapeCommFunction(h1, 5)"},
      {"DTR 0", DTR, 0, "EscapeCommFunction(h1, 6)"},
      {"DTR -1", DTR, -1, "EscapeCommFunction(h1, 5)"},
      {"DTR 256 (low byte 0)", DTR, 256, "EscapeCommFunction(h1, 5)"},
      {"DTR 65536", DTR, 65536, "EscapeCommFunction(h1, 5)"},
      {"RTS 1", RTS, 1, "EscapeCommFunction(h1, 3)"},
      {"RTS 0", RTS, 0, "EscapeCommFunction(h1, 4)"},
      {"RTS 256", RTS, 256, "EscapeCommFunction(h1, 3)"},
      {"TXD 1", TXD, 1, "EscapeCommFunction(h1, 8)"},
      {"TXD 0", TXD, 0, "EscapeCommFunction(h1, 9)"},
      {"TXD 65536", TXD, 65536, "EscapeCommFunction(h1, 8)"},
      {"DTR2 1", DTR2, 1, "EscapeCommFunction(h2, 5)"},
      {"RTS2 0", RTS2, 0, "EscapeCommFunction(h2, 4)"},
      {"TXD2 -1", TXD2, -1, "EscapeCommFunction(h2, 8)"},
  };
  // Slot 1 is opened first so that it gets h1 and slot 2 gets h2, as the rows expect.
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_EQ(OPENCOM2("COM2:19200,N,8,1"), 1);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ClearLog();
    EXPECT_EQ(row.call(row.state), 1);
    EXPECT_THAT(W().log, ElementsAre(row.escape));
  }
}

TEST_F(Core, StatusBitsToInputLines) {
  struct Row {
    const char *name;
    std::uint32_t word;
    // The four lines as 0 or 1, then the INPUTS value with CTS as bit 0, DSR as bit 1, RI as bit 2
    // and DCD as bit 3.
    int32_t cts, dsr, ri, dcd, inputs;
  };
  // The status word carries the lines in bits 4 to 7, so INPUTS is that nibble moved down: 0x90
  // has CTS (0x10) and DCD (0x80) and gives 9. Bits outside the nibble must not leak in, as 0xFF0F
  // giving 0 shows.
  const Row rows[] = {
      {"none", 0x00, 0, 0, 0, 0, 0},
      {"CTS and DCD", 0x90, 1, 0, 0, 1, 9},
      {"all four", 0xF0, 1, 1, 1, 1, 15},
      {"DSR and RI", 0x60, 0, 1, 1, 0, 6},
      {"low nibble and high bits ignored", 0xFF0F, 0, 0, 0, 0, 0},
      {"all bits", 0xFFFFFFFF, 1, 1, 1, 1, 15},
  };
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    W().ports["COM1"].modemStatus = row.word;
    // Cleared for each row, so that the count below covers just the five calls of this row.
    ClearLog();
    EXPECT_EQ(CTS(), row.cts);
    EXPECT_EQ(DSR(), row.dsr);
    EXPECT_EQ(RI(), row.ri);
    EXPECT_EQ(DCD(), row.dcd);
    EXPECT_EQ(INPUTS(), row.inputs);
    // One reading per call, so INPUTS is a single instant.
    EXPECT_EQ(Calls("GetCommModemStatus(h1)").size(), 5u);
  }
}

TEST_F(Core, UnreadableStatusReadsAsEveryLineOff) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  // All four lines are on, so the zeros below can come only from the failed call.
  W().ports["COM1"].modemStatus = 0xF0;
  W().failing.insert("GetCommModemStatus");
  EXPECT_EQ(CTS(), 0);
  EXPECT_EQ(DSR(), 0);
  EXPECT_EQ(RI(), 0);
  EXPECT_EQ(DCD(), 0);
  EXPECT_EQ(INPUTS(), 0);
}

// Every slot function on a slot that holds `handle` (0 or the failure value):
// it still calls the system with that handle and returns its failure result.
void ExpectFailureResults(const char *handle) {
  struct Row {
    const char *name;
    // Wraps each export in a callable without arguments, so that functions of different signatures
    // fit in one table.
    std::function<int32_t()> call;
    int32_t result;
    // The start of the first log entry, up to and including the handle; the arguments after it are
    // not compared.
    std::string call1;
  };
  const std::string h(handle);
  // READSTRING is judged by its first character, which is 0 for an empty text. SENDSTRING returns
  // nothing, so its lambda supplies the 0 and only the logged call says anything about it.
  const std::vector<Row> rows = {
      {"TIMEOUTS", [] { return TIMEOUTS(10); }, 0, "SetCommTimeouts(" + h},
      {"BUFFERSIZE", [] { return BUFFERSIZE(64); }, 0, "SetupComm(" + h},
      {"SENDBYTE", [] { return SENDBYTE(65); }, 0, "WriteFile(" + h},
      {"READBYTE", [] { return READBYTE(); }, -1, "ReadFile(" + h},
      {"CLEARBUFFER", [] { return CLEARBUFFER(); }, 0, "PurgeComm(" + h},
      {"INBUFFER", [] { return INBUFFER(); }, 0, "ClearCommError(" + h},
      {"OUTBUFFER", [] { return OUTBUFFER(); }, 0, "ClearCommError(" + h},
      {"DTR", [] { return DTR(1); }, 0, "EscapeCommFunction(" + h},
      {"RTS", [] { return RTS(1); }, 0, "EscapeCommFunction(" + h},
      {"TXD", [] { return TXD(1); }, 0, "EscapeCommFunction(" + h},
      {"CTS", [] { return CTS(); }, 0, "GetCommModemStatus(" + h},
      {"INPUTS", [] { return INPUTS(); }, 0, "GetCommModemStatus(" + h},
      {"READSTRING", [] { return static_cast<int32_t>(READSTRING()[0]); }, 0, "ReadFile(" + h},
      {"SENDSTRING", [] { SENDSTRING("x"); return 0; }, 0, "WriteFile(" + h},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    W().log.clear();
    EXPECT_EQ(row.call(), row.result);
    // Guards the access to the first entry below.
    ASSERT_FALSE(W().log.empty());
    EXPECT_EQ(W().log[0].rfind(row.call1, 0), 0u) << W().log[0];
    // One system call each (two purges for CLEARBUFFER); READSTRING stops
    // after its first read.
    EXPECT_EQ(W().log.size(), std::string(row.name) == "CLEARBUFFER" ? 2u : 1u);
  }
}

TEST_F(Core, EmptySlotFunctionsReturnTheirFailureResults) {
  // Nothing has been opened, so the slot still holds the 0 that the attach put there.
  ExpectFailureResults("h0");
  W().log.clear();
  CLOSECOM();
  EXPECT_THAT(W().log, ElementsAre("CloseHandle(h0)"));
}

TEST_F(Core, FailedSlotFunctionsReturnTheirFailureResults) {
  ASSERT_EQ(OPENCOM("COM9:19200,N,8,1"), 0);
  ExpectFailureResults("hX");
  W().log.clear();
  CLOSECOM();
  EXPECT_THAT(W().log, ElementsAre("CloseHandle(hX)"));
  W().log.clear();
  DTR(1);
  // Closing replaces the failure value with 0, so later calls carry h0 and no longer hX.
  EXPECT_THAT(W().log, ElementsAre("EscapeCommFunction(h0, 5)"));
}

TEST_F(Core, SendByteWritesTheLowEightBits) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ClearLog();
  EXPECT_EQ(SENDBYTE(0x141), 1);
  EXPECT_EQ(SENDBYTE(-1), 1);
  SENDSTRING("AB");
  SENDSTRING("");
  SENDSTRING(nullptr);
  // The empty and the null text are not skipped: each still makes one WriteFile call with length
  // 0.
  EXPECT_THAT(W().log, ElementsAre("WriteFile(h1, 1: 41)", "WriteFile(h1, 1: FF)", "WriteFile(h1, 2: 41 42)",
                                   "WriteFile(h1, 0: )", "WriteFile(h1, 0: )"));
  // The literal is split because 'A' and 'B' are hex digits and would otherwise be read as part of
  // the \xFF escape.
  EXPECT_EQ(W().ports["COM1"].written, std::string("A\xFF" "AB"));
}

TEST_F(Core, ReadStringReadsOneByteAtATimeUpToCarriageReturn) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  W().ports["COM1"].incoming = {'A', 'B', 13, 'C'};
  ClearLog();
  EXPECT_STREQ(READSTRING(), "AB");
  // Three reads take 'A', 'B' and the carriage return. Since no read asks for more than one byte,
  // the 'C' stays queued for the next call.
  EXPECT_THAT(W().log, ElementsAre("ReadFile(h1, 1)", "ReadFile(h1, 1)", "ReadFile(h1, 1)"));
}

TEST_F(Core, ReadStringOfAFailingReadIsEmptyAfterOneRead) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  // A byte is waiting, so the empty result below comes from the failing read and not from an empty
  // queue.
  W().ports["COM1"].incoming = {'A'};
  W().failing.insert("ReadFile");
  ClearLog();
  EXPECT_STREQ(READSTRING(), "");
  EXPECT_EQ(READBYTE(), -1);
  // One read for READSTRING and one for READBYTE: neither tries again after a failure.
  EXPECT_EQ(Calls("ReadFile").size(), 2u);
}

TEST_F(Core, ClockBeforeTimeinitIsTheRawCounterTimesThePreset) {
  W().counter = 1000000;
  W().counterStep = 0;
  // Until TIMEINIT runs, the origin is 0 and a tick counts as 0.000838 ms, so 1000000 ticks read
  // as 838 ms. The step of 0 keeps the counter still between readings.
  EXPECT_DOUBLE_EQ(TIMEREAD(), 1000000.0 * 0.000838);
  // The product is rounded to a double before it is returned (on x87 a wider
  // intermediate would otherwise reach a caller that compares it at once).
  W().counter = 1000003;
  const bool rounded = TIMEREAD() == 838.002514;
  EXPECT_TRUE(rounded);
  W().counterStep = 100;  // 0.0838 ms per reading
  W().log.clear();
  DELAY(1.0);
  // 12 readings after the first make 1.0056 ms; 11 would be early.
  EXPECT_EQ(Calls("QueryPerformanceCounter").size(), 13u);
}

TEST_F(Core, TimeinitSetsTheScaleAndRestartsTheClock) {
  // A large starting value, so a reading near 0 proves that TIMEINIT took its own counter reading
  // as the origin.
  W().counter = 123456789;
  W().frequency = 1000;  // 1 ms per tick
  W().counterStep = 3;
  W().log.clear();
  EXPECT_EQ(TIMEINIT(), 1);
  EXPECT_THAT(W().log, ElementsAre("QueryPerformanceFrequency()", "QueryPerformanceCounter()"));
  // Every reading moves the counter by 3 ticks, and at 1000 ticks per second that is 3 ms since
  // the origin.
  EXPECT_DOUBLE_EQ(TIMEREAD(), 3.0);
  EXPECT_DOUBLE_EQ(TIMEREAD(), 6.0);

  // A second TIMEINIT reads the frequency anew and starts again near 0.
  W().frequency = 4000;
  EXPECT_EQ(TIMEINIT(), 1);
  // At 4000 ticks per second a tick is 0.25 ms, so the 3 ticks since the new origin give 0.75.
  EXPECT_DOUBLE_EQ(TIMEREAD(), 0.75);
}

TEST_F(Core, TimeinitWithoutAUsableFrequencyKeepsTheScale) {
  struct Row {
    const char *name;
    std::int64_t frequency;
  };
  const Row rows[] = {{"zero", 0}, {"negative", -1000}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fakeos::Reset();
    lineio::OnProcessAttach();
    W().frequency = row.frequency;
    W().counterStep = 1000;
    // Still reports success, because the result depends on the counter reading and not on the
    // frequency. Dividing by a frequency of 0 would leave the clock without a usable scale.
    EXPECT_EQ(TIMEINIT(), 1);
    // The preset scale remains in force, but the origin is new: one step of 1000 ticks gives 0.838
    // ms.
    EXPECT_DOUBLE_EQ(TIMEREAD(), 1000 * 0.000838);
    W().frequency = 2000;
    ASSERT_EQ(TIMEINIT(), 1);
    W().frequency = row.frequency;
    ASSERT_EQ(TIMEINIT(), 1);
    // The scale kept is the last good one, not the preset: 2000 ticks per second make 0.5 ms per
    // tick, so 1000 ticks give 500 ms.
    EXPECT_DOUBLE_EQ(TIMEREAD(), 0.5 * 1000);
  }
}

TEST_F(Core, TimeinitReportsTheCounterReading) {
  W().failing.insert("QueryPerformanceCounter");
  EXPECT_EQ(TIMEINIT(), 0);
  // Assigning the whole set also lets the counter work again, so only the frequency call fails
  // now.
  W().failing = {"QueryPerformanceFrequency"};
  EXPECT_EQ(TIMEINIT(), 1);
}

TEST_F(Core, ClockDifferenceWrapsAsSigned64Bit) {
  W().frequency = 1000;
  W().counter = std::numeric_limits<std::int64_t>::max() - 5;
  W().counterStep = 1;
  ASSERT_EQ(TIMEINIT(), 1);  // origin INT64_MAX - 4
  W().counterStep = 10;      // the next reading wraps past INT64_MAX
  // The counter goes from INT64_MAX - 4 to INT64_MIN + 5. Taken modulo 2^64 the difference is
  // still 10 ticks, where a difference formed in floating point would be hugely negative.
  EXPECT_DOUBLE_EQ(TIMEREAD(), 10.0);
}

TEST_F(Core, DelayReadsTheClockUntilTheDurationHasPassed) {
  struct Row {
    const char *name;
    double ms;
    std::size_t readings;
  };
  // One reading fixes the start and at least one more ends the wait, hence 2 as the minimum. At 1
  // ms per reading, 100 ms need 1 + 100 readings and 2.5 ms need 1 + 3. For the NaN row the loop
  // has to go on only while the elapsed time is below the duration, since that comparison is false
  // for NaN; waiting until it is at or above would never end.
  const Row rows[] = {
      {"zero", 0.0, 2},
      {"negative", -50.0, 2},
      {"not a number", std::nan(""), 2},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 2},
      {"100 ms at 1 ms per reading", 100.0, 101},
      {"fraction rounds up to a whole reading", 2.5, 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fakeos::Reset();
    lineio::OnProcessAttach();
    W().frequency = 1000;
    ASSERT_EQ(TIMEINIT(), 1);
    W().log.clear();
    const std::int64_t before = W().counter;
    DELAY(row.ms);
    EXPECT_EQ(Calls("QueryPerformanceCounter").size(), row.readings);
    if (row.ms > 0) {
      // The extra 1 takes off the step of the starting reading, so only time that passed after it
      // counts: for 2.5 ms the counter moves 4 ticks, of which 3 count.
      EXPECT_GE(static_cast<double>(W().counter - before - 1), row.ms);
    }
  }
}

TEST_F(Core, PriorityClassesArePassedOn) {
  EXPECT_EQ(REALTIME(), 1);
  EXPECT_EQ(NORMALTIME(), 1);
  W().failing.insert("SetPriorityClass");
  EXPECT_EQ(REALTIME(), 0);
  // 0x100 is the realtime class and 0x20 the normal one. The refused call is logged as well, so
  // failing it does not hide that it was made.
  EXPECT_THAT(W().log, ElementsAre("SetPriorityClass(0x100)", "SetPriorityClass(0x20)", "SetPriorityClass(0x100)"));
}

TEST_F(Core, SlotTwoHasItsOwnHandleAndTimeouts) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_EQ(TIMEOUTS(300), 1);
  ClearLog();
  ASSERT_EQ(OPENCOM2("COM2:19200,N,8,1"), 1);
  EXPECT_THAT(Calls("SetCommTimeouts"), ElementsAre("SetCommTimeouts(h2, 1 1 10 10 10)"));
  // The new slot starts with the default of 10, and the 300 set for slot 1 survives the second
  // open.
  EXPECT_EQ(W().ports["COM1"].timeouts.ReadTotalTimeoutConstant, 300u);
  ClearLog();
  CLOSECOM2();
  EXPECT_EQ(SENDBYTE(1), 1);
  // After slot 2 is closed, slot 1 still writes through its own handle.
  EXPECT_THAT(W().log, ElementsAre("CloseHandle(h2)", "WriteFile(h1, 1: 01)"));
}

TEST_F(Core, DetachClosesBothSlots) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  ASSERT_EQ(OPENCOM2("COM2:19200,N,8,1"), 1);
  ClearLog();
  lineio::OnProcessDetach();
  EXPECT_THAT(W().log, ElementsAre("CloseHandle(h1)", "CloseHandle(h2)"));
  EXPECT_FALSE(W().ports["COM1"].held);
  EXPECT_FALSE(W().ports["COM2"].held);
  ClearLog();
  DTR(1);
  DTR2(1);
  // The detach also sets both slots to 0, so a late call no longer carries a handle that was
  // closed.
  EXPECT_THAT(W().log, ElementsAre("EscapeCommFunction(h0, 5)", "EscapeCommFunction(h0, 5)"));
  // After a new load both ports can be claimed again.
  lineio::OnProcessAttach();
  // The ports are swapped between the slots, so neither slot may still hold its earlier port.
  EXPECT_EQ(OPENCOM("COM2:19200,N,8,1"), 1);
  EXPECT_EQ(OPENCOM2("COM1:19200,N,8,1"), 1);
}

TEST_F(Core, DetachAfterFailedOpensTriesToCloseTheFailureValues) {
  // The fake has no COM7 or COM8 unless a case adds them, so both slots end up with the failure
  // value.
  ASSERT_EQ(OPENCOM("COM7"), 0);
  ASSERT_EQ(OPENCOM2("COM8"), 0);
  ClearLog();
  lineio::OnProcessDetach();
  // The detach closes any value other than 0, the failure value included.
  EXPECT_THAT(W().log, ElementsAre("CloseHandle(hX)", "CloseHandle(hX)"));
}

TEST_F(Core, DetachClosesOnlyTheSlotsThatHoldAHandle) {
  lineio::OnProcessDetach();
  EXPECT_THAT(W().log, IsEmpty());
  lineio::OnProcessAttach();
  ASSERT_EQ(OPENCOM2("COM2:19200,N,8,1"), 1);
  ClearLog();
  lineio::OnProcessDetach();
  // Slot 2 was the first to open a port and so holds h1; the single entry shows that the empty
  // slot 1 was passed over.
  EXPECT_THAT(W().log, ElementsAre("CloseHandle(h1)"));
}

TEST_F(Core, AttachEmptiesTheSlotsAndPresetsTheClock) {
  ASSERT_EQ(OPENCOM("COM1:19200,N,8,1"), 1);
  W().frequency = 1000;
  ASSERT_EQ(TIMEINIT(), 1);
  lineio::OnProcessAttach();
  W().counter = 2000;
  W().counterStep = 0;
  // The origin is back at 0 and the scale at its preset, so 2000 ticks read as 1.676 ms; with the
  // scale set by TIMEINIT a tick would count as a full millisecond.
  EXPECT_DOUBLE_EQ(TIMEREAD(), 2000 * 0.000838);
  ClearLog();
  SENDBYTE(1);
  // The write carries h0, which shows that the attach emptied the slot that had held COM1.
  EXPECT_THAT(W().log, ElementsAre("WriteFile(h0, 1: 01)"));
}

}  // namespace
