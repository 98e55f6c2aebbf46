// SPDX-License-Identifier: MIT
// The window's logic without a toolkit: what each action does to the model
// and the device link, the changes it hands to the renderer and their order,
// the window's state while a device operation runs (busy, the progress
// dialog, the boxes and what their answers start), what the device link's
// reports change, and the close that waits for the port.
#include "window/window_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "recording_device.h"

namespace opgrid::window {
namespace {

using Kind = Change::Kind;
using window_test::RecordingDevice;
using Lines = std::vector<std::string>;
namespace link = devicelink;

// The changes as short texts: "Label11=geöffnet", "busy", "progress Neustart
// – noch 0:03 min (0 %)", "progress hidden", and the box last: "message
// Seitenzahl ungültig", "question ...".
Lines Texts(const Changes &changes) {
  Lines texts;
  for (const Change &change : changes.changes) {
    switch (change.kind) {
      case Kind::SetText:
        texts.push_back(std::string(change.control) + "=" + change.text);
        break;
      case Kind::SetBusy:
        texts.push_back(change.on ? "busy" : "idle");
        break;
      case Kind::ShowProgress:
        texts.push_back("progress " + change.progress.text + " (" + std::to_string(change.progress.percent) + " %)" +
                        (change.on ? "" : " cancel off"));
        break;
      case Kind::HideProgress:
        texts.push_back("progress hidden");
        break;
      case Kind::Focus:
        texts.push_back("focus " + std::string(change.control));
        break;
      case Kind::SetMarked:
        texts.push_back(std::string(change.control) + (change.on ? " marked" : " unmarked"));
        break;
      case Kind::SetDescription:
        texts.push_back(std::string(change.control) + " says " + change.text);
        break;
      default:
        texts.push_back("list or text change");
        break;
    }
  }
  if (changes.dialog) {
    texts.push_back((changes.dialog->kind == Dialog::Kind::Message ? "message " : "question ") + changes.dialog->text);
  }
  if (changes.closeWindow) texts.push_back("close");
  return texts;
}

// Answers every file dialog from its script and notes what it was shown first.
class ScriptedDialogs final : public FileDialogs {
 public:
  SaveAnswer AskSaveChanges(const Shown &shown, std::string_view) override {
    Note("ask", shown);
    if (whileAsking) whileAsking();
    return answer;
  }
  std::optional<std::filesystem::path> AskOpenFileName(const Shown &shown, const editor::FileType &) override {
    Note("open", shown);
    return std::nullopt;
  }
  std::optional<std::filesystem::path> AskSaveFileName(const Shown &shown, const editor::FileType &type,
                                                       const std::filesystem::path &) override {
    Note("save " + std::string(type.extension), shown);
    return std::nullopt;
  }
  void Note(std::string dialog, const Shown &shown) {
    for (const std::string &text : Texts({shown})) dialog += " after " + text;
    calls.push_back(std::move(dialog));
  }

  Lines calls;
  SaveAnswer answer = SaveAnswer::Cancel;
  std::function<void()> whileAsking;
};

class WindowLogicTest : public ::testing::Test {
 protected:
  WindowLogicTest() {
    logic_.SetDeviceLink(&device_);
    logic_.SetFileDialogs(&dialogs_);
    // COM1 and one adapter, never the system's own ports.
    logic_.SetPortSource([] {
      using ports::PortState, ports::NoNumber;
      return std::vector<ports::Port>{
          {1, PortState::kPresent, NoNumber::kNone, "/dev/ttyS0", "Serielle Schnittstelle", {}, {}, {}},
          {3, PortState::kPresent, NoNumber::kNone, "/dev/ttyUSB0", "USB Serial", {}, {}, {}}};
    });
  }
  Changes Click(std::string_view name) { return logic_.Perform(ClickAction(name)); }
  Changes Type(std::string_view box, const std::string &text) { return logic_.Perform(TextAction(box, text, text)); }
  // The device link reports `reports`, and the window takes them.
  Changes Reports(std::vector<link::Report> reports) {
    for (link::Report &report : reports) device_.Report(std::move(report));
    return logic_.TakeDeviceReports();
  }

