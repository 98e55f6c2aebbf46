// SPDX-License-Identifier: MIT
// The window's logic without a toolkit: what each action does to the model
// and the device panel, the changes it hands to the renderer and their order,
// the busy state while a device operation runs, and the close that waits
// for the port.
#include "window/window_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_panel.h"

namespace opgrid::window {
namespace {

using Kind = Change::Kind;

// Records what the logic asks of the renderer, in order.
class RecordingSurface final : public Surface {
 public:
  // The text is derived from the control's name, so a test can tell which control was read:
  // "Text2" gives "text of Text2".
  std::string LocalText(std::string_view control) const override { return "text of " + std::string(control); }
  void Apply(const Changes &changes) override {
    // Each change becomes one event made of its control and text. Kind, line and visibility are
    // not recorded, so tests that depend on those look at the Changes returned by Perform instead.
    for (const Change &change : changes.changes) events.push_back("apply " + std::string(change.control) + "=" + change.text);
  }
  void ShowMessage(std::string_view text) override { events.push_back("message " + std::string(text)); }
  // Answers at once with `answer`, which is true unless a test sets it otherwise, and records the
  // question so that its place among the other events can be checked.
  bool Ask(std::string_view question) override {
    events.push_back("ask " + std::string(question));
    return answer;
  }
  // The task is kept, not run. A test runs it by hand and can so prove that nothing ran inside the
  // call to Post.
  void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  // Every call is recorded, also one that repeats the current state, so two "busy" in a row stay
  // visible to the tests.
  void ShowBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
  void ShowProgress(const devicelink::Progress &progress) override { events.push_back("progress " + progress.text); }
  void HideProgress() override { events.push_back("progress hidden"); }
  void CloseNow() override { events.push_back("close now"); }

  std::vector<std::string> events;
  std::vector<std::function<void()>> posted;
  bool answer = true;
};

class WindowLogicTest : public ::testing::Test {
 protected:
  // The logic gets plain pointers to the two recorders. A test may set either of them to null to
  // see how the logic behaves without it.
  WindowLogicTest() {
    logic_.SetSurface(&surface_);
    logic_.SetDeviceControl(&device_);
  }
  // Goes the way of a real click: the control's name gives the action, the logic performs it, and
  // the resulting changes come back to the test instead of being applied to a screen.
  Changes Click(std::string_view name) { return logic_.Perform(ClickAction(name)); }

