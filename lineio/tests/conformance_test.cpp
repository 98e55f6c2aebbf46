// SPDX-License-Identifier: MIT
// The behaviour of the exports as a caller sees it, run against every backend
// (the fake layer; pseudo-terminals through the real library on Linux).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "conformance.h"
#include "lineio.h"

namespace {

// Runs the exported serial functions as a caller would and judges them by their results and by
// what the far side of each port receives, so the same cases fit any backend behind TheBackend().
// A case opens a port, then either sends through an export and checks PeerReceive, or feeds bytes
// with PeerSend and reads them through an export. The slots live behind the exports and not in the
// fixture, so they outlast a case unless they are closed. TearDown therefore closes both before it
// takes the backend down.
constexpr const char *kMode1 = "COM1:19200,N,8,1";
constexpr const char *kMode2 = "COM2:19200,N,8,1";

class Conformance : public ::testing::Test {
 protected:
  void SetUp() override { TheBackend().SetUp(); }
  // Runs after a failed ASSERT too, so a case that stops halfway still gives its ports back.
  // Closing a slot that was not opened is allowed.
  void TearDown() override {
    CLOSECOM();
    CLOSECOM2();
    TheBackend().TearDown();
  }
  static Backend &Peer() { return TheBackend(); }

  // Waits until slot 1 (or 2) reports `count` bytes received.
  static int32_t AwaitInbuffer(int32_t(LINEIO_CALL *inbuffer)(), int32_t count) {
    // The steady clock keeps the two-second limit independent of changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int32_t got = inbuffer();
    while (got < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      got = inbuffer();
    }
    // After the limit the last count is returned as it is, so the caller's comparison shows how
    // many bytes came.
    return got;
  }
};

TEST_F(Conformance, OpenTwiceWithoutCloseSucceedsOnTheSamePort) {
  EXPECT_EQ(OPENCOM(kMode1), 1);
  EXPECT_EQ(OPENCOM(kMode1), 1);
  EXPECT_NE(SENDBYTE('Z'), 0);
  EXPECT_EQ(Peer().PeerReceive(1, 1), "Z");
}

TEST_F(Conformance, APortHeldBySlotOneCannotBeOpenedInSlotTwo) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  EXPECT_EQ(OPENCOM2(kMode1), 0);
  // The refused open leaves slot 2 without a port, so its functions give their failure results.
  EXPECT_EQ(SENDBYTE2('x'), 0);
  EXPECT_EQ(READBYTE2(), -1);
  // Slot 1 is untouched by the refused open.
  EXPECT_NE(SENDBYTE('1'), 0);
  EXPECT_EQ(Peer().PeerReceive(1, 1), "1");
  // Closing the refused slot must not release the port that slot 1 holds; the next send proves it.
  CLOSECOM2();
  EXPECT_NE(SENDBYTE('2'), 0);
  EXPECT_EQ(Peer().PeerReceive(1, 1), "2");
}

TEST_F(Conformance, BytesAndTextsGoOutAsGiven) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  // Only the low eight bits go out: 0x141 becomes 0x41, which is 'A', and -1 becomes 0xFF.
  EXPECT_NE(SENDBYTE(0x141), 0);
  EXPECT_NE(SENDBYTE(-1), 0);
  SENDSTRING("hello");
  SENDSTRING("");
  SENDSTRING(nullptr);
  EXPECT_NE(SENDBYTE('!'), 0);
  // One byte each for the two SENDBYTE calls, five for "hello" and one for '!' make 8; the empty
  // and the null text add nothing.
  EXPECT_EQ(Peer().PeerReceive(1, 8), std::string("A\xFF" "hello!"));
}

TEST_F(Conformance, ReadStringEndsAtCarriageReturnOnly) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  ASSERT_NE(TIMEOUTS(500), 0);
  // The line feed is ordinary data and opens the second text, and the last two carriage returns
  // with nothing between them give an empty third text.
  Peer().PeerSend(1, "AB\r\nCD\r\r");
  EXPECT_STREQ(READSTRING(), "AB");
  EXPECT_STREQ(READSTRING(), "\nCD");
  EXPECT_STREQ(READSTRING(), "");
}

TEST_F(Conformance, AZeroByteIsStoredAndTheBytesAfterItConsumed) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  ASSERT_NE(TIMEOUTS(500), 0);
  // The explicit length of 6 keeps the bytes after the zero, where a plain C string would end.
  Peer().PeerSend(1, std::string("X\0Y\rQ\r", 6));
  const char *text = READSTRING();
  // Compares three bytes by length, because a C string comparison would stop at the stored zero
  // and miss the 'Y'.
  EXPECT_EQ(std::string(text, 3), std::string("X\0Y", 3));
  EXPECT_STREQ(READSTRING(), "Q");
}

TEST_F(Conformance, ATextWithoutCarriageReturnEndsAtTheTimeout) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  ASSERT_NE(TIMEOUTS(200), 0);
  Peer().PeerSend(1, "partial");
  EXPECT_STREQ(READSTRING(), "partial");
}