  editor::ProgramListing listing_;
  WindowLogic logic_{listing_};
  RecordingDevice device_;
  ScriptedDialogs dialogs_;
};

TEST_F(WindowLogicTest, AnEchoedAppendChangesBothListsTheTextAndTheSelectionInOrder) {
  Click("Option3");
  const Changes changes = Click("Grid10");  // "= 0" echoes its line
  const std::vector<Change> expected = {
      {Kind::AppendLine, "List1", "0: 10   Port=0"},
      {Kind::AppendLine, "List2", " 16"},
      {Kind::AppendText, "Text3", "0: 10   Port=0\r\n"},
      {Kind::SelectLine, "List1", "", 0},
  };
  // Comparing the whole vector fixes the order and also rules out further changes, such as one
  // left over from the click on Option3.
  EXPECT_EQ(changes.changes, expected);
  EXPECT_FALSE(changes.refused);
  EXPECT_EQ(listing_.AddressCounter(), 1);
}

TEST_F(WindowLogicTest, ViewsAreHiddenBeforeTheChosenOneIsShownAndItsOptionIsMarked) {
  struct Row {
    const char *clicked;
    const char *shown;
  };
  for (const Row row : {Row{"Option2", "List2"}, Row{"Option3", "Text3"}, Row{"Option1", "List1"}}) {
    SCOPED_TRACE(row.clicked);
    std::vector<Change> visibility;
    Lines marked;
    for (const Change &change : Click(row.clicked).changes) {
      if (change.kind == Kind::SetVisible) visibility.push_back(change);
      if (change.kind == Kind::SetMarked && change.on) marked.push_back(std::string(change.control));
    }
    ASSERT_EQ(visibility.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_FALSE(visibility[i].on);
      EXPECT_NE(visibility[i].control, row.shown);
    }
    EXPECT_TRUE(visibility[2].on);
    EXPECT_EQ(visibility[2].control, row.shown);
    EXPECT_EQ(marked, Lines{row.clicked});
  }
  // Choosing the shown view again shows and marks nothing new.
  for (const Change &change : Click("Option1").changes) {
    EXPECT_NE(change.kind, Kind::SetVisible);
    EXPECT_NE(change.kind, Kind::SetMarked);
  }
}

TEST_F(WindowLogicTest, UserSelectionsAndEditsReachTheModelWithoutChangingTheScreen) {
  Click("Grid11");
  Click("Grid12");
  EXPECT_TRUE(logic_.Perform(SelectionAction("List1", 0)).changes.empty());
  EXPECT_EQ(listing_.SelectedLine(), std::optional<int>(0));
  // The byte list's selection is its own.
  EXPECT_TRUE(logic_.Perform(SelectionAction("List2", 1)).changes.empty());
  EXPECT_EQ(listing_.SelectedLine(), std::optional<int>(0));
  EXPECT_TRUE(Type("Text3", "Notiz\r\n").changes.empty());
  EXPECT_EQ(listing_.ListingText(), "Notiz\r\n");
}

TEST_F(WindowLogicTest, DeviceButtonsHandTheirJobOverAndTheWindowIsBusyUntilItEnds) {
  for (const window_test::DeviceButton &row : window_test::kDeviceButtons) {
    SCOPED_TRACE(row.button);
    device_.calls.clear();
    const Lines started = Texts(Click(row.button));
    EXPECT_EQ(device_.calls, Lines{row.job});
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front(), "busy");
    EXPECT_TRUE(logic_.Busy());
    const Lines ended = Texts(logic_.TakeDeviceReports());
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(ended.back(), "idle");
    EXPECT_FALSE(logic_.Busy());
  }
  EXPECT_EQ(listing_.AddressCounter(), 0);
}

TEST_F(WindowLogicTest, JobsTakeWhatIsTypedAndComposedAtTheClick) {
  Type("Text2", "12");
  Type("Text4", "2.9");
  Click("Grid11");
  Click("GridDC");
  for (const char *button : {"Command188", "Command197", "Command190"}) {
    Click(button);
    logic_.TakeDeviceReports();
  }
  EXPECT_EQ(device_.calls, (Lines{"OpenPort(12)", "SelectPage(2)", "TransferProgram(17 220)"}));
}

TEST_F(WindowLogicTest, EveryActionIsRefusedWhileADeviceOperationRuns) {
  device_.holds = true;
  Click("Command190");
  ASSERT_TRUE(logic_.Busy());
  for (const char *name : {"Grid11", "Command195", "Command114", "Option2", "Command190", "Command89"}) {
    SCOPED_TRACE(name);
    const Changes changes = Click(name);
    EXPECT_TRUE(changes.refused);
    EXPECT_TRUE(changes.changes.empty());
  }
  EXPECT_TRUE(Type("Text3", "x").refused);
  EXPECT_TRUE(logic_.Perform(SelectionAction("List1", 0)).refused);
  EXPECT_TRUE(logic_.Perform(KeyAction("Text2", Key::Enter)).refused);
  EXPECT_TRUE(logic_.Perform(AccessKeyAction('O')).refused);
  // Nothing to offer, nothing to drop.
  EXPECT_TRUE(logic_.ContextMenu("List1").empty());
  EXPECT_FALSE(logic_.TakesDrop({"program.hex"}));
  EXPECT_EQ(device_.calls, Lines{"TransferProgram()"});
  EXPECT_EQ(listing_.AddressCounter(), 0);
  EXPECT_EQ(listing_.VisibleView(), editor::View::ListingView);
  EXPECT_EQ(listing_.ListingText(), "");
  // Taken again once it has ended.
  device_.Finish();
  logic_.TakeDeviceReports();
  EXPECT_FALSE(logic_.Busy());
  EXPECT_FALSE(Click("Grid11").refused);
  EXPECT_EQ(listing_.AddressCounter(), 1);
  EXPECT_EQ(logic_.ContextMenu("List1").size(), FileCommands().size());
  EXPECT_TRUE(logic_.TakesDrop({"program.hex"}));
}

TEST_F(WindowLogicTest, FileCommandsAreRefusedWhileADeviceOperationRuns) {
  Click("Grid11");
  device_.holds = true;
  Click("Command190");
  for (const FileCommand &file : FileCommands()) {
    SCOPED_TRACE(std::string(file.menuText));
    const Changes changes = logic_.Perform({file.command});
    EXPECT_TRUE(changes.refused);
    EXPECT_FALSE(changes.closeWindow);
  }
  EXPECT_TRUE(logic_.Perform(OpenFileAction("program.hex")).refused);
  EXPECT_TRUE(dialogs_.calls.empty());
  EXPECT_EQ(device_.calls, Lines{"TransferProgram(17)"});
}

TEST_F(WindowLogicTest, EachFileCommandOfTheTableStartsItsOwnDialog) {
  const struct {
    Command command;
    const char *dialog;
  } rows[] = {
      {Command::OpenProgram, "open"},
      {Command::SaveProgram, "save hex"},
      {Command::SaveProgramAs, "save hex"},
      {Command::ExportListing, "save txt"},
  };
  ASSERT_EQ(FileCommands().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].dialog);
    EXPECT_EQ(FileCommands()[i].command, rows[i].command);
    logic_.Perform({rows[i].command});
    EXPECT_EQ(std::exchange(dialogs_.calls, {}), Lines{rows[i].dialog});
    EXPECT_FALSE(logic_.Busy());
  }
}

