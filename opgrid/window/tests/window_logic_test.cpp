// The window's logic without a toolkit: what each action does to the model
// and the device panel, the changes it hands to the renderer and their order,
// and the busy state while a device operation runs.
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
  std::string LocalText(std::string_view control) const override { return "text of " + std::string(control); }
  void Apply(const Changes &changes) override {
    for (const Change &change : changes.changes) events.push_back("apply " + std::string(change.control) + "=" + change.text);
  }
  void ShowMessage(std::string_view text) override { events.push_back("message " + std::string(text)); }
  bool Ask(std::string_view question) override {
    events.push_back("ask " + std::string(question));
    return false;
  }

  std::vector<std::string> events;
};

class WindowLogicTest : public ::testing::Test {
 protected:
  WindowLogicTest() {
    logic_.SetSurface(&surface_);
    logic_.SetDevicePanel(&panel_);
  }
  Changes Click(std::string_view name) { return logic_.Perform(ClickAction(name)); }

  editor::ProgramListing listing_;
  WindowLogic logic_{listing_};
  RecordingSurface surface_;
  window_test::RecordingPanel panel_;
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
  EXPECT_EQ(changes.changes, expected);
  EXPECT_FALSE(changes.refused);
  EXPECT_FALSE(changes.heldTheThread);
  EXPECT_EQ(listing_.AddressCounter(), 1);
}

TEST_F(WindowLogicTest, ViewsAreHiddenBeforeTheChosenOneIsShown) {
  struct Row {
    const char *clicked;
    const char *shown;
  };
  for (const Row row : {Row{"Option2", "List2"}, Row{"Option3", "Text3"}, Row{"Option1", "List1"}}) {
    SCOPED_TRACE(row.clicked);
    std::vector<Change> visibility;
    for (const Change &change : Click(row.clicked).changes) {
      if (change.kind == Kind::SetVisible) visibility.push_back(change);
    }
    ASSERT_EQ(visibility.size(), 3u);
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
  EXPECT_TRUE(logic_.Perform({Command::SelectLine, nullptr, 0}).changes.empty());
  EXPECT_EQ(listing_.SelectedLine(), std::optional<int>(0));
  EXPECT_TRUE(logic_.Perform({Command::EditListingText, nullptr, std::nullopt, "Notiz\r\n"}).changes.empty());
  EXPECT_EQ(listing_.ListingText(), "Notiz\r\n");
}

TEST_F(WindowLogicTest, DeviceButtonsRunTheirOperationAndHoldTheThread) {
  for (const window_test::DeviceButton &row : window_test::kDeviceButtons) {
    SCOPED_TRACE(row.button);
    panel_.calls.clear();
    const Changes changes = Click(row.button);
    EXPECT_EQ(panel_.calls, std::vector<std::string>{row.operation});
    EXPECT_TRUE(changes.heldTheThread);
    EXPECT_FALSE(changes.closeWindow);
  }
  EXPECT_EQ(listing_.AddressCounter(), 0);
}

TEST_F(WindowLogicTest, EveryActionIsRefusedWhileADeviceOperationRuns) {
  std::vector<Changes> during;
  panel_.whileWorking = [&] {
    EXPECT_TRUE(logic_.Busy());
    for (const char *name : {"Grid11", "Command195", "Command114", "Option2", "Command190"}) during.push_back(Click(name));
    during.push_back(logic_.Perform({Command::EditListingText, nullptr, std::nullopt, "x"}));
    during.push_back(logic_.Perform({Command::CloseWindow}));
  };
  Click("Command190");
  panel_.whileWorking = nullptr;
  EXPECT_FALSE(logic_.Busy());
  for (const Changes &changes : during) {
    EXPECT_TRUE(changes.refused);
    EXPECT_TRUE(changes.changes.empty());
    EXPECT_FALSE(changes.closeWindow);
  }
  EXPECT_EQ(panel_.calls, std::vector<std::string>{"TransferProgram"});
  EXPECT_EQ(listing_.AddressCounter(), 0);
  EXPECT_EQ(listing_.VisibleView(), editor::View::ListingView);
  EXPECT_EQ(listing_.ListingText(), "");
  // Taken again once it has ended.
  EXPECT_FALSE(Click("Grid11").refused);
  EXPECT_EQ(listing_.AddressCounter(), 1);
}

TEST_F(WindowLogicTest, TheDeviceLinksCaptionsAreOnTheScreenBeforeItsMessageShows) {
  panel_.whileWorking = [&] {
    devicelink::DeviceView &view = logic_;
    EXPECT_EQ(view.PortNumberText(), "text of Text2");
    EXPECT_EQ(view.PageCountText(), "text of Text4");
    view.SetPortStateCaption("geschlossen");
    view.ShowMessage("Schnittstelle nicht verfügbar");
    view.SetOutputsCaption("A");
  };
  const Changes changes = Click("Command188");
  EXPECT_EQ(surface_.events,
            (std::vector<std::string>{"apply Label11=geschlossen", "message Schnittstelle nicht verfügbar"}));
  // What came after the message is returned as usual, once.
  EXPECT_EQ(changes.changes, (std::vector<Change>{{Kind::SetText, "Label21", "A"}}));
}

TEST_F(WindowLogicTest, ClosingTheWindowClosesThePortThenLetsTheWindowGo) {
  const Changes changes = logic_.Perform({Command::CloseWindow});
  EXPECT_EQ(panel_.calls, std::vector<std::string>{"WindowClosing"});
  EXPECT_TRUE(changes.closeWindow);
  EXPECT_FALSE(changes.refused);
}

TEST_F(WindowLogicTest, WithoutADevicePanelTheDeviceButtonsDoNothing) {
  logic_.SetDevicePanel(nullptr);
  const Changes changes = Click("Command190");
  EXPECT_FALSE(changes.heldTheThread);
  EXPECT_TRUE(changes.changes.empty());
  EXPECT_TRUE(logic_.Perform({Command::CloseWindow}).closeWindow);
}

TEST(ClickActions, ControlsWithoutAClickHaveNoAction) {
  for (const char *name : {"List1", "List2", "Text3", "Text2", "Text4", "Label11", "Frame1", "Line1", "NoSuchControl"}) {
    EXPECT_EQ(ClickAction(name).command, Command::None) << name;
  }
  const Action grid = ClickAction("Grid5A");
  EXPECT_EQ(grid.command, Command::AppendInstruction);
  ASSERT_NE(grid.entry, nullptr);
  EXPECT_EQ(grid.entry->value, 0x5A);
}

TEST_F(WindowLogicTest, FileCommandsAreRefusedWhileADeviceOperationRuns) {
  Click("Grid11");
  std::vector<Changes> during;
  panel_.whileWorking = [&] {
    for (const Command command : {Command::OpenProgram, Command::SaveProgram, Command::SaveProgramAs,
                                  Command::ExportListing, Command::CloseWindow}) {
      during.push_back(logic_.Perform({command}));
    }
    during.push_back(logic_.Perform(OpenFileAction("program.hex")));
  };
  Click("Command190");
  ASSERT_EQ(during.size(), 6u);
  for (const Changes &changes : during) {
    EXPECT_TRUE(changes.refused);
    EXPECT_FALSE(changes.closeWindow);
  }
  EXPECT_EQ(panel_.calls, std::vector<std::string>{"TransferProgram"});
}

TEST(StartArguments, OneFileOrNothingElseIsRefused) {
  using Paths = std::vector<std::filesystem::path>;
  struct Row {
    const char *name;
    Paths arguments;
    bool valid;
    std::optional<std::filesystem::path> file;
  };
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
