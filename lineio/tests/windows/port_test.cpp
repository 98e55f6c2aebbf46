// SPDX-License-Identifier: MIT
// lineio.dll on COM ports, in what only Windows shows: handles, the
// performance counter, the DLL's load and unload, names of files and devices,
// and the second slot's side of what the behavioural suite (conformance_test,
// run here too) checks for slot 1. COM1 and COM2 are each one end of a
// pseudo-terminal pair whose far end the tests hold (PeerEnd).
//
// The modem lines are probed on the system itself: Wine refuses the line
// calls on a pseudo-terminal. The line cases of the behavioural suite run on
// the fake layer wired as a loop plug and as a null-modem cable instead
// (lineio_loop_tests, lineio_null_modem_tests).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "library_fixture.h"

namespace lineio_test {
namespace {

// The handles that are open in this process (handle values are multiples of 4).
std::vector<HANDLE> OpenHandles() {
  std::vector<HANDLE> handles;
  for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
    DWORD flags = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    if (GetHandleInformation(handle, &flags) != 0) handles.push_back(handle);
  }
  return handles;
}

std::vector<HANDLE> Added(const std::vector<HANDLE> &before, const std::vector<HANDLE> &after) {
  std::vector<HANDLE> added;
  for (HANDLE h : after) {
    bool known = false;
    for (HANDLE b : before) known = known || b == h;
    if (!known) added.push_back(h);
  }
  return added;
}

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

// Opens and closes a port and fails an open once, so that the handles the
// system makes for itself at a process's first port open (Wine does) are
// there before a test takes its snapshot of the open handles.
void SettleHandles(const Api &lib) {
  lib.OPENCOM(kModeA);
  lib.CLOSECOM();
  lib.OPENCOM("COMX");
  lib.OPENCOM("COM4:19200,N,8,1");
  lib.CLOSECOM();
}

struct LineSupport {
  bool status = false;  // GetCommModemStatus
  bool control = false; // EscapeCommFunction SETDTR / CLRDTR
  bool brk = false;     // EscapeCommFunction SETBREAK / CLRBREAK
};

LineSupport ProbeLineSupport() {
  LineSupport support;
  const HANDLE port = CreateFileA(kDeviceA, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return support;
  DWORD status = 0;
  support.status = GetCommModemStatus(port, &status) != 0;
  support.control = EscapeCommFunction(port, SETDTR) != 0 && EscapeCommFunction(port, CLRDTR) != 0;
  support.brk = EscapeCommFunction(port, SETBREAK) != 0 && EscapeCommFunction(port, CLRBREAK) != 0;
  CloseHandle(port);
  return support;
}

// ---- Opening ----------------------------------------------------------------

class OpenTest : public LibraryTest {};

// The forms of the port text that the behavioural suite leaves out.
TEST_F(OpenTest, ModeTextsThatOpenAPort) {
  struct Row {
    const char *name;
    const char *mode;
  };
  const Row rows[] = {
      {"lower case", "com1:9600,e,7,2"},
      {"device name and colon alone", "COM1:"},
  };
  PeerEnd peer(1);
  ASSERT_TRUE(peer.IsOpen());
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(lib.OPENCOM(row.mode), 1) << row.mode;
    EXPECT_NE(lib.SENDBYTE('o'), 0);
    EXPECT_EQ(peer.Receive(1), "o");
    lib.CLOSECOM();
  }
}

TEST_F(OpenTest, NamesOfFilesAndOtherDevicesOpenNothing) {
  // Four characters that are no COM port name a file in the current folder
  // or another device; a text sent there must not land in either.
  char temp[MAX_PATH] = {};
  char previous[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
  ASSERT_NE(GetCurrentDirectoryA(sizeof previous, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(temp));
  const HANDLE file = CreateFileA("COMA", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  struct Row {
    const char *name;
    const char *mode;
  };
  const Row rows[] = {
      {"a file in the current folder", "COMA:19200,N,8,1"},
      {"the null device", "NUL"},
      {"the null device, lower case", "nul:9600,N,8,1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(lib.OPENCOM(row.mode), 0);
    EXPECT_EQ(lib.SENDBYTE('x'), 0);
    lib.SENDSTRING("written");
    lib.CLOSECOM();
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool found = GetFileAttributesExA("COMA", GetFileExInfoStandard, &data) != 0;
  DeleteFileA("COMA");
  SetCurrentDirectoryA(previous);
  ASSERT_TRUE(found);
  EXPECT_EQ(data.nFileSizeLow, 0u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
}

TEST_F(OpenTest, SecondOpenOfASlotClosesTheFirstHandle) {
  PeerEnd peer(1);
  ASSERT_TRUE(peer.IsOpen());
  ASSERT_EQ(lib.OPENCOM(kModeA), 1);
  // With share mode 0 a second handle of the port opens only once the first
  // one is closed (Wine opens it all the same).
  ASSERT_EQ(lib.OPENCOM(kModeA), 1);
  EXPECT_NE(lib.SENDBYTE('Q'), 0);
  EXPECT_EQ(peer.Receive(1), "Q");
  lib.CLOSECOM();
  lib.CLOSECOM();  // on an empty slot: nothing happens
  EXPECT_EQ(lib.SENDBYTE('Q'), 0);
}

// ---- Empty and failed slots -------------------------------------------------

struct SlotFunctions {
  decltype(&::TIMEOUTS) timeouts;
  decltype(&::BUFFERSIZE) bufferSize;
  decltype(&::SENDBYTE) sendByte;
  decltype(&::READBYTE) readByte;
  decltype(&::SENDSTRING) sendString;
  decltype(&::READSTRING) readString;
  decltype(&::CLEARBUFFER) clearBuffer;
  decltype(&::INBUFFER) inBuffer;
  decltype(&::OUTBUFFER) outBuffer;
  decltype(&::DTR) dtr;
  decltype(&::RTS) rts;
  decltype(&::TXD) txd;
  decltype(&::CTS) cts;
  decltype(&::DSR) dsr;
  decltype(&::RI) ri;
  decltype(&::DCD) dcd;
  decltype(&::INPUTS) inputs;
};

void ExpectEveryFunctionFails(const SlotFunctions &f) {
  EXPECT_EQ(f.timeouts(10), 0);
  EXPECT_EQ(f.bufferSize(4096), 0);
  EXPECT_EQ(f.sendByte('a'), 0);
  EXPECT_EQ(f.readByte(), -1);
  f.sendString("abc");
  const char *text = f.readString();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(f.clearBuffer(), 0);
  EXPECT_EQ(f.inBuffer(), 0);
  EXPECT_EQ(f.outBuffer(), 0);
  EXPECT_EQ(f.dtr(1), 0);
  EXPECT_EQ(f.rts(1), 0);
  EXPECT_EQ(f.txd(1), 0);
  EXPECT_EQ(f.cts(), 0);
  EXPECT_EQ(f.dsr(), 0);
  EXPECT_EQ(f.ri(), 0);
  EXPECT_EQ(f.dcd(), 0);
  EXPECT_EQ(f.inputs(), 0);
}

class SlotStateTest : public LibraryTest {
 protected:
  SlotFunctions Slot1() const {
    return {lib.TIMEOUTS, lib.BUFFERSIZE, lib.SENDBYTE, lib.READBYTE, lib.SENDSTRING,
            lib.READSTRING, lib.CLEARBUFFER, lib.INBUFFER, lib.OUTBUFFER, lib.DTR,
            lib.RTS, lib.TXD, lib.CTS, lib.DSR, lib.RI, lib.DCD, lib.INPUTS};
  }
  SlotFunctions Slot2() const {
    return {lib.TIMEOUTS2, lib.BUFFERSIZE2, lib.SENDBYTE2, lib.READBYTE2, lib.SENDSTRING2,
            lib.READSTRING2, lib.CLEARBUFFER2, lib.INBUFFER2, lib.OUTBUFFER2, lib.DTR2,
            lib.RTS2, lib.TXD2, lib.CTS2, lib.DSR2, lib.RI2, lib.DCD2, lib.INPUTS2};
  }
};

TEST_F(SlotStateTest, EverySlotFunctionFailsOnAnEmptySlot) {
  {
    SCOPED_TRACE("slot 1 after load");
    ExpectEveryFunctionFails(Slot1());
  }
  {
    SCOPED_TRACE("slot 2 after load");
    ExpectEveryFunctionFails(Slot2());
  }
  ASSERT_EQ(lib.OPENCOM(kModeA), 1);
  lib.CLOSECOM();
  {
    SCOPED_TRACE("slot 1 after CLOSECOM");
    ExpectEveryFunctionFails(Slot1());
  }
}

TEST_F(SlotStateTest, EverySlotFunctionFailsAfterAFailedOpen) {
  ASSERT_EQ(lib.OPENCOM("COMX:19200,N,8,1"), 0);
  ASSERT_EQ(lib.OPENCOM2("COMX:19200,N,8,1"), 0);
  {
    SCOPED_TRACE("slot 1");
    ExpectEveryFunctionFails(Slot1());
  }
  {
    SCOPED_TRACE("slot 2");
    ExpectEveryFunctionFails(Slot2());
  }
  // The next open closes the failure value and works.
  PeerEnd peer(2);
  ASSERT_TRUE(peer.IsOpen());
  OpenPair();
  EXPECT_NE(lib.SENDBYTE2('z'), 0);
  EXPECT_EQ(peer.Receive(1), "z");
}

// ---- Bytes and texts ------------------------------------------------------------

class TransferTest : public LibraryTest {};

TEST_F(TransferTest, EveryByteValueCrossesBothWaysOnBothSlots) {
  PeerEnd peers[] = {PeerEnd(1), PeerEnd(2)};
  ASSERT_TRUE(peers[0].IsOpen() && peers[1].IsOpen());
  OpenPair();
  ASSERT_NE(lib.TIMEOUTS(500), 0);
  ASSERT_NE(lib.TIMEOUTS2(500), 0);
  std::string all;
  for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
  for (int value = 0; value < 256; ++value) {
    ASSERT_NE(lib.SENDBYTE(value), 0) << value;
    ASSERT_NE(lib.SENDBYTE2(value), 0) << value;
  }
  EXPECT_EQ(peers[0].Receive(256), all);
  EXPECT_EQ(peers[1].Receive(256), all);
  peers[0].Send(all);
  peers[1].Send(all);
  for (int value = 0; value < 256; ++value) {
    ASSERT_EQ(lib.READBYTE(), value);
    ASSERT_EQ(lib.READBYTE2(), value);
  }
}

TEST_F(TransferTest, ALongTextArrivesWhole) {
  PeerEnd peer(2);
  ASSERT_TRUE(peer.IsOpen());
  OpenPair();
  std::string text;
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('a' + i % 26);
  lib.TIMEOUTS2(200);
  lib.SENDSTRING2((text + "\r").c_str());
  EXPECT_EQ(peer.Receive(text.size() + 1), text + "\r");
  peer.Send(text + "\r");
  EXPECT_EQ(lib.READSTRING2(), text);
}

TEST_F(TransferTest, TimeoutsBelongToTheirSlot) {
  ASSERT_EQ(lib.OPENCOM(kModeA), 1);
  ASSERT_NE(lib.TIMEOUTS(1000), 0);
  // Opening slot 2 sets slot 2's timeouts (t = 10) and not slot 1's.
  ASSERT_EQ(lib.OPENCOM2(kModeB), 1);
  double start = NowMs();
  EXPECT_EQ(lib.READBYTE(), -1);
  EXPECT_GE(NowMs() - start, 1000);
  start = NowMs();
  EXPECT_EQ(lib.READBYTE2(), -1);
  EXPECT_LT(NowMs() - start, 800);
}

TEST_F(TransferTest, ClosingOneSlotLeavesTheOtherWorking) {
  PeerEnd peers[] = {PeerEnd(1), PeerEnd(2)};
  ASSERT_TRUE(peers[0].IsOpen() && peers[1].IsOpen());
  OpenPair();
  lib.CLOSECOM();
  EXPECT_EQ(lib.SENDBYTE('a'), 0);
  EXPECT_NE(lib.SENDBYTE2('b'), 0);
  EXPECT_EQ(peers[1].Receive(1), "b");
  EXPECT_NE(lib.TIMEOUTS2(500), 0);
  peers[1].Send("c");
  EXPECT_EQ(lib.READBYTE2(), 'c');
  lib.CLOSECOM2();
  ASSERT_EQ(lib.OPENCOM(kModeA), 1);
  EXPECT_EQ(lib.SENDBYTE2('d'), 0);
  EXPECT_NE(lib.SENDBYTE('e'), 0);
  EXPECT_EQ(peers[0].Receive(1), "e");
  EXPECT_EQ(peers[1].Receive(0), "");
}

// ---- Modem lines ----------------------------------------------------------------

class ModemLineTest : public LibraryTest {};

TEST_F(ModemLineTest, LinesFollowTheSystemsAnswer) {
  const LineSupport support = ProbeLineSupport();
  OpenPair();
  // The switches pass on the system's success value for their function code.
  for (std::int32_t state : {1, 0, -1, 256, 65536, 0}) {
    SCOPED_TRACE(state);
    EXPECT_EQ(lib.DTR(state) != 0, support.control);
    EXPECT_EQ(lib.RTS(state) != 0, support.control);
    EXPECT_EQ(lib.TXD(state) != 0, support.brk);
    EXPECT_EQ(lib.DTR2(state) != 0, support.control);
  }
  if (!support.status) {
    // No status word: every line reads off.
    EXPECT_EQ(lib.CTS(), 0);
    EXPECT_EQ(lib.DSR(), 0);
    EXPECT_EQ(lib.RI(), 0);
    EXPECT_EQ(lib.DCD(), 0);
    EXPECT_EQ(lib.INPUTS(), 0);
    EXPECT_EQ(lib.INPUTS2(), 0);
  }
}

// ---- Clock and priority ----------------------------------------------------------

class ClockTest : public LibraryTest {};

TEST_F(ClockTest, BeforeTimeInitTheClockIsTheRawCounterTimesThePreset) {
  LARGE_INTEGER before;
  LARGE_INTEGER after;
  QueryPerformanceCounter(&before);
  const double ms = lib.TIMEREAD();
  QueryPerformanceCounter(&after);
  EXPECT_GE(ms, static_cast<double>(before.QuadPart) * 0.000838 * (1 - 1e-12));
  EXPECT_LE(ms, static_cast<double>(after.QuadPart) * 0.000838 * (1 + 1e-12));
  lib.DELAY(1);  // still returns in that scale
}

TEST_F(ClockTest, TimeInitRestartsTheClockInMilliseconds) {
  ASSERT_NE(lib.TIMEINIT(), 0);
  const double first = lib.TIMEREAD();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 50.0);
  Sleep(60);
  const double later = lib.TIMEREAD();
  EXPECT_GE(later, 55.0);
  EXPECT_LT(later, 2000.0);
  ASSERT_NE(lib.TIMEINIT(), 0);
  EXPECT_LT(lib.TIMEREAD(), later);
  EXPECT_LT(lib.TIMEREAD(), 50.0);
}

TEST_F(ClockTest, DelayNeverReturnsEarly) {
  ASSERT_NE(lib.TIMEINIT(), 0);
  for (double ms : {0.0, 0.5, 1.0, 5.0, 20.0, 100.0}) {
    for (int round = 0; round < 3; ++round) {
      const double clockStart = lib.TIMEREAD();
      const double start = NowMs();
      lib.DELAY(ms);
      const double elapsed = NowMs() - start;
      EXPECT_GE(elapsed, ms) << "DELAY(" << ms << ")";
      EXPECT_GE(lib.TIMEREAD() - clockStart, ms) << "DELAY(" << ms << ")";
      EXPECT_LT(elapsed, ms + 1000) << "DELAY(" << ms << ")";
    }
  }
}

TEST_F(ClockTest, DelayWithNothingToWaitForReturnsAtOnce) {
  ASSERT_NE(lib.TIMEINIT(), 0);
  for (double ms : {0.0, -5.0, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    const double start = NowMs();
    lib.DELAY(ms);
    EXPECT_LT(NowMs() - start, 100.0) << ms;
  }
}

TEST_F(ClockTest, PrioritySwitchesSucceed) {
  EXPECT_NE(lib.REALTIME(), 0);
  EXPECT_NE(lib.NORMALTIME(), 0);
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

// ---- Load and unload ----------------------------------------------------------

DWORD WINAPI DoNothing(LPVOID) { return 0; }

class LifecycleTest : public LibraryTest {};

TEST_F(LifecycleTest, UnloadClosesBothSlots) {
  SettleHandles(lib);
  const std::vector<HANDLE> atLoad = OpenHandles();
  ASSERT_EQ(lib.OPENCOM(kModeA), 1);
  const std::vector<HANDLE> slot1 = Added(atLoad, OpenHandles());
  ASSERT_EQ(slot1.size(), 1u);
  ASSERT_EQ(lib.OPENCOM2(kModeB), 1);
  std::vector<HANDLE> withSlot1 = atLoad;
  withSlot1.push_back(slot1[0]);
  const std::vector<HANDLE> slot2 = Added(withSlot1, OpenHandles());
  ASSERT_EQ(slot2.size(), 1u);

  ASSERT_NO_FATAL_FAILURE(Reload());
  EXPECT_FALSE(IsOpen(slot1[0])) << "the unload left slot 1's port open";
  EXPECT_FALSE(IsOpen(slot2[0])) << "the unload left slot 2's port open";
  // The new load starts with empty slots and can claim both ports again.
  EXPECT_EQ(lib.SENDBYTE2('x'), 0);
  EXPECT_EQ(lib.OPENCOM(kModeA), 1);
  EXPECT_EQ(lib.OPENCOM2(kModeB), 1);
}

TEST_F(LifecycleTest, UnloadAfterAFailedOpenCompletes) {
  SettleHandles(lib);
  ASSERT_NO_FATAL_FAILURE(Reload());
  const std::vector<HANDLE> atLoad = OpenHandles();
  ASSERT_EQ(lib.OPENCOM("COMX"), 0);
  ASSERT_NO_FATAL_FAILURE(Reload());
  EXPECT_TRUE(Added(atLoad, OpenHandles()).empty());
  EXPECT_EQ(lib.OPENCOM(kModeA), 1);
}

TEST_F(LifecycleTest, ThreadsStartedAndEndedLeaveTheSlotsAlone) {
  PeerEnd peer(1);
  ASSERT_TRUE(peer.IsOpen());
  OpenPair();
  for (int i = 0; i < 4; ++i) {
    const HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  EXPECT_NE(lib.SENDBYTE('t'), 0);
  EXPECT_EQ(peer.Receive(1), "t");
  ASSERT_NE(lib.TIMEOUTS(500), 0);
  peer.Send("ok\r");
  EXPECT_STREQ(lib.READSTRING(), "ok");
}

}  // namespace
}  // namespace lineio_test