// --- What the device link reports ----------------------------------------------------

TEST_F(WindowLogicTest, AnOpenedPortIsShownAndTheClockCalibratedAtOnce) {
  device_.holds = true;
  Click("Command188");
  EXPECT_EQ(Texts(Reports({link::PortOpened{true}})), Lines{"Label11=geöffnet"});
  EXPECT_EQ(device_.calls, (Lines{"OpenPort(1)", "CalibrateClock"}));
  device_.Finish();
  EXPECT_TRUE(Texts(logic_.TakeDeviceReports()).empty());
  EXPECT_TRUE(logic_.Busy());
  device_.Finish();
  EXPECT_EQ(Texts(logic_.TakeDeviceReports()), Lines{"idle"});
}

TEST_F(WindowLogicTest, AFailedOpenCalibratesOnlyOnceItsMessageIsDismissed) {
  device_.holds = true;
  Click("Command188");
  device_.Report(link::PortOpened{false});
  device_.Finish();
  EXPECT_EQ(Texts(logic_.TakeDeviceReports()),
            (Lines{"Label11=geschlossen", "message Schnittstelle nicht verfügbar"}));
  // Nothing is handed over, and nothing more taken, while the box is shown.
  EXPECT_EQ(device_.calls, Lines{"OpenPort(1)"});
  EXPECT_TRUE(logic_.TakeDeviceReports().changes.empty());
  EXPECT_TRUE(Click("Grid11").refused);
  EXPECT_TRUE(logic_.Perform(AnswerAction(false)).changes.empty());
  EXPECT_EQ(device_.calls, (Lines{"OpenPort(1)", "CalibrateClock"}));
  device_.Finish();
  EXPECT_EQ(Texts(logic_.TakeDeviceReports()), Lines{"idle"});
  EXPECT_FALSE(logic_.Busy());
}