TEST_F(Conformance, ReadByteGivesTheWaitingByteOrMinusOneAfterTheTimeout) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  // Sets the clock's scale from the system's frequency, so that the TIMEREAD differences below are
  // real milliseconds.
  ASSERT_NE(TIMEINIT(), 0);
  for (const int32_t t : {0, 20}) {
    SCOPED_TRACE("t = " + std::to_string(t));
    ASSERT_NE(TIMEOUTS(t), 0);
    const double start = TIMEREAD();
    EXPECT_EQ(READBYTE(), -1);
    const double elapsed = TIMEREAD() - start;
    // The read timeout is 1 ms per requested byte plus the constant t, so a one-byte read with t =
    // 20 waits at least 21 ms. The upper bound leaves the backend its own slack.
    EXPECT_GE(elapsed, t + 1.0);
    EXPECT_LE(elapsed, t + 1.0 + Peer().SlackMs());
  }
  ASSERT_NE(TIMEOUTS(500), 0);
  Peer().PeerSend(1, "\x07\xC8");
  EXPECT_EQ(READBYTE(), 7);
  // 0xC8 must come back as 200; a sign-extended byte would be -56 and could be mistaken for a
  // failure.
  EXPECT_EQ(READBYTE(), 200);
}

TEST_F(Conformance, InbufferCountsWaitingBytesAndClearbufferDiscardsThem) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  EXPECT_EQ(INBUFFER(), 0);
  Peer().PeerSend(1, "12345");
  // Waits for all five bytes before clearing, since a byte that arrived after CLEARBUFFER would
  // still be counted.
  EXPECT_EQ(AwaitInbuffer(INBUFFER, 5), 5);
  EXPECT_EQ(OUTBUFFER(), 0);
  EXPECT_NE(CLEARBUFFER(), 0);
  EXPECT_EQ(INBUFFER(), 0);
  EXPECT_EQ(READBYTE(), -1);
}

TEST_F(Conformance, TheTwoSlotsWorkIndependently) {
  ASSERT_EQ(OPENCOM(kMode1), 1);
  ASSERT_EQ(OPENCOM2(kMode2), 1);
  ASSERT_NE(TIMEOUTS(500), 0);
  ASSERT_NE(TIMEOUTS2(500), 0);
  EXPECT_NE(SENDBYTE('1'), 0);
  EXPECT_NE(SENDBYTE2('2'), 0);
  SENDSTRING2("two");
  EXPECT_EQ(Peer().PeerReceive(1, 1), "1");
  EXPECT_EQ(Peer().PeerReceive(2, 4), "2two");

  Peer().PeerSend(1, "one\r");
  Peer().PeerSend(2, "zwei\r");
  const char *first = READSTRING();
  // Both texts are fetched before either is compared, so a buffer shared by the slots would show
  // up as "zwei" in both.
  const char *second = READSTRING2();
  EXPECT_STREQ(first, "one");
  EXPECT_STREQ(second, "zwei");
  // A new read of slot 1 leaves the text of slot 2 as it was.
  Peer().PeerSend(1, "uno\r");
  EXPECT_STREQ(READSTRING(), "uno");
  EXPECT_STREQ(second, "zwei");
  EXPECT_EQ(INBUFFER2(), 0);
  Peer().PeerSend(2, "abc");
  EXPECT_EQ(AwaitInbuffer(INBUFFER2, 3), 3);
  EXPECT_EQ(INBUFFER(), 0);
  EXPECT_NE(CLEARBUFFER2(), 0);
  EXPECT_EQ(INBUFFER2(), 0);
}

// The failure result of every slot function on a slot that is not open.
void ExpectSlotOneFails() {
  EXPECT_EQ(TIMEOUTS(10), 0);
  EXPECT_EQ(BUFFERSIZE(64), 0);
  EXPECT_EQ(SENDBYTE('a'), 0);
  // Has no result to check; the call only has to return.
  SENDSTRING("abc");
  EXPECT_EQ(READBYTE(), -1);
  EXPECT_STREQ(READSTRING(), "");
  EXPECT_EQ(CLEARBUFFER(), 0);
  EXPECT_EQ(INBUFFER(), 0);
  EXPECT_EQ(OUTBUFFER(), 0);
  EXPECT_EQ(DTR(1), 0);
  EXPECT_EQ(RTS(1), 0);
  EXPECT_EQ(TXD(1), 0);
  EXPECT_EQ(CTS(), 0);
  EXPECT_EQ(DSR(), 0);
  EXPECT_EQ(RI(), 0);
  EXPECT_EQ(DCD(), 0);
  EXPECT_EQ(INPUTS(), 0);
}

TEST_F(Conformance, EveryFunctionFailsOnAnEmptySlot) {
  ExpectSlotOneFails();
  // Closing an empty slot must leave it empty, so the same failures are expected again.
  CLOSECOM();
  ExpectSlotOneFails();
}

TEST_F(Conformance, EveryFunctionFailsOnAFailedSlot) {
  ASSERT_EQ(OPENCOM("COM4:19200,N,8,1"), 0);
  ExpectSlotOneFails();
  CLOSECOM();
  ExpectSlotOneFails();
  // The failed open did not disturb the free ports.
  EXPECT_EQ(OPENCOM(kMode1), 1);
}

