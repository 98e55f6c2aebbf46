// SPDX-License-Identifier: MIT
// The window's device panel through the real device link and the system's
// loader. The suites are run by scripts/windows-app-tests.sh, each in a
// folder that holds what it needs beside the test program:
//   WireTest          the recording lineio double as lineio.dll
//   MissingLibraryTest no lineio.dll at all (with the window's other suites)
//   MissingRoutineTest the double without TXD as lineio.dll
//   RealPortTest      the real lineio.dll, with COM1 mapped to a pseudo-terminal
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_lineio.h"
#include "harness.h"
#include "window/win32/win32_window.h"

namespace {

using namespace win32_test;
namespace win32 = opgrid::window::win32;

// The double's record, from the lineio.dll that the device link loaded.
fake_lineio::State &DoubleState() {
  HMODULE library = GetModuleHandleW(L"lineio.dll");
  if (library == nullptr) library = LoadLibraryW(L"lineio.dll");
  auto state = reinterpret_cast<FakeLineioStateFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, kFakeLineioStateFunction)));
  if (state == nullptr) {
    ADD_FAILURE() << "lineio.dll beside the test program is not the recording double";
    static fake_lineio::State none;
    return none;
  }
  return *state();
}

using WindowDeviceTest = WindowTest;

class WireTest : public WindowDeviceTest {
 protected:
  void SetUp() override {
    WindowDeviceTest::SetUp();
    DoubleState().Reset();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> texts;
    for (const fake_lineio::Call &call : DoubleState().calls) texts.push_back(call.Text());
    return texts;
  }
};

// What keying `bytes` must look like on the wire: a digit d is d + 1 presses of
// S1 (DTR) and one of S2 (RTS), the high digit first; then the outputs are read.
std::vector<std::string> KeyedBytes(const std::vector<int> &bytes) {
  std::vector<std::string> calls;
  auto press = [&](const char *line, const char *held) {
    for (const char *state : {"(1)", "(0)"}) {
      calls.push_back(std::string(line) + state);
      calls.push_back(std::string("DELAY(") + held + ")");
    }
  };
  for (int byte : bytes) {
    for (int digit : {byte / 16, byte % 16}) {
      for (int i = 0; i <= digit; ++i) press("DTR", "300");
      press("RTS", "600");
    }
  }
  for (const char *line : {"CTS", "DSR", "RI", "DCD"}) calls.emplace_back(line);
  return calls;
}

TEST_F(WireTest, TransferKeysTheComposedProgramAndAClosingZero) {
  for (const char *name : {"Grid11", "GridDC", "Grid20", "GridE0", "Command195"}) Click(Control(name));
  DoubleState().answers = {{"CTS", 1}, {"DCD", 1}};
  Operate("Command190");
  EXPECT_EQ(Calls(), KeyedBytes({0x11, 0xDC, 0x20, 0xE0, 0xFF, 0xFF, 0}));
  EXPECT_EQ(WindowText(Control("Label21")), "9");
}

TEST_F(WireTest, TransferOfAnEmptyProgramKeysTheClosingZeroOnly) {
  Operate("Command190");
  EXPECT_EQ(Calls(), KeyedBytes({0}));
  EXPECT_EQ(WindowText(Control("Label21")), "0");
}

TEST_F(WireTest, FailedOpenShowsTheMessageOnce) {
  MessageBoxAnswerer answerer;
  Operate("Command188");
  ASSERT_EQ(answerer.Boxes().size(), 1u);
  const MessageBoxAnswerer::Box &box = answerer.Boxes()[0];
  EXPECT_EQ(box.caption, "opgrid");
  EXPECT_EQ(box.text, "Schnittstelle nicht verfügbar");
  // Modal over the window, with an OK button only.
  EXPECT_EQ(box.owner, form_->Handle());
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(WindowText(Control("Label11")), "geschlossen");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"OPENCOM(COM1:19200,N,8,1)", "TIMEINIT", "TIMEOUTS(300)"}));
}

TEST_F(WireTest, OpenAndClose) {
  MessageBoxAnswerer answerer;
  DoubleState().answers = {{"OPENCOM", 1}};
  SetText(Control("Text2"), "12");
  Operate("Command188");
  EXPECT_EQ(WindowText(Control("Label11")), "geöffnet");
  Operate("Command189");
  EXPECT_EQ(WindowText(Control("Label11")), "geschlossen");
  EXPECT_TRUE(answerer.Boxes().empty());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"OPENCOM(COM12:19200,N,8,1)", "TIMEINIT", "TIMEOUTS(300)", "CLOSECOM"}));
}

TEST_F(WireTest, PortNumberGoesOutInTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the expectation is written for code page 1252, this is " << GetACP();
  MessageBoxAnswerer answerer;
  SetText(Control("Text2"), "ä");
  Operate("Command188");
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls()[0], "OPENCOM(COM\xE4:19200,N,8,1)");
}

TEST_F(WireTest, KeyAndResetButtons) {
  Operate("Command90");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI",
                                               "DCD"}));
  DoubleState().Reset();
  Operate("Command89");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"TXD(1)", "DELAY(200)", "TXD(0)", "DELAY(200)"}));
}

