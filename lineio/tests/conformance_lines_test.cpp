// SPDX-License-Identifier: MIT
// The modem lines and the data lines as a caller sees them across a wired
// line: a backend says where each port's lines lead (Backend::WiredTo), and
// every case checks what the port at the other end of that wire reads. Run
// on the fake layer behind a loop plug and over a null-modem cable
// (backend_loop.cpp), on Linux and under Wine; backends without modem lines
// skip these cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conformance.h"
#include "lineio.h"

namespace {

// The exports of one slot that these cases use.
struct SlotCalls {
  const char *mode;
  int32_t(LINEIO_CALL *open)(const char *);
  void(LINEIO_CALL *close)();
  int32_t(LINEIO_CALL *timeouts)(int32_t);
  void(LINEIO_CALL *sendString)(const char *);
  const char *(LINEIO_CALL *readString)();
  int32_t(LINEIO_CALL *dtr)(int32_t);
  int32_t(LINEIO_CALL *rts)(int32_t);
  int32_t(LINEIO_CALL *cts)();
  int32_t(LINEIO_CALL *dsr)();
  int32_t(LINEIO_CALL *ri)();
  int32_t(LINEIO_CALL *dcd)();
  int32_t(LINEIO_CALL *inputs)();
};

// Slot 1 holds COM1, slot 2 COM2.
const SlotCalls &Slot(int port) {
  static const SlotCalls one{"COM1:19200,N,8,1", OPENCOM, CLOSECOM, TIMEOUTS, SENDSTRING, READSTRING,
                             DTR, RTS, CTS, DSR, RI, DCD, INPUTS};
  static const SlotCalls two{"COM2:19200,N,8,1", OPENCOM2, CLOSECOM2, TIMEOUTS2, SENDSTRING2, READSTRING2,
                             DTR2, RTS2, CTS2, DSR2, RI2, DCD2, INPUTS2};
  return port == 1 ? one : two;
}

// What the far end of a wire reads: CTS, DSR, RI and DCD, and INPUTS.
struct Seen {
  int cts, dsr, ri, dcd, inputs;
  bool operator==(const Seen &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Seen &seen) {
  return out << "CTS " << seen.cts << " DSR " << seen.dsr << " RI " << seen.ri << " DCD " << seen.dcd
             << " INPUTS " << seen.inputs;
}

Seen Read(const SlotCalls &slot) { return {slot.cts(), slot.dsr(), slot.ri(), slot.dcd(), slot.inputs()}; }

// The far end's reading for the two outputs of the near end.
Seen Expected(bool dtr, bool rts) {
  const int d = dtr ? 1 : 0;
  const int r = rts ? 1 : 0;
  return {r, d, 0, d, r | d << 1 | d << 3};
}

class WiredLines : public ::testing::Test {
 protected:
  void SetUp() override {
    TheBackend().SetUp();
    if (TheBackend().WiredTo(1) == 0) {
      GTEST_SKIP() << "this backend's ports have no wired modem lines";
    }
    ASSERT_EQ(OPENCOM(Slot(1).mode), 1);
    ASSERT_EQ(OPENCOM2(Slot(2).mode), 1);
  }
  void TearDown() override {
    CLOSECOM();
    CLOSECOM2();
    TheBackend().TearDown();
  }
  static const SlotCalls &Far(int port) { return Slot(TheBackend().WiredTo(port)); }
};

TEST_F(WiredLines, BothOutputsAreOffRightAfterTheOpen) {
  for (int port : {1, 2}) {
    SCOPED_TRACE("port " + std::to_string(port));
    EXPECT_EQ(Read(Far(port)), Expected(false, false));
  }
}

TEST_F(WiredLines, EachSwitchShowsOnTheInputsAtTheOtherEndOfItsWire) {
  struct Row {
    const char *name;
    int32_t dtr;
    int32_t rts;
    bool dtrOn;
    bool rtsOn;
  };
  // Any state but 0 switches a line on.
  const Row rows[] = {
      {"DTR on", 1, 0, true, false},        {"RTS on", 0, 1, false, true},
      {"both on", 1, 1, true, true},        {"both off again", 0, 0, false, false},
      {"-1 is on", -1, -1, true, true},     {"256 is on", 256, 0, true, false},
      {"65536 is on", 0, 65536, false, true}, {"off", 0, 0, false, false},
  };
  for (int port : {1, 2}) {
    for (const Row &row : rows) {
      SCOPED_TRACE("port " + std::to_string(port) + ": " + row.name);
      EXPECT_NE(Slot(port).dtr(row.dtr), 0);
      EXPECT_NE(Slot(port).rts(row.rts), 0);
      EXPECT_EQ(Read(Far(port)), Expected(row.dtrOn, row.rtsOn));
    }
  }
}

TEST_F(WiredLines, OnePortsSwitchesLeaveTheOtherWireAlone) {
  ASSERT_NE(DTR(1), 0);
  ASSERT_NE(RTS(1), 0);
  EXPECT_EQ(Read(Far(1)), Expected(true, true));
  EXPECT_EQ(Read(Far(2)), Expected(false, false));
  ASSERT_NE(DTR2(1), 0);
  EXPECT_EQ(Read(Far(2)), Expected(true, false));
  EXPECT_EQ(Read(Far(1)), Expected(true, true));
}

TEST_F(WiredLines, BytesSentArriveAtTheOtherEndOfTheWire) {
  for (int port : {1, 2}) {
    SCOPED_TRACE("port " + std::to_string(port));
    ASSERT_NE(Far(port).timeouts(200), 0);
    Slot(port).sendString("ping\r");
    EXPECT_STREQ(Far(port).readString(), "ping");
  }
}

TEST_F(WiredLines, ClosingAPortDropsWhatItsLinesShowedAtTheFarEnd) {
  if (TheBackend().WiredTo(1) == 1) {
    GTEST_SKIP() << "behind a loop plug the far end is the closed port itself";
  }
  ASSERT_NE(DTR(1), 0);
  ASSERT_NE(RTS(1), 0);
  ASSERT_EQ(Read(Far(1)), Expected(true, true));
  CLOSECOM();
  EXPECT_EQ(Read(Far(1)), Expected(false, false));
  // Opened again, the port starts with both outputs off.
  ASSERT_EQ(OPENCOM(Slot(1).mode), 1);
  EXPECT_EQ(Read(Far(1)), Expected(false, false));
}

}  // namespace