struct ReportCase {
  const char *name;
  const char *button;
  const char *pageCount;
  std::vector<link::Report> reports;  // before the job's end
  Lines shown;                        // with the job's end taken too
  Lines jobs;                         // handed over once the box is dismissed
};

TEST_F(WindowLogicTest, ReportsBecomeCaptionsProgressAndMessagesInOrder) {
  const ReportCase rows[] = {
      {"S2 reads the outputs", "Command90", "0", {link::OutputsRead{9}}, {"Label21=9", "idle"}, {}},
      {"Close", "Command189", "0", {link::PortClosed{}}, {"Label11=geschlossen", "idle"}, {}},
      // The dialog goes before the operation's last changes show.
      {"a page selection", "Command197", "1",
       {link::Progressed{2200, 0}, link::Progressed{2200 + 1200, 0}, link::Progressed{43900, 1},
        link::OutputsRead{0}},
       {"progress Seite 1 von 1 – noch 0:42 min (5 %)", "progress Seite 1 von 1 – noch 0:41 min (7 %)",
        "progress Seite 1 von 1 – noch 0:00 min (100 %)", "progress hidden", "Label21=0", "idle"},
       {}},
      {"a refused page count reads back after its message", "Command197", "3000",
       {link::Progressed{2200, 0}, link::PageCountRefused{}},
       {"progress Neustart – noch 0:00 min (100 %)", "progress hidden", "message Seitenzahl ungültig"},
       {"ReadOutputs"}},
      {"a missing library", "Command89", "0", {link::LibraryMissing{"liblineio.so.1", "", "no such file"}},
       {"message Die Bibliothek \"liblineio.so.1\" wurde nicht gefunden oder kann nicht geladen werden.\n"
        "no such file"},
       {}},
      {"a missing routine in a transfer", "Command190", "0",
       {link::Progressed{600, 0}, link::LibraryMissing{"lineio", "TXD", ""}},
       {"progress Byte 1 von 1 – noch 0:03 min (16 %)", "progress hidden",
        "message Die Funktion \"TXD\" fehlt in der Bibliothek \"lineio\"."},
       {}},
  };
  for (const ReportCase &row : rows) {
    SCOPED_TRACE(row.name);
    device_.holds = true;
    Type("Text4", row.pageCount);
    Click(row.button);
    device_.calls.clear();
    std::vector<link::Report> reports = row.reports;
    reports.push_back(link::JobEnded{});
    const Changes changes = Reports(reports);
    EXPECT_EQ(Texts(changes), row.shown);
    if (changes.dialog) {
      logic_.Perform(AnswerAction(true));
      EXPECT_EQ(device_.calls, row.jobs);
      for (std::size_t i = 0; i < row.jobs.size(); ++i) Reports({link::JobEnded{}});
    }
    EXPECT_FALSE(logic_.Busy());
  }
}