// What the user clicks or types at the window while a device operation runs
// is dropped by the message loop, not carried out afterwards; the window
// shows the busy cursor meanwhile.
TEST_F(WireTest, InputDuringADeviceOperationIsDropped) {
  HWND button = Control("Grid11");
  HWND port = Control("Text2");
  bool busyWhileWorking = false;
  DoubleState().onCall = [&](const fake_lineio::Call &call) {
    if (call.routine != "DELAY" || busyWhileWorking) return;
    // On the device thread: the user's click and key go into the window's queue.
    busyWhileWorking = true;
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    PostMessageW(port, WM_CHAR, L'7', 0);
  };
  Click(Control("Command90"));
  EXPECT_TRUE(form_->ShowsBusy());
  ASSERT_TRUE(PumpUntil([&] { return !window_->Logic().Busy(); }));
  DoubleState().onCall = nullptr;
  PumpUntil([] { return true; });
  EXPECT_TRUE(busyWhileWorking);
  EXPECT_FALSE(form_->ShowsBusy());
  EXPECT_EQ(window_->Listing().AddressCounter(), 0);
  EXPECT_EQ(WindowText(port), "1");
  // The same click outside a device operation appends.
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  PumpUntil([] { return true; });
  EXPECT_EQ(window_->Listing().AddressCounter(), 1);
}

TEST_F(WireTest, PageSelectionReadsThePageCountBox) {
  auto s2Presses = [&] {
    int presses = 0;
    for (const std::string &call : Calls()) presses += call == "RTS(1)" ? 1 : 0;
    return presses;
  };
  Operate("Command197");
  EXPECT_EQ(s2Presses(), 1);  // the restart only
  DoubleState().Reset();
  SetText(Control("Text4"), "2");
  Operate("Command197");
  EXPECT_EQ(s2Presses(), 1 + 2 * 32);  // two pages of 16 steps of two presses
}

TEST_F(WireTest, ClosingTheWindowClosesThePort) {
  CloseWindow();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CLOSECOM"}));
}

TEST_F(WireTest, ALongPageSelectionIsAskedWithJaAndNein) {
  MessageBoxAnswerer answerer;
  MessageBoxAnswerer::AnswerYes() = false;
  SetText(Control("Text4"), "1000");
  Operate("Command197");
  ASSERT_EQ(answerer.Boxes().size(), 1u);
  EXPECT_EQ(answerer.Boxes()[0].caption, "opgrid");
  EXPECT_EQ(answerer.Boxes()[0].text, "Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?");
  EXPECT_EQ(answerer.Boxes()[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
  EXPECT_EQ(answerer.Boxes()[0].owner, form_->Handle());
  EXPECT_TRUE(Calls().empty());
}

// A missing library or routine is named at every attempt; the window stays,
// and closing it afterwards calls nothing and shows nothing.
using MissingLibraryTest = WindowDeviceTest;
using MissingRoutineTest = WindowDeviceTest;

TEST_F(MissingLibraryTest, EveryDeviceClickNamesTheLibraryAndTheWindowStays) {
  MessageBoxAnswerer answerer;
  Operate("Command188");
  Operate("Command90");
  ASSERT_EQ(answerer.Boxes().size(), 2u);
  for (const MessageBoxAnswerer::Box &box : answerer.Boxes()) {
    EXPECT_EQ(box.caption, "opgrid");
    EXPECT_NE(box.text.find("lineio"), std::string::npos) << box.text;
  }
  ASSERT_NE(form_->Handle(), nullptr);
  // The window still takes its clicks.
  Click(Control("Grid11"));
  EXPECT_EQ(window_->Listing().AddressCounter(), 1);
  Click(Control("Command115"));  // back to nothing to keep: the close asks nothing
  CloseWindow();
  EXPECT_EQ(answerer.Boxes().size(), 2u);
  EXPECT_EQ(GetModuleHandleW(L"lineio.dll"), nullptr);
}

TEST_F(MissingRoutineTest, EveryResetNamesTheRoutineAndTheWindowStays) {
  MessageBoxAnswerer answerer;
  Operate("Command89");
  Operate("Command89");
  ASSERT_EQ(answerer.Boxes().size(), 2u);
  for (const MessageBoxAnswerer::Box &box : answerer.Boxes()) EXPECT_NE(box.text.find("TXD"), std::string::npos);
  ASSERT_NE(form_->Handle(), nullptr);
  // S2 needs no TXD and still works.
  Operate("Command90");
  EXPECT_EQ(answerer.Boxes().size(), 2u);
  CloseWindow();
}

using RealPortTest = WindowDeviceTest;

TEST_F(RealPortTest, OpenShowsOpenedOnCom1) {
  MessageBoxAnswerer answerer;
  Operate("Command188");
  EXPECT_EQ(WindowText(Control("Label11")), "geöffnet");
  EXPECT_TRUE(answerer.Boxes().empty()) << answerer.Boxes()[0].text;
  Operate("Command189");
  EXPECT_EQ(WindowText(Control("Label11")), "geschlossen");
}

}  // namespace