TEST_F(Conformance, APortTextOpensThePortItNames) {
  struct Row {
    const char *name;
    const char *mode;
    int port;
  };
  const Row rows[] = {
      {"the program's text", "COM1:19200,N,8,1", 1},
      {"lower case", "com3:19200,N,8,1", 3},
      {"two digits", "COM12:19200,N,8,1", 12},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Ports 1 and 2 are expected on every backend; a higher one is asked for first.
    if (row.port > 2 && !Peer().HasPort(row.port)) {
      // Not there on this backend: the text opens nothing, and no other port.
      EXPECT_EQ(OPENCOM(row.mode), 0);
      EXPECT_EQ(SENDBYTE('x'), 0);
      EXPECT_EQ(Peer().PeerReceive(1, 0), "");
      continue;
    }
    ASSERT_EQ(OPENCOM(row.mode), 1);
    EXPECT_NE(SENDBYTE('x'), 0);
    EXPECT_EQ(Peer().PeerReceive(row.port, 1), "x");
    if (row.port != 1) {
      EXPECT_EQ(Peer().PeerReceive(1, 0), "");
    }
    CLOSECOM();
  }
}

TEST_F(Conformance, DeviceNamesThatNameNoPortOpenNothing) {
  struct Row {
    const char *name;
    const char *mode;
  };
  const Row rows[] = {
      {"missing port", "COM4:19200,N,8,1"},
      {"letters after the number", "COM1abc:19200,N,8,1"},
      {"blank before the number", "COM 2:19200,N,8,1"},
      {"port 0", "COM0:19200,N,8,1"},
      {"past 255", "COM256:19200,N,8,1"},
      {"no number", "COM:19200,N,8,1"},
      {"letter", "COMX"},
      {"too short", "CO"},
      {"empty", ""},
      {"null", nullptr},
      {"another device", "NUL"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OPENCOM(row.mode), 0);
    EXPECT_EQ(SENDBYTE('x'), 0);
  }
  CLOSECOM();
  // COM1 and COM2 stay free throughout, and nothing reached them.
  EXPECT_EQ(OPENCOM2(kMode1), 1);
  // The ports are taken crosswise, so each slot also proves that it kept no claim from the rows
  // above.
  EXPECT_EQ(OPENCOM(kMode2), 1);
  EXPECT_EQ(Peer().PeerReceive(1, 0), "");
  EXPECT_EQ(Peer().PeerReceive(2, 0), "");
}

TEST_F(Conformance, RejectedSettingsOpenNothingAndLeaveThePortFree) {
  struct Row {
    const char *name;
    const char *mode;
  };
  const Row rows[] = {
      {"no settings the parser knows", "COM1:fast"},
      {"9 data bits", "COM1:19200,N,9,1"},
      {"baud rate past 32 bits", "COM1:4294967296,N,8,1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Whether the system accepts such settings differs between backends, so either outcome is
    // checked for consistency.
    if (Peer().SystemTakes(row.mode)) {
      // Taken here: then the open must really hold the port.
      EXPECT_EQ(OPENCOM(row.mode), 1);
      EXPECT_NE(SENDBYTE('x'), 0);
      EXPECT_EQ(Peer().PeerReceive(1, 1), "x");
      CLOSECOM();
      continue;
    }
    EXPECT_EQ(OPENCOM(row.mode), 0);
    // The slot is empty, not holding the port with its old settings.
    EXPECT_EQ(SENDBYTE('x'), 0);
    EXPECT_EQ(DTR(0), 0);
    // Slot 2 can claim the port at once.
    ASSERT_EQ(OPENCOM2(kMode1), 1);
    EXPECT_NE(SENDBYTE2('y'), 0);
    EXPECT_EQ(Peer().PeerReceive(1, 1), "y");
    // Gives COM1 back, or the next row's open would fail because the port is held and not because
    // of its settings.
    CLOSECOM2();
  }
}

TEST_F(Conformance, ModeTextsOfBothFormsOpenWithoutFlowControl) {
  struct Row {
    const char *name;
    const char *mode;
  };
  const Row rows[] = {
      {"old form", "COM1:9600,E,7,2"},
      {"old form, hardware handshake", "COM1:19200,N,8,1,p"},
      {"old form, xon/xoff", "COM1:19200,N,8,1,x"},
      {"new form with handshake", "COM1: baud=38400 parity=N data=8 stop=1 xon=on octs=on"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(OPENCOM(row.mode), 1);
    ASSERT_NE(TIMEOUTS(500), 0);
    // No handshake holds anything back, in either direction.
    SENDSTRING("\x11\x13ok");
    // 0x11 and 0x13 are the XON and XOFF characters and must pass as plain data. All bytes here
    // are below 0x80, so the row with 7 data bits can carry them too.
    EXPECT_EQ(Peer().PeerReceive(1, 4), "\x11\x13ok");
    // XOFF comes first: with software flow control on, it would be swallowed and would halt
    // sending.
    Peer().PeerSend(1, "\x13\x11go\r");
    EXPECT_STREQ(READSTRING(), "\x13\x11go");
    CLOSECOM();
  }
}

}  // namespace