  // The order of the members matters: logic_ is constructed with listing_, and device_ with
  // logic_, so each must be declared after the one it refers to.
  editor::ProgramListing listing_;
  WindowLogic logic_{listing_};
  RecordingSurface surface_;
  window_test::RecordingControl device_{logic_};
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

TEST_F(WindowLogicTest, ViewsAreHiddenBeforeTheChosenOneIsShown) {
  struct Row {
    const char *clicked;
    const char *shown;
  };
  // Each row must switch to a view that is not shown yet, because choosing the shown one gives no
  // visibility change. Option1 therefore comes last, when Text3 is shown, and leaves List1 shown
  // for the check after the loop.
  for (const Row row : {Row{"Option2", "List2"}, Row{"Option3", "Text3"}, Row{"Option1", "List1"}}) {
    SCOPED_TRACE(row.clicked);
    std::vector<Change> visibility;
    for (const Change &change : Click(row.clicked).changes) {
      if (change.kind == Kind::SetVisible) visibility.push_back(change);
    }
    // Stops the test here on a wrong count, since the lines below index the vector up to 2.
    ASSERT_EQ(visibility.size(), 3u);
    // The first two changes must hide, and neither may concern the view about to be shown. Their
    // order between themselves is left open.
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_FALSE(visibility[i].visible);
      EXPECT_NE(visibility[i].control, row.shown);
    }
    EXPECT_TRUE(visibility[2].visible);
    EXPECT_EQ(visibility[2].control, row.shown);
  }
  // Choosing the shown view again shows nothing new.
  for (const Change &change : Click("Option1").changes) EXPECT_NE(change.kind, Kind::SetVisible);
}

TEST_F(WindowLogicTest, UserSelectionsAndEditsReachTheModelWithoutChangingTheScreen) {
  Click("Grid11");
  Click("Grid12");
  // An action is made of command, entry, line and text, in this order. The control already shows
  // what the user did, so the logic must only update the model and hand back no changes.
  EXPECT_TRUE(logic_.Perform({Command::SelectLine, nullptr, 0}).changes.empty());
  EXPECT_EQ(listing_.SelectedLine(), std::optional<int>(0));
  EXPECT_TRUE(logic_.Perform({Command::EditListingText, nullptr, std::nullopt, "Notiz\r\n"}).changes.empty());
  EXPECT_EQ(listing_.ListingText(), "Notiz\r\n");
}

TEST_F(WindowLogicTest, DeviceButtonsStartTheirOperationAndTheWindowIsBusyUntilItEnds) {
  for (const window_test::DeviceButton &row : window_test::kDeviceButtons) {
    SCOPED_TRACE(row.button);
    // Cleared for each row, so that the comparisons below see exactly what this one button caused.
    device_.calls.clear();
    surface_.events.clear();
    const Changes changes = Click(row.button);
    EXPECT_EQ(device_.calls, std::vector<std::string>{row.operation});
    // Without `holds` the operation ends within the click, so both events are already there when
    // Click returns.
    EXPECT_EQ(surface_.events, (std::vector<std::string>{"busy", "idle"}));
    EXPECT_FALSE(changes.closeWindow);
    EXPECT_FALSE(logic_.Busy());
  }
  EXPECT_EQ(listing_.AddressCounter(), 0);
}

TEST_F(WindowLogicTest, EveryActionIsRefusedWhileADeviceOperationRuns) {
  // Keeps the operation running after Click has returned, until the test calls Finish().
  device_.holds = true;
  Click("Command190");
  ASSERT_TRUE(logic_.Busy());
  // Command190 is in the list as well: the operation that is running cannot be started a second
  // time.
  for (const char *name : {"Grid11", "Command195", "Command114", "Option2", "Command190", "Command89"}) {
    SCOPED_TRACE(name);
    const Changes changes = Click(name);
    EXPECT_TRUE(changes.refused);
    EXPECT_TRUE(changes.changes.empty());
  }
  EXPECT_TRUE(logic_.Perform({Command::EditListingText, nullptr, std::nullopt, "x"}).refused);
  EXPECT_TRUE(logic_.Perform({Command::SelectLine, nullptr, 0}).refused);
  // The one call is the start from above. The refused clicks reached neither the panel nor the
  // listing, as the unchanged counter, view and text show.
  EXPECT_EQ(device_.calls, std::vector<std::string>{"TransferProgram"});
  EXPECT_EQ(listing_.AddressCounter(), 0);
  EXPECT_EQ(listing_.VisibleView(), editor::View::ListingView);
  EXPECT_EQ(listing_.ListingText(), "");
  // Taken again once it has ended.
  device_.Finish();
  EXPECT_FALSE(logic_.Busy());
  EXPECT_FALSE(Click("Grid11").refused);
  EXPECT_EQ(listing_.AddressCounter(), 1);
}

TEST_F(WindowLogicTest, TheDeviceLinksRequestsReachTheSurfaceInOrder) {
  device_.holds = true;
  Click("Command197");
  // The logic is itself the window that the device link talks to. The calls below go through that
  // interface and must come out at the surface.
  devicelink::DeviceWindow &window = logic_;
  // The port number is read from Text2 and the page count from Text4, each through the surface's
  // LocalText.
  EXPECT_EQ(window.PortNumberText(), "text of Text2");
  EXPECT_EQ(window.PageCountText(), "text of Text4");
  window.SetPortStateCaption("geschlossen");
  window.ShowMessage("Schnittstelle nicht verfügbar");
  EXPECT_TRUE(window.Ask("Fortfahren?"));
  window.ShowProgress({"Seite auswählen", "Neustart – noch 0:03 min", 0, 0});
  EXPECT_TRUE(logic_.ProgressShown());
  window.SetOutputsCaption("A");
  // The operation ends without hiding its dialog first: it goes anyway.
  device_.Finish();
  EXPECT_FALSE(logic_.ProgressShown());
  // The end of the operation hides the dialog before it reports idle, so the window does not take
  // input again while the dialog is still up.
  EXPECT_EQ(surface_.events,
            (std::vector<std::string>{"busy", "apply Label11=geschlossen", "message Schnittstelle nicht verfügbar",
                                      "ask Fortfahren?", "progress Neustart – noch 0:03 min", "apply Label21=A",
                                      "progress hidden", "idle"}));
}

TEST_F(WindowLogicTest, AbbrechenReachesTheDeviceLink) {
  device_.holds = true;
  Click("Command190");
  logic_.Cancel();
  EXPECT_EQ(device_.calls, (std::vector<std::string>{"TransferProgram", "Cancel"}));
}

TEST_F(WindowLogicTest, PostedTasksGoToTheSurfaceWhileItIsSet) {
  int ran = 0;
  logic_.Post([&] { ++ran; });
  // Checked with ASSERT because the task is taken from the vector by index below.
  ASSERT_EQ(surface_.posted.size(), 1u);
  EXPECT_EQ(ran, 0);  // never inside the call
  surface_.posted[0]();
  EXPECT_EQ(ran, 1);
  // Without a surface there is nowhere to queue a task, so the count stays at the one posted
  // before.
  logic_.SetSurface(nullptr);
  logic_.Post([&] { ++ran; });
  EXPECT_EQ(surface_.posted.size(), 1u);
}

TEST_F(WindowLogicTest, ClosingTheWindowWaitsUntilThePortIsClosed) {
  // Closing takes two steps. The first request only starts closing the port and is neither refused
  // nor granted; a request made after Closed() is granted.
  const Changes first = logic_.Perform({Command::CloseWindow});
  EXPECT_EQ(device_.calls, std::vector<std::string>{"WindowClosing"});
  EXPECT_FALSE(first.closeWindow);
  EXPECT_FALSE(first.refused);
  EXPECT_TRUE(logic_.Busy());
  // Asked again before the port is closed: not yet, and nothing more is called.
  EXPECT_FALSE(logic_.Perform({Command::CloseWindow}).closeWindow);
  EXPECT_TRUE(Click("Grid11").refused);
  EXPECT_EQ(device_.calls, std::vector<std::string>{"WindowClosing"});
  device_.Closed();
  // No "idle" comes in between: the window stays busy from the first request until it is told to
  // close.
  EXPECT_EQ(surface_.events, (std::vector<std::string>{"busy", "close now"}));
  EXPECT_TRUE(logic_.Perform({Command::CloseWindow}).closeWindow);
}

TEST_F(WindowLogicTest, ClosingDuringAnOperationStopsItAndStaysBusyUntilThePortIsClosed) {
  device_.holds = true;
  Click("Command190");
  const Changes changes = logic_.Perform({Command::CloseWindow});
  EXPECT_FALSE(changes.refused);
  EXPECT_FALSE(changes.closeWindow);
  EXPECT_EQ(device_.calls, (std::vector<std::string>{"TransferProgram", "WindowClosing"}));
  // The end of the operation does not end the busy state here, because the port is still to be
  // closed.
  device_.Finish();
  EXPECT_TRUE(logic_.Busy());
  device_.Closed();
  // The first "busy" comes from the transfer, the second from the close request. Finish() adds no
  // "idle", since the close is still pending.
  EXPECT_EQ(surface_.events, (std::vector<std::string>{"busy", "busy", "close now"}));
  EXPECT_TRUE(logic_.Perform({Command::CloseWindow}).closeWindow);
}

TEST_F(WindowLogicTest, WithoutADeviceLinkTheDeviceButtonsDoNothingAndTheWindowClosesAtOnce) {
  // With no device control there is no port to wait for, so the first close request is granted at
  // once.
  logic_.SetDeviceControl(nullptr);
  const Changes changes = Click("Command190");
  EXPECT_TRUE(changes.changes.empty());
  EXPECT_FALSE(logic_.Busy());
  EXPECT_TRUE(logic_.Perform({Command::CloseWindow}).closeWindow);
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

TEST_F(WindowLogicTest, FileCommandsAreRefusedWhileADeviceOperationRuns) {
  // One instruction is in the listing, so a refusal below cannot come from an empty program.
  Click("Grid11");
  device_.holds = true;
  Click("Command190");
  std::vector<Changes> during;
  for (const Command command :
       {Command::OpenProgram, Command::SaveProgram, Command::SaveProgramAs, Command::ExportListing}) {
    // The fixture sets no file dialogs, so the refusal has to come before the logic would need
    // one.
    during.push_back(logic_.Perform({command}));
  }
  during.push_back(logic_.Perform(OpenFileAction("program.hex")));
  ASSERT_EQ(during.size(), 5u);
  for (const Changes &changes : during) {
    EXPECT_TRUE(changes.refused);
    EXPECT_FALSE(changes.closeWindow);
  }
  EXPECT_EQ(device_.calls, std::vector<std::string>{"TransferProgram"});
  // Ends the held operation before the fixture is torn down.
  device_.Finish();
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