TEST_F(WindowLogicTest, ALongPageSelectionIsAskedAboutBeforeAnythingIsPressed) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Ja" : "Nein");
    device_.holds = true;
    device_.calls.clear();
    Type("Text4", "1000");
    EXPECT_EQ(Texts(Click("Command197")), (Lines{"busy", "question Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?"}));
    EXPECT_TRUE(device_.calls.empty());
    const Lines answered = Texts(logic_.Perform(AnswerAction(yes)));
    if (!yes) {
      EXPECT_EQ(answered, Lines{"idle"});
      EXPECT_TRUE(device_.calls.empty());
      continue;
    }
    EXPECT_EQ(answered, Lines{"progress Neustart – noch 11 h 35 min (0 %)"});
    EXPECT_EQ(device_.calls, Lines{"SelectPage(1000)"});
    device_.Finish();
    logic_.TakeDeviceReports();
  }
  EXPECT_FALSE(logic_.Busy());
}

TEST_F(WindowLogicTest, AbbrechenIsTakenOnceAndTheStopSaysHowFarItGot) {
  Click("Grid11");
  device_.holds = true;
  EXPECT_EQ(Texts(Click("Command190")), (Lines{"busy", "progress Byte 1 von 2 – noch 0:09 min (0 %)"}));
  EXPECT_EQ(Texts(logic_.Perform(CancelAction())), Lines{"progress Byte 1 von 2 – noch 0:09 min (0 %) cancel off"});
  // Its button is disabled; Esc or the close box change nothing more.
  EXPECT_TRUE(logic_.Perform(CancelAction()).changes.empty());
  EXPECT_EQ(device_.calls, (Lines{"TransferProgram(17)", "Cancel"}));
  // The progress that comes meanwhile keeps the button disabled.
  EXPECT_EQ(Texts(Reports({link::Progressed{600, 0}})), Lines{"progress Byte 1 von 2 – noch 0:08 min (7 %) cancel off"});
  EXPECT_EQ(Texts(Reports({link::OutputsRead{0}, link::Stopped{1}, link::JobEnded{}})),
            (Lines{"progress hidden", "Label21=0", "message Übertragung abgebrochen nach Byte 1 von 2"}));
  EXPECT_TRUE(logic_.Busy());
  EXPECT_EQ(Texts(logic_.Perform(AnswerAction(true))), Lines{"idle"});
  // Without an operation there is nothing to cancel.
  EXPECT_TRUE(logic_.Perform(CancelAction()).changes.empty());
  EXPECT_EQ(device_.calls.back(), "Cancel");
  EXPECT_EQ(device_.calls.size(), 2u);
}

TEST_F(WindowLogicTest, ClosingTheWindowWaitsUntilThePortIsClosed) {
  device_.holds = true;
  const Changes first = logic_.Perform(CloseAction());
  EXPECT_EQ(device_.calls, Lines{"ClosePortForExit"});
  EXPECT_EQ(Texts(first), Lines{"busy"});
  EXPECT_TRUE(logic_.Busy());
  // Asked again before the port is closed: not yet, and nothing more is called.
  EXPECT_FALSE(logic_.Perform(CloseAction()).closeWindow);
  EXPECT_TRUE(Click("Grid11").refused);
  EXPECT_EQ(device_.calls, Lines{"ClosePortForExit"});
  device_.Finish();
  EXPECT_EQ(Texts(logic_.TakeDeviceReports()), Lines{"close"});
  EXPECT_TRUE(logic_.Perform(CloseAction()).closeWindow);
}

TEST_F(WindowLogicTest, ClosingDuringAnOperationStopsItAndStaysBusyUntilThePortIsClosed) {
  device_.holds = true;
  Click("Command190");
  const Changes changes = logic_.Perform(CloseAction());
  EXPECT_FALSE(changes.refused);
  EXPECT_FALSE(changes.closeWindow);
  EXPECT_EQ(device_.calls, (Lines{"TransferProgram()", "Abandon"}));
  device_.Finish();
  EXPECT_EQ(Texts(logic_.TakeDeviceReports()), Lines{"progress hidden"});
  EXPECT_EQ(device_.calls.back(), "ClosePortForExit");
  EXPECT_TRUE(logic_.Busy());
  device_.Finish();
  EXPECT_EQ(Texts(logic_.TakeDeviceReports()), Lines{"close"});
}

// A close asked while a box is shown (the system's request to end, say) goes
// ahead once the box is answered: what the answer starts still runs, but a
// page selection asked about presses nothing.
TEST(WindowLogicClose, ACloseAskedWhileABoxIsShownFollowsItsAnswer) {
  struct Row {
    const char *name;
    const char *pageCount;
    const char *button;
    std::vector<link::Report> reports;  // that show the box
    Lines jobs;                         // what the device link was asked for in all
  };
  const Row rows[] = {
      {"the long page selection's question, answered Ja", "1000", "Command197", {}, {"ClosePortForExit"}},
      {"the failed open's message", "0", "Command188", {link::PortOpened{false}},
       {"OpenPort(1)", "CalibrateClock", "Abandon", "ClosePortForExit"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    editor::ProgramListing listing;
    WindowLogic logic(listing);
    RecordingDevice device;
    device.holds = true;
    logic.SetDeviceLink(&device);
    logic.Perform(TextAction("Text4", row.pageCount, row.pageCount));
    logic.Perform(ClickAction(row.button));
    for (const link::Report &report : row.reports) device.Report(report);
    if (!row.reports.empty()) {
      ASSERT_TRUE(logic.TakeDeviceReports().dialog);
    }
    const Changes asked = logic.Perform(CloseAction());
    EXPECT_FALSE(asked.closeWindow);
    EXPECT_TRUE(asked.changes.empty());
    logic.Perform(AnswerAction(true));
    Changes last;
    while (device.Running() > 0) {
      device.Finish();
      last = logic.TakeDeviceReports();
    }
    EXPECT_EQ(device.calls, row.jobs);
    EXPECT_TRUE(last.closeWindow);
  }
}

TEST_F(WindowLogicTest, WhileTheCloseQuestionIsUpOnlyProgressShowsAndTheRestFollowsTheAnswer) {
  Click("Grid11");
  device_.holds = true;
  Click("Command190");
  dialogs_.answer = FileDialogs::SaveAnswer::Cancel;
  std::vector<Changes> meanwhile;
  dialogs_.whileAsking = [&] {
    device_.Report(link::Progressed{600, 0});
    device_.Report(link::OutputsRead{5});
    device_.Finish();
    meanwhile.push_back(logic_.TakeDeviceReports());
    // Asked to close again while the question is up: it is not asked twice.
    if (meanwhile.size() == 1) meanwhile.push_back(logic_.Perform(CloseAction()));
  };
  const Changes closed = logic_.Perform(CloseAction());
  ASSERT_EQ(meanwhile.size(), 2u);
  EXPECT_EQ(Texts(meanwhile[0]), Lines{"progress Byte 1 von 2 – noch 0:08 min (7 %)"});
  EXPECT_TRUE(meanwhile[1].changes.empty());
  EXPECT_FALSE(meanwhile[1].closeWindow);
  // Abbrechen: the window stays, and what waited follows.
  EXPECT_EQ(Texts(closed), (Lines{"progress hidden", "Label21=5", "idle"}));
  EXPECT_EQ(dialogs_.calls, Lines{"ask"});
  EXPECT_FALSE(logic_.Busy());
}

TEST_F(WindowLogicTest, WithoutADeviceLinkTheDeviceButtonsDoNothingAndTheWindowClosesAtOnce) {
  logic_.SetDeviceLink(nullptr);
  const Changes changes = Click("Command190");
  EXPECT_TRUE(changes.changes.empty());
  EXPECT_FALSE(logic_.Busy());
  EXPECT_TRUE(logic_.Perform(CloseAction()).closeWindow);
}

// --- The keyboard ------------------------------------------------------------------

TEST_F(WindowLogicTest, KeysOfTheGridTheViewsAndTheAccessKeysAreTheWindowsTheRestPassOn) {
  struct Row {
    const char *name;
    Action action;
    Lines shown;
    bool passOn;
  };
  const Row rows[] = {
      {"Right in the grid", KeyAction("Grid40", Key::Right), {"focus Grid80"}, false},
      {"End in the grid", KeyAction("Grid13", Key::End), {"focus GridD3"}, false},
      {"Up at the grid's edge", KeyAction("Grid10", Key::Up), {"focus Grid10"}, false},
      {"Down among the views",
       KeyAction("Option1", Key::Down),
       {"focus Option2", "list or text change", "list or text change", "list or text change", "Option2 marked",
        "Option1 unmarked", "Option3 unmarked"},
       false},
      {"Up from the first view round to the last",
       KeyAction("Option1", Key::Up),
       {"focus Option3", "Text3=\r\n", "list or text change", "list or text change", "list or text change",
        "Option3 marked", "Option1 unmarked", "Option2 unmarked"},
       false},
      {"Home among the views", KeyAction("Option1", Key::Home), {}, true},
      {"Enter in the port box", KeyAction("Text2", Key::Enter), {"busy"}, false},
      {"Enter in the page box", KeyAction("Text4", Key::Enter), {}, true},
      {"Enter in a list", KeyAction("List1", Key::Enter), {}, true},
      {"arrows in a text box", KeyAction("Text2", Key::Left), {}, true},
      {"Alt+M into the port box", AccessKeyAction('M'), {"focus Text2"}, false},
      {"Alt+L into the listing shown", AccessKeyAction('L'), {"focus List1"}, false},
      {"Alt+R clicks RESET", AccessKeyAction('R'), {"focus Command89", "busy"}, false},
      {"Alt with a letter no control has", AccessKeyAction('Q'), {}, true},
      {"Enter on a grid button", KeyAction("Grid11", Key::Enter),
       {"list or text change", "list or text change", "list or text change"}, false},
      {"Up in the port box", KeyAction("Text2", Key::Up), {"Text2=3", "Text2 says COM3: USB Serial, /dev/ttyUSB0"},
       false},
      {"Up past the last port", KeyAction("Text2", Key::Up), {}, false},
      {"Down in the port box", KeyAction("Text2", Key::Down),
       {"Text2=1", "Text2 says COM1: Serielle Schnittstelle, /dev/ttyS0"}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Changes changes = logic_.Perform(row.action);
    EXPECT_EQ(Texts(changes), row.shown);
    EXPECT_EQ(changes.passOn, row.passOn);
    logic_.TakeDeviceReports();
    ASSERT_FALSE(logic_.Busy());
    // Back to the listing view for the next row.
    Click("Option1");
  }
  EXPECT_EQ(device_.calls, (Lines{"OpenPort(1)", "PulseReset"}));
}

// --- The simulation window beside ------------------------------------------------

class RecordingSimulation final : public SimulationLink {
 public:
  void Show(std::span<const std::uint8_t> program) override { calls.push_back("Show" + Bytes(program)); }
  void ProgramChanged(std::span<const std::uint8_t> program) override {
    calls.push_back("ProgramChanged" + Bytes(program));
  }
  void Close() override { calls.push_back("Close"); }

  Lines calls;

 private:
  static std::string Bytes(std::span<const std::uint8_t> program) {
    std::string text;
    for (const std::uint8_t byte : program) text += " " + editor::TwoHexDigits(byte);
    return text;
  }
};

TEST_F(WindowLogicTest, F5AndTheMenuEntryOpenTheSimulationAlsoDuringAnOperation) {
  RecordingSimulation simulation;
  logic_.SetSimulation(&simulation);
  Click("Grid11");
  const Changes key = logic_.Perform(KeyAction("List1", Key::F5));
  EXPECT_FALSE(key.passOn);
  EXPECT_TRUE(key.changes.empty());
  const std::vector<MenuEntry> menu = logic_.ContextMenu("Text3");
  ASSERT_EQ(menu.size(), FileCommands().size() + 1);
  EXPECT_EQ(menu.back().text, "Simulation…\tF5");
  logic_.Perform(menu.back().action);
  // Beside a running transfer, which the window waits for.
  device_.holds = true;
  Click("Grid28");
  Click("Command190");
  ASSERT_TRUE(logic_.Busy());
  EXPECT_FALSE(logic_.Perform(KeyAction("Command190", Key::F5)).refused);
  EXPECT_TRUE(logic_.Perform(KeyAction("Grid10", Key::Right)).refused);
  EXPECT_EQ(simulation.calls, (Lines{"ProgramChanged 11", "Show 11", "Show 11", "ProgramChanged 11 28", "Show 11 28"}));
  EXPECT_EQ(device_.calls, Lines{"TransferProgram(17 40)"});
}

TEST_F(WindowLogicTest, TheSimulationIsToldOfEachChangedProgramOnceAndOfTheClose) {
  RecordingSimulation simulation;
  logic_.SetSimulation(&simulation);
  const std::vector<std::pair<const char *, Lines>> rows = {
      {"Grid11", {"ProgramChanged 11"}},
      {"Command195", {"ProgramChanged 11 FF FF"}},  // two instructions, one action
      {"Option2", {}},                               // a view changes no program
      {"Command115", {"ProgramChanged 11 FF"}},
  };
  for (const auto &[button, calls] : rows) {
    SCOPED_TRACE(button);
    Click(button);
    EXPECT_EQ(std::exchange(simulation.calls, {}), calls);
  }
  // Closing: not while the question keeps the window open, then once it goes.
  dialogs_.answer = ScriptedDialogs::SaveAnswer::Cancel;
  logic_.Perform(CloseAction());
  EXPECT_TRUE(simulation.calls.empty());
  dialogs_.answer = ScriptedDialogs::SaveAnswer::Discard;
  EXPECT_FALSE(logic_.Perform(CloseAction()).closeWindow);
  EXPECT_TRUE(simulation.calls.empty());  // the port is closed first
  EXPECT_TRUE(logic_.TakeDeviceReports().closeWindow);
  EXPECT_EQ(simulation.calls, Lines{"Close"});
}

TEST(ClickActions, ControlsWithoutAClickHaveNoAction) {
  // A name that belongs to no control is treated like a control without a click: it gives
  // Command::None instead of failing.
  for (const char *name : {"List1", "List2", "Text3", "Text2", "Text4", "Label11", "Frame1", "Line1", "NoSuchControl"}) {
    EXPECT_EQ(ClickAction(name).command, Command::None) << name;
  }
  // The hexadecimal digits in the button's name are its value: Grid5A carries 0x5A, which is 90.
  const Action grid = ClickAction("Grid5A");
  EXPECT_EQ(grid.command, Command::AppendInstruction);
  ASSERT_NE(grid.entry, nullptr);
  EXPECT_EQ(grid.entry->value, 0x5A);
}

TEST(DropActions, OneLocalFileIsOpenedAndNothingElse) {
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(DropAction(Paths{"a.hex"}).command, Command::OpenProgramFile);
  EXPECT_EQ(DropAction(Paths{"a.hex"}).file, "a.hex");
  for (const Paths &files : {Paths{}, Paths{"a.hex", "b.hex"}, Paths{""}}) {
    EXPECT_EQ(DropAction(files).command, Command::None) << files.size();
  }
}

TEST(StartArguments, OneFileOrNothingElseIsRefused) {
  using Paths = std::vector<std::filesystem::path>;
  struct Row {
    const char *name;
    Paths arguments;
    bool valid;
    std::optional<std::filesystem::path> file;
  };
  // The rules behind the rows: no argument is valid and names no file; a leading "-" marks an
  // option, which is refused; after "--" the next argument is a name even if it starts with "-". A
  // "--" with nothing behind it is refused.
  const Row rows[] = {
      {"nothing", {}, true, std::nullopt},
      {"one file", {"blink.hex"}, true, "blink.hex"},
      {"a name with blanks", {"mein programm.hex"}, true, "mein programm.hex"},
      {"a name after --", {"--", "-x.hex"}, true, "-x.hex"},
      {"an option", {"-platform"}, false, std::nullopt},
      {"an option and a file", {"--help", "blink.hex"}, false, std::nullopt},
      {"two files", {"a.hex", "b.hex"}, false, std::nullopt},
      {"two files after --", {"--", "a.hex", "b.hex"}, false, std::nullopt},
      {"-- alone", {"--"}, false, std::nullopt},
      {"an empty name", {""}, false, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const StartArguments start = ReadStartArguments(row.arguments);
    EXPECT_EQ(start.valid, row.valid);
    EXPECT_EQ(start.file, row.file);
  }
}

}  // namespace
}  // namespace opgrid::window
