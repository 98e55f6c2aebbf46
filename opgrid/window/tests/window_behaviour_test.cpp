// SPDX-License-Identifier: MIT
// The window's behaviour, written once and run on every renderer (Qt
// offscreen, Win32 under Wine) through RendererDriver: the start-up state and
// the geometry as the layout table gives them, the tab order, and what each
// click does to the lists, the text and the views, and which device operation
// it starts; and, over the program's device link and the recording lineio
// double, the window during a device operation: busy, with its progress
// dialog, "Abbrechen" and the close. Expected values come from the layout
// table, its scaling, the instruction catalogue and the progress plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../editor/tests/test_folder.h"
#include "editor/instruction_catalogue.h"
#include "editor/program_listing.h"
#include "ports/port_texts.h"
#include "renderer_driver.h"
#include "window/device_texts.h"
#include "window/layout_table.h"

namespace {

using namespace opgrid::window;
using window_test::DrawnFont;
using window_test::MakeRendererDriver;
using window_test::RendererDriver;

class WindowBehaviour : public ::testing::Test {
 protected:
  void SetUp() override { window_ = MakeRendererDriver(); }
  void Fresh() { window_.reset(), window_ = MakeRendererDriver(); }
  void ClickAll(const std::vector<std::string> &names) {
    for (const std::string &name : names) window_->Click(name);
  }
  // A fresh window in which `clicks` compose a program that Ctrl+S saves as
  // `file`.
  void ComposeAndSave(const std::vector<std::string> &clicks, const std::filesystem::path &file) {
    Fresh();
    ClickAll(clicks);
    window_->Dialogs().saveNames.push_back(file);
    window_->PressShortcut("List1", 'S', false);
  }
  PixelRect Scaled(const TwipsRect &rect, ControlKind kind) const { return ScaleRect(rect, kind, window_->Dpi()); }

  std::unique_ptr<RendererDriver> window_;
};

void ExpectRect(const PixelRect &actual, const PixelRect &expected) {
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
}

// --- Start-up state and geometry ---------------------------------------------------

TEST_F(WindowBehaviour, OpensWithTheCaptionAndClientAreaOfTheLayout) {
  EXPECT_EQ(window_->Caption(), kWindowCaption);
  const PixelRect client = window_->ClientArea();
  EXPECT_EQ(client.width, ScaleTwips(kClientWidthTwips, window_->Dpi()));
  EXPECT_EQ(client.height, ScaleTwips(kClientHeightTwips, window_->Dpi()));
}

TEST_F(WindowBehaviour, EveryControlStartsAsTheTableSays) {
  for (const ControlSpec &spec : FormControls()) {
    SCOPED_TRACE(std::string(spec.name));
    EXPECT_EQ(window_->Visible(spec.name), spec.visibleAtStart);
    switch (spec.kind) {
      case ControlKind::ListBox:
        EXPECT_TRUE(window_->Lines(spec.name).empty());
        EXPECT_EQ(window_->SelectedLine(spec.name), std::nullopt);
        break;
      case ControlKind::OptionButton:
        EXPECT_EQ(window_->Marked(spec.name), spec.markedAtStart);
        EXPECT_EQ(window_->Text(spec.name), spec.text);
        break;
      case ControlKind::Line:
        break;
      default:
        EXPECT_EQ(window_->Text(spec.name), spec.text);
    }
  }
  int shown = 0;
  for (const GridButtonSpec &button : GridButtons()) {
    SCOPED_TRACE(button.name);
    EXPECT_EQ(window_->Visible(button.name), button.visible);
    EXPECT_EQ(window_->Text(button.name), button.entry->caption);
    shown += window_->Visible(button.name) ? 1 : 0;
  }
  EXPECT_EQ(shown, 181);
}

TEST_F(WindowBehaviour, EveryControlHasTheTablesRectangleAndFontAtTheWindowsDpi) {
  const int dpi = window_->Dpi();
  for (const ControlSpec &spec : FormControls()) {
    SCOPED_TRACE(std::string(spec.name));
    PixelRect expected = Scaled(spec.rect, spec.kind);
    if (!spec.parent.empty()) {
      // Positions inside a frame count from the frame's corner.
      const PixelRect frame = Scaled(FindControl(spec.parent)->rect, ControlKind::Frame);
      expected.left += frame.left;
      expected.top += frame.top;
    }
    ExpectRect(window_->RectOf(spec.name), expected);
    if (spec.kind == ControlKind::Line) continue;
    const DrawnFont font = spec.font ? DrawnFont{std::string(spec.font->family),
                                                 ScaleFont(spec.font->hundredthsOfPoint, dpi), spec.font->bold}
                                     : window_->StandardFont();
    EXPECT_EQ(window_->FontOf(spec.name), font);
  }
  for (const GridButtonSpec &button : GridButtons()) {
    SCOPED_TRACE(button.name);
    ExpectRect(window_->RectOf(button.name), Scaled(button.rect, ControlKind::PushButton));
    EXPECT_EQ(window_->FontOf(button.name), window_->StandardFont());
  }
  // The last column ends at the client area's right edge.
  const PixelRect last = window_->RectOf(GridButtons().back().name);
  EXPECT_EQ(last.left + last.width, window_->ClientArea().width);
}

TEST_F(WindowBehaviour, TheTabKeyFollowsTheTablesOrder) {
  const std::vector<std::string_view> order = TabOrder();
  EXPECT_EQ(window_->TabChain(), std::vector<std::string>(order.begin(), order.end()));
}

// --- Clicks on the program model's buttons and the views ------------------------

struct ClickCase {
  const char *name;
  std::vector<std::string> clicks;
  std::vector<std::string> listing;
  std::vector<std::string> bytes;
  std::optional<int> selected;  // in List1
  const char *visible;          // the one of List1, List2, Text3 that is shown
  const char *marked;           // the option that is marked
  const char *listingText;      // the text of Text3
};

const ClickCase kClickCases[] = {
    {"first instruction", {"Grid11"}, {"0: 11  Port=1"}, {" 17"}, 0, "List1", "Option1", ""},
    {"instruction and call", {"Grid11", "GridDC"}, {"0: 11  Port=1", "1: DC  Call 0C"}, {" 17", " 220"}, 1, "List1",
     "Option1", ""},
    {"FF pair on an empty program", {"Command195"}, {"0: FF ", "1: FF "}, {" 255", " 255"}, 1, "List1", "Option1", ""},
    {"FF pair after five instructions",
     {"Grid11", "Grid12", "Grid13", "Grid14", "Grid15", "Command195"},
     {"0: 11  Port=1", "1: 12  Port=2", "2: 13 Port=3", "3: 14  Port=4", "4: 15  Port=5", "5: FF ", "6: FF "},
     {" 17", " 18", " 19", " 20", " 21", " 255", " 255"},
     6,
     "List1",
     "Option1",
     ""},
    // Removing the selected last line leaves no line selected.
    {"delete after the FF pair", {"Command195", "Command115"}, {"0: FF "}, {" 255"}, std::nullopt, "List1", "Option1",
     ""},
    {"delete down to nothing and once more", {"Grid11", "Grid12", "Command115", "Command115", "Command115"}, {}, {},
     std::nullopt, "List1", "Option1", ""},
    {"byte view", {"Grid11", "Option2"}, {"0: 11  Port=1"}, {" 17"}, 0, "List2", "Option2", ""},
    {"append while the byte view is shown", {"Option2", "GridDC"}, {"0: DC  Call 0C"}, {" 220"}, 0, "List2", "Option2",
     ""},
    {"appends and deletes keep the view", {"Option2", "Grid11", "Command195", "Command115"},
     {"0: 11  Port=1", "1: FF "}, {" 17", " 255"}, std::nullopt, "List2", "Option2", ""},
    {"listing text", {"Grid11", "GridDC", "Option3"}, {"0: 11  Port=1", "1: DC  Call 0C"}, {" 17", " 220"}, 1,
     "Text3", "Option3", "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n"},
    {"listing text of an empty program", {"Option3"}, {}, {}, std::nullopt, "Text3", "Option3", "\r\n"},
    {"= 0 echoes into the shown text",
     {"Grid11", "GridDC", "Option3", "Grid10"},
     {"0: 11  Port=1", "1: DC  Call 0C", "2: 10   Port=0"},
     {" 17", " 220", " 16"},
     2,
     "Text3",
     "Option3",
     "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n2: 10   Port=0\r\n"},
    {"= 0 echoes into the hidden text too", {"Grid10"}, {"0: 10   Port=0"}, {" 16"}, 0, "List1", "Option1",
     "0: 10   Port=0\r\n"},
    {"other instructions leave the shown text alone",
     {"Grid11", "Option3", "Grid12", "Grid7A"},
     {"0: 11  Port=1", "1: 12  Port=2", "2: 7A  Not A"},
     {" 17", " 18", " 122"},
     2,
     "Text3",
     "Option3",
     "0: 11  Port=1\r\n\r\n"},
    {"delete leaves the shown text alone", {"Grid11", "Option3", "Command115"}, {}, {}, std::nullopt, "Text3",
     "Option3", "0: 11  Port=1\r\n\r\n"},
    {"text, then bytes", {"Grid11", "Option3", "Option2"}, {"0: 11  Port=1"}, {" 17"}, 0, "List2", "Option2",
     "0: 11  Port=1\r\n\r\n"},
    {"new program from the byte view", {"Grid11", "Option2", "Command114"}, {}, {}, std::nullopt, "List1", "Option2",
     ""},
    {"new program from the text view", {"Grid11", "Option3", "Command114"}, {}, {}, std::nullopt, "List1", "Option3",
     ""},
    {"the marked option shows its view again after a new program", {"Option2", "Command114", "Option2"}, {}, {},
     std::nullopt, "List2", "Option2", ""},
    {"back to the listing", {"Grid11", "Option3", "Option1"}, {"0: 11  Port=1"}, {" 17"}, 0, "List1", "Option1",
     "0: 11  Port=1\r\n\r\n"},
};

TEST_F(WindowBehaviour, ClicksAppendInstructionsAndSwitchViews) {
  for (const ClickCase &row : kClickCases) {
    SCOPED_TRACE(row.name);
    Fresh();
    // "Neues Programm" asks first about a changed program; these rows discard it.
    window_->Dialogs().answers.push_back(window_test::ScriptedDialogs::SaveAnswer::Discard);
    ClickAll(row.clicks);
    EXPECT_EQ(window_->Lines("List1"), row.listing);
    EXPECT_EQ(window_->Lines("List2"), row.bytes);
    EXPECT_EQ(window_->SelectedLine("List1"), row.selected);
    EXPECT_EQ(window_->SelectedLine("List2"), std::nullopt);
    for (const char *view : {"List1", "List2", "Text3"}) {
      EXPECT_EQ(window_->Visible(view), std::string(view) == row.visible) << view;
    }
    for (const char *option : {"Option1", "Option2", "Option3"}) {
      EXPECT_EQ(window_->Marked(option), std::string(option) == row.marked) << option;
    }
    EXPECT_EQ(window_->Text("Text3"), row.listingText);
    EXPECT_TRUE(window_->DeviceCalls().empty());
  }
}

TEST_F(WindowBehaviour, EveryShownGridButtonAppendsItsOwnEntry) {
  int address = 0;
  for (const GridButtonSpec &button : GridButtons()) {
    if (!button.visible) continue;
    window_->Click(button.name);
    ++address;
  }
  const std::vector<std::string> lines = window_->Lines("List1");
  const std::vector<std::string> bytes = window_->Lines("List2");
  ASSERT_EQ(lines.size(), 181u);
  ASSERT_EQ(bytes.size(), 181u);
  int index = 0;
  for (const GridButtonSpec &button : GridButtons()) {
    if (!button.visible) continue;
    const opgrid::editor::CatalogueEntry &entry = *button.entry;
    SCOPED_TRACE(button.name);
    const auto at = static_cast<std::size_t>(index);
    EXPECT_EQ(lines[at], opgrid::editor::HexText(index) + std::string(entry.codeText) + std::string(entry.mnemonic));
    EXPECT_EQ(bytes[at], opgrid::editor::DecimalText(entry.value));
    ++index;
  }
  EXPECT_EQ(window_->SelectedLine("List1"), std::optional<int>(address - 1));
}

TEST_F(WindowBehaviour, ClickingALineSelectsItAndDeletingStillRemovesTheLast) {
  ClickAll({"Grid11", "Grid12", "Grid13"});
  window_->ClickLine("List1", 0);
  EXPECT_EQ(window_->SelectedLine("List1"), std::optional<int>(0));
  window_->Click("Command115");
  EXPECT_EQ(window_->Lines("List1"), (std::vector<std::string>{"0: 11  Port=1", "1: 12  Port=2"}));
  EXPECT_EQ(window_->Lines("List2"), (std::vector<std::string>{" 17", " 18"}));
  EXPECT_EQ(window_->SelectedLine("List1"), std::optional<int>(0));
  // Selecting changed nothing else.
  EXPECT_TRUE(window_->Visible("List1"));
  EXPECT_EQ(window_->Text("Text3"), "");
}

TEST_F(WindowBehaviour, TypedListingTextStaysUntilTheViewIsChosenAgain) {
  window_->Click("Option3");
  window_->Type("Text3", "Notiz");
  // A later echo goes after what the user typed ...
  window_->Click("Grid10");
  EXPECT_EQ(window_->Text("Text3"), "Notiz0: 10   Port=0\r\n");
  // ... and choosing the view again rebuilds the text without it.
  window_->Click("Option3");
  EXPECT_EQ(window_->Text("Text3"), "0: 10   Port=0\r\n\r\n");
}

// --- The device link behind the window ---------------------------------------------
// These run where the recording lineio double is the library the device link
// loads (under Wine: the folder with the double as lineio.dll).

using Bytes = std::vector<std::uint8_t>;
using window_test::DeviceGate;
using window_test::ShownProgress;

bool Is(const fake_lineio::Call &call, const std::string &text) { return call.Text() == text; }

class WindowDevice : public WindowBehaviour {
 protected:
  void TearDown() override {
    // A held device thread is let go before the window and its link go.
    gate_.reset();
    if (window_ && !window_->Closed() && window_->Busy()) window_->RunUntil([&] { return !window_->Busy(); });
  }
  // Holds the device thread at the `nth` call whose text is `text`.
  void HoldAt(const std::string &text, int nth = 1) {
    gate_.reset();
    window_->Lineio();  // loaded before the gate is set on it
    gate_ = std::make_unique<DeviceGate>(
        window_->Lineio(), [text](const fake_lineio::Call &call) { return Is(call, text); }, nth);
  }
  bool Held() { return window_->RunUntil([&] { return gate_->Reached(); }); }
  void Release() { gate_->Release(); }
  bool Idle() { return window_->RunUntil([&] { return !window_->Busy(); }); }
  // The calls after the first `from`.
  std::vector<std::string> CallsFrom(std::size_t from) {
    const std::vector<std::string> calls = window_->DeviceCalls();
    return from < calls.size() ? std::vector<std::string>(calls.begin() + static_cast<long>(from), calls.end())
                               : std::vector<std::string>{};
  }

  std::unique_ptr<DeviceGate> gate_;
};

struct OperationCase {
  const char *button;
  const char *firstCall;  // the first library call the operation makes
  std::size_t calls;      // with page count 0 and the program "0: 11  Port=1"
};

const OperationCase kOperations[] = {
    {"Command188", "OPENCOM(COM1:19200,N,8,1)", 3}, {"Command189", "CLOSECOM", 1},
    {"Command89", "TXD(1)", 4},                     {"Command90", "RTS(1)", 8},
    {"Command197", "RTS(1)", 7 + 4},                {"Command190", "DTR(1)", (2 + 2 + 2 + 2 + 1 + 1) * 4 + 4},
};

TEST_F(WindowDevice, DevicePanelButtonsRunTheirOperationOnTheDeviceThread) {
  for (const OperationCase &row : kOperations) {
    SCOPED_TRACE(row.button);
    Fresh();
    window_->Lineio().answers["OPENCOM"] = 1;
    window_->Click("Grid11");
    window_->Click(row.button);
    ASSERT_TRUE(Idle());
    const std::vector<std::string> calls = window_->DeviceCalls();
    ASSERT_EQ(calls.size(), row.calls);
    EXPECT_EQ(calls[0], row.firstCall);
    EXPECT_TRUE(window_->Messages().empty());
    // The device link only reads the program.
    EXPECT_EQ(window_->Lines("List1"), std::vector<std::string>{"0: 11  Port=1"});
    EXPECT_FALSE(window_->ShowsBusy());
  }
}

TEST_F(WindowDevice, ResetAndS2ShowTheBusyCursorButNoProgressDialog) {
  for (const char *button : {"Command89", "Command90"}) {
    SCOPED_TRACE(button);
    Fresh();
    HoldAt(std::string(button) == "Command89" ? "DELAY(200)" : "DELAY(600)");
    window_->Click(button);
    ASSERT_TRUE(Held());
    EXPECT_TRUE(window_->Busy());
    EXPECT_TRUE(window_->ShowsBusy());
    EXPECT_EQ(window_->Progress(), std::nullopt);
    Release();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(window_->ShowsBusy());
  }
}

TEST_F(WindowDevice, ClicksDuringAnOperationChangeNothing) {
  window_->Click("Grid11");
  HoldAt("DTR(1)", 3);
  window_->Click("Command190");
  ASSERT_TRUE(Held());
  EXPECT_TRUE(window_->ShowsBusy());
  // Every control that would change the program, the view or start another
  // operation; the typed text does not reach the model either.
  window_->Click("Grid12");
  window_->Click("Command195");
  window_->Click("Command115");
  window_->Click("Command114");
  window_->Click("Option2");
  window_->Click("Command190");
  window_->Click("Command89");
  Release();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(window_->Lines("List1"), std::vector<std::string>{"0: 11  Port=1"});
  EXPECT_TRUE(window_->Visible("List1"));
  EXPECT_TRUE(window_->Marked("Option1"));
  // One transfer of 0x11 and the closing 0, nothing after it.
  const std::vector<std::string> calls = window_->DeviceCalls();
  EXPECT_EQ(calls.size(), static_cast<std::size_t>((2 + 1 + 2 + 1 + 1 + 1 + 1 + 1) * 4 + 4));
  EXPECT_EQ(calls.back(), "DCD");
  // Taken again afterwards.
  window_->Click("Grid12");
  EXPECT_EQ(window_->Lines("List1").size(), 2u);
}

struct ProgressCase {
  const char *name;
  const char *pageCount;
  const char *button;
  const char *holdAt;  // the device thread is held at the first such call
  ProgressPlan plan;
};

TEST_F(WindowDevice, LongOperationsShowTheirProgressFromThePlan) {
  const ProgressCase cases[] = {
      {"transfer", "0", "Command190", "DTR(1)", ProgressPlan::Transfer(Bytes{0x11, 0xDC, 0})},
      {"page selection", "2", "Command197", "RTS(1)", ProgressPlan::PageSelection(2)},
  };
  for (const ProgressCase &row : cases) {
    SCOPED_TRACE(row.name);
    Fresh();
    window_->Click("Grid11");
    window_->Click("GridDC");
    window_->Type("Text4", row.pageCount);
    HoldAt(row.holdAt);
    window_->Click(row.button);
    ASSERT_TRUE(Held());
    ASSERT_TRUE(window_->RunUntil([&] { return window_->Progress().has_value(); }));
    const Progress planned = row.plan.At(0, 0);
    const ShownProgress shown = *window_->Progress();
    EXPECT_EQ(shown.title, planned.title);
    EXPECT_EQ(shown.text, planned.text);
    EXPECT_EQ(shown.percent, 0);
    EXPECT_TRUE(shown.cancelEnabled);
    Release();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window_->Progress(), std::nullopt);
    EXPECT_TRUE(window_->Messages().empty());
  }
}

TEST_F(WindowDevice, ProgressFollowsThePlanByteByByte) {
  window_->Click("Grid11");
  window_->Click("GridDC");
  const ProgressPlan plan = ProgressPlan::Transfer(Bytes{0x11, 0xDC, 0});
  // The first press of byte 2 (0xDC): byte 1 (0x11) has taken its planned time.
  HoldAt("DTR(1)", 2 + 2 + 1);
  window_->Click("Command190");
  ASSERT_TRUE(Held());
  const Progress planned = plan.At(ProgressPlan::Transfer(Bytes{0x11}).TotalMs(), 1);
  ASSERT_TRUE(window_->RunUntil([&] { return window_->Progress() && window_->Progress()->text == planned.text; }))
      << (window_->Progress() ? window_->Progress()->text : "no dialog");
  EXPECT_EQ(window_->Progress()->percent, planned.percent);
}

TEST_F(WindowDevice, AbbrechenStopsAfterTheKeysReleaseAndSaysHowFarItGot) {
  window_->Click("Grid11");
  window_->Click("GridDC");
  // Held in the first press of byte 2.
  HoldAt("DTR(1)", 2 + 2 + 1);
  window_->Click("Command190");
  ASSERT_TRUE(Held());
  const std::size_t held = window_->DeviceCalls().size();
  ASSERT_TRUE(window_->RunUntil([&] { return window_->Progress().has_value(); }));
  window_->ClickAbbrechen();
  EXPECT_FALSE(window_->Progress()->cancelEnabled);
  Release();
  ASSERT_TRUE(Idle());
  // The press in hand ends with its release and its wait; then the outputs
  // are read, and nothing more is pressed.
  EXPECT_EQ(CallsFrom(held), (std::vector<std::string>{"DELAY(300)", "DTR(0)", "DELAY(300)", "CTS", "DSR", "RI", "DCD"}));
  EXPECT_EQ(window_->Messages(), std::vector<std::string>{"Übertragung abgebrochen nach Byte 1 von 3"});
  EXPECT_EQ(window_->Progress(), std::nullopt);
  EXPECT_FALSE(window_->ShowsBusy());
  EXPECT_EQ(window_->Lines("List1").size(), 2u);
}

TEST_F(WindowDevice, DuringAnOperationTheListingOffersNoFileCommandsAndADroppedFileIsNotOpened) {
  const opgrid::editor::testing::TestFolder folder;
  opgrid::editor::testing::WriteFile(folder / "other.hex", ":0100000012ED\r\n:00000001FF\r\n");
  window_->Click("Grid11");
  HoldAt("DTR(1)", 3);
  window_->Click("Command190");
  ASSERT_TRUE(Held());
  EXPECT_TRUE(window_->ContextMenu("List1", "").empty());
  window_->DropFile(folder / "other.hex");
  Release();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(window_->Lines("List1"), std::vector<std::string>{"0: 11  Port=1"});
  EXPECT_TRUE(window_->Dialogs().calls.empty());
  EXPECT_TRUE(window_->Messages().empty());
  // Offered and taken again afterwards.
  EXPECT_EQ(window_->ContextMenu("List1", "").size(), FileCommands().size() + 1);
  window_->Dialogs().answers.push_back(window_test::ScriptedDialogs::SaveAnswer::Discard);
  window_->DropFile(folder / "other.hex");
  EXPECT_EQ(window_->Lines("List1"), std::vector<std::string>{"0: 12  Port=2"});
}

TEST_F(WindowDevice, ClosingDuringAnOperationStopsItAndClosesThePortLast) {
  struct Row {
    const char *name;
    const char *button;
    const char *holdAt;
  };
  for (const Row row : {Row{"transfer", "Command190", "DTR(1)"}, Row{"page selection", "Command197", "DELAY(600)"},
                        Row{"reset", "Command89", "DELAY(200)"}}) {
    SCOPED_TRACE(row.name);
    Fresh();
    window_->Click("Grid11");
    window_->Type("Text4", "3");
    HoldAt(row.holdAt);
    window_->Click(row.button);
    ASSERT_TRUE(Held());
    // The changed program is not kept: the question is answered "Verwerfen".
    window_->Dialogs().answers.push_back(window_test::ScriptedDialogs::SaveAnswer::Discard);
    window_->Close();
    EXPECT_FALSE(window_->Closed());  // not before the port is closed
    Release();
    ASSERT_TRUE(window_->RunUntil([&] { return window_->Closed(); }));
    const std::vector<std::string> calls = window_->DeviceCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "CLOSECOM");
    // Every key is released before the close, and nothing is shown.
    int s1 = 0, s2 = 0;
    for (const std::string &call : calls) {
      s1 += call == "DTR(1)" ? 1 : call == "DTR(0)" ? -1 : 0;
      s2 += call == "RTS(1)" ? 1 : call == "RTS(0)" ? -1 : 0;
    }
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
    EXPECT_TRUE(window_->Messages().empty());
  }
}

TEST_F(WindowDevice, ClosingTheIdleWindowClosesThePort) {
  window_->Close();
  ASSERT_TRUE(window_->RunUntil([&] { return window_->Closed(); }));
  EXPECT_EQ(window_->DeviceCalls(), std::vector<std::string>{"CLOSECOM"});
}

TEST_F(WindowDevice, AFailedOpenShowsItsBoxBeforeTheClockIsCalibrated) {
  HoldAt("TIMEINIT");
  window_->Click("Command188");
  ASSERT_TRUE(Held());
  // The box has been shown and dismissed before the next call.
  EXPECT_EQ(window_->Messages(), std::vector<std::string>{"Schnittstelle nicht verfügbar"});
  EXPECT_EQ(window_->Text("Label11"), "geschlossen");
  EXPECT_EQ(window_->DeviceCalls(), (std::vector<std::string>{"OPENCOM(COM1:19200,N,8,1)", "TIMEINIT"}));
  Release();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(window_->DeviceCalls().back(), "TIMEOUTS(300)");
}

TEST_F(WindowDevice, ALongPageSelectionIsAskedAboutOverTheWindow) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Ja" : "Nein");
    Fresh();
    window_->answerYes = yes;
    window_->Type("Text4", "1000");
    if (yes) HoldAt("RTS(1)");
    window_->Click("Command197");
    if (yes) {
      ASSERT_TRUE(Held());
      ASSERT_TRUE(window_->RunUntil([&] { return window_->Progress().has_value(); }));
      EXPECT_EQ(window_->Progress()->title, "Seite auswählen");
      window_->ClickAbbrechen();
      Release();
    }
    ASSERT_TRUE(Idle());
    std::vector<std::string> expected{LongPageSelectionQuestion(1000)};
    if (yes) expected.push_back("Seitenwahl abgebrochen nach Seite 0 von 1000");
    EXPECT_EQ(window_->Messages(), expected);
    if (!yes) {
      EXPECT_TRUE(window_->DeviceCalls().empty());
    }
  }
}

// --- Keyboard ----------------------------------------------------------------------

using Key = RendererDriver::Key;

TEST_F(WindowBehaviour, TheTabKeyWalksItsStopsAndReachesOpenWithinTenPresses) {
  const std::vector<std::string_view> stops = TabStops();
  std::vector<std::string> walked{window_->Focused()};
  for (std::size_t press = 1; press <= stops.size(); ++press) {
    window_->Press(Key::Tab);
    walked.push_back(window_->Focused());
  }
  // The last press comes round to the first stop again.
  std::vector<std::string> expected(stops.begin(), stops.end());
  expected.push_back(std::string(stops.front()));
  EXPECT_EQ(walked, expected);
  const auto open = std::find(walked.begin(), walked.end(), "Command188");
  ASSERT_NE(open, walked.end());
  EXPECT_LE(open - walked.begin(), 10) << "Tab presses from the start to \"Open\"";
  // Shift+Tab walks back.
  window_->Press(Key::ShiftTab);
  EXPECT_EQ(window_->Focused(), stops.back());
}

TEST_F(WindowBehaviour, ArrowKeysMoveInsideTheGridWhichIsOneTabStop) {
  while (window_->Focused() != kGridEntry && window_->Focused() != "Text2") window_->Press(Key::Tab);
  ASSERT_EQ(window_->Focused(), kGridEntry);
  // Along row 0, which has no buttons in the columns 5 to 7 and C, down
  // column 9 and back along row 3.
  const struct {
    Key key;
    const char *focused;
  } kMoves[] = {
      {Key::Left, "Grid10"}, {Key::Up, "Grid10"},    {Key::Right, "Grid20"}, {Key::Right, "Grid30"},
      {Key::Right, "Grid40"}, {Key::Right, "Grid80"}, {Key::Right, "Grid90"}, {Key::Down, "Grid91"},
      {Key::Down, "Grid92"},  {Key::Down, "Grid93"},  {Key::Left, "Grid83"},  {Key::Left, "Grid73"},
      {Key::End, "GridD3"},   {Key::Home, "Grid13"},  {Key::Up, "Grid12"},
  };
  for (const auto &move : kMoves) {
    window_->Press(move.key);
    EXPECT_EQ(window_->Focused(), move.focused);
  }
  // Space clicks the button with the focus, and so does Enter.
  window_->Press(Key::Space);
  EXPECT_EQ(window_->Lines("List1"), std::vector<std::string>{"0: 12  Port=2"});
  window_->Press(Key::Enter);
  EXPECT_EQ(window_->Lines("List1"), (std::vector<std::string>{"0: 12  Port=2", "1: 12  Port=2"}));
  // One Tab leaves the grid; Shift+Tab comes back to the button left last.
  window_->Press(Key::Tab);
  EXPECT_EQ(window_->Focused(), "Command195");
  window_->Press(Key::ShiftTab);
  EXPECT_EQ(window_->Focused(), "Grid12");

  // The views are one stop too: the arrow keys choose among them, and the
  // Tab key comes back to the one chosen.
  while (window_->Focused() != "Option1" && window_->Focused() != "Text2") window_->Press(Key::Tab);
  ASSERT_EQ(window_->Focused(), "Option1");
  window_->Press(Key::Down);
  EXPECT_EQ(window_->Focused(), "Option2");
  EXPECT_TRUE(window_->Marked("Option2"));
  EXPECT_TRUE(window_->Visible("List2"));
  window_->Press(Key::Tab);
  EXPECT_EQ(window_->Focused(), "Text4");
  window_->Press(Key::ShiftTab);
  EXPECT_EQ(window_->Focused(), "Option2");
}

TEST_F(WindowDevice, EnterInThePortBoxAndTheAccessKeysStartTheirOperations) {
  // Alt+M goes to the port box without opening anything; Enter there opens.
  window_->Lineio().answers["OPENCOM"] = 1;
  window_->PressAlt('M');
  EXPECT_EQ(window_->Focused(), "Text2");
  EXPECT_TRUE(window_->DeviceCalls().empty());
  window_->Press(Key::Enter);
  ASSERT_TRUE(window_->RunUntil([&] { return !window_->Busy(); }));
  EXPECT_EQ(window_->DeviceCalls(), (std::vector<std::string>{"OPENCOM(COM1:19200,N,8,1)", "TIMEINIT", "TIMEOUTS(300)"}));
  EXPECT_EQ(window_->Text("Text2"), "1");

  // Each access key starts its operation: told apart by its first library
  // call and by how many calls it makes (an empty program, page count 0).
  const struct {
    char letter;
    const char *firstCall;
    std::size_t calls;
  } kKeys[] = {{'O', "OPENCOM(COM1:19200,N,8,1)", 3}, {'C', "CLOSECOM", 1}, {'R', "TXD(1)", 4},
               {'S', "RTS(1)", 8},                     {'A', "RTS(1)", 7 + 4}, {'Y', "DTR(1)", 4 * 4 + 4}};
  for (const auto &key : kKeys) {
    SCOPED_TRACE(std::string(1, key.letter));
    Fresh();
    window_->Lineio().answers["OPENCOM"] = 1;
    window_->PressAlt(key.letter);
    ASSERT_TRUE(window_->RunUntil([&] { return !window_->Busy(); }));
    const std::vector<std::string> calls = window_->DeviceCalls();
    ASSERT_EQ(calls.size(), key.calls);
    EXPECT_EQ(calls[0], key.firstCall);
  }

  // The views, and Alt+L into the one shown.
  Fresh();
  window_->Click("Grid11");
  window_->PressAlt('B');
  EXPECT_TRUE(window_->Marked("Option2"));
  EXPECT_TRUE(window_->Visible("List2"));
  window_->PressAlt('L');
  EXPECT_EQ(window_->Focused(), "List2");
  window_->PressAlt('T');
  EXPECT_TRUE(window_->Visible("Text3"));
  window_->PressAlt('L');
  EXPECT_EQ(window_->Focused(), "Text3");
  window_->PressAlt('F');
  window_->PressAlt('Z');
  EXPECT_EQ(window_->Lines("List1"), (std::vector<std::string>{"0: 11  Port=1", "1: FF "}));
  window_->Dialogs().answers.push_back(window_test::ScriptedDialogs::SaveAnswer::Discard);
  window_->PressAlt('N');
  window_->PressAlt('P');
  EXPECT_TRUE(window_->Marked("Option1"));
  EXPECT_TRUE(window_->Lines("List1").empty());
}

// --- Screen readers ------------------------------------------------------------------

TEST_F(WindowBehaviour, ScreenReadersGetANameForEveryBoxAndButtonAndTheListingAsAList) {
  const struct {
    const char *control;
    const char *name;
  } kBoxes[] = {{"Text2", "Schnittstelle (COM-Nummer)"}, {"Text4", "Seitenzahl"}, {"Text3", "Listing als Text"},
                {"List1", "Listing"}, {"List2", "YKV-Bytes"}, {"Label21", "Ausgänge des Boards"}};
  for (const auto &box : kBoxes) EXPECT_EQ(window_->AccessibleName(box.control), box.name);
  // The outputs digit's name does not hide the digit.
  EXPECT_EQ(window_->AccessibleValue("Label21"), "0");
  for (const GridButtonSpec &button : GridButtons()) {
    if (!button.visible) continue;
    SCOPED_TRACE(button.name);
    EXPECT_EQ(window_->AccessibleName(button.name), button.accessibleName);
    EXPECT_EQ(window_->ToolTip(button.name), button.toolTip);
  }
  EXPECT_EQ(window_->AccessibleName("Grid10"), "= 0, Port=0");
  EXPECT_EQ(window_->ToolTip("GridDA"), "DA: Call 0A");
  // A button keeps its caption as its name and says its access key.
  EXPECT_EQ(window_->AccessibleName("Command188"), "Open");
  EXPECT_EQ(window_->AccessibleDescription("Command188"), "Alt+O");

  window_->Click("Grid11");
  window_->Click("GridDC");
  EXPECT_EQ(window_->AccessibleListItems("List1"), (std::vector<std::string>{"0: 11  Port=1", "1: DC  Call 0C"}));
  window_->Click("Command115");
  EXPECT_EQ(window_->AccessibleListItems("List1"), std::vector<std::string>{"0: 11  Port=1"});
}

// --- Program files ------------------------------------------------------------------

using opgrid::editor::testing::ReadFile;
using opgrid::editor::testing::TestFolder;
using opgrid::editor::testing::WriteFile;
using Answer = window_test::ScriptedDialogs::SaveAnswer;
using Lines = std::vector<std::string>;

const std::string kTitle(kWindowCaption);
const std::string kAsk = "ask " + std::string(opgrid::editor::kSaveChangesQuestion);
const std::string kOpenDialog = "open Intel-HEX (*.hex)";

// What the three views of the listing show.
struct Views {
  Lines listing;
  Lines bytes;
  std::optional<int> selected;
  std::string listingText;  // Text3 as it is, before the text view is chosen
  bool operator==(const Views &) const = default;
};

Views ViewsOf(const RendererDriver &window) {
  return {window.Lines("List1"), window.Lines("List2"), window.SelectedLine("List1"), window.Text("Text3")};
}

// Ways of reaching the file commands, each tried by the tables below.
enum class Way { Shortcut, ShortcutInTextBox, ListMenu, TextMenu };

void RunFileCommand(RendererDriver &window, Way way, Command command) {
  for (const FileCommand &file : FileCommands()) {
    if (file.command != command) continue;
    const std::string entry = std::string(file.menuText) + "\t" + file.shortcutText;
    switch (way) {
      case Way::Shortcut:
        window.PressShortcut("Grid11", file.key, file.shift);
        break;
      case Way::ShortcutInTextBox:
        window.PressShortcut("Text2", file.key, file.shift);
        break;
      case Way::ListMenu:
        window.ContextMenu(window.Visible("List2") ? "List2" : "List1", entry);
        break;
      case Way::TextMenu:
        window.Click("Option3");
        window.ContextMenu("Text3", entry);
        break;
    }
  }
}

struct ProgramCase {
  const char *name;
  std::vector<std::string> clicks;
};
const ProgramCase kPrograms[] = {
    {"one instruction", {"Grid11"}},
    {"the FF pair and an echoed = 0", {"Command195", "Grid10", "GridDC", "Grid10"}},
    {"an odd number of FF after a delete", {"Grid11", "Command195", "Command195", "Command115"}},
    {"every column", {"Grid11", "Grid22", "Grid33", "Grid44", "Grid55", "Grid66", "Grid77", "Grid87", "Grid99",
                      "GridAA", "GridBB", "GridCC", "GridDD", "GridE0"}},
};

TEST_F(WindowBehaviour, ASavedProgramOpensAgainWithTheViewsOfItsClicks) {
  const TestFolder folder;
  for (const ProgramCase &program : kPrograms) {
    SCOPED_TRACE(program.name);
    const auto file = folder / (std::string(program.name) + ".hex");
    ComposeAndSave(program.clicks, file);
    EXPECT_EQ(window_->Dialogs().TakeCalls(), Lines{"save Intel-HEX (*.hex) []"});
    EXPECT_EQ(window_->Caption(), std::string(program.name) + ".hex – " + kTitle);
    const Views clicked = ViewsOf(*window_);
    window_->Click("Option3");
    const std::string clickedText = window_->Text("Text3");

    // Opened in a fresh window in each of the ways a file is opened.
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(way);
      Fresh();
      if (way == 0) {
        window_->Dialogs().openNames.push_back(file);
        window_->PressShortcut("Text2", 'O', false);
        EXPECT_EQ(window_->Dialogs().TakeCalls(), Lines{kOpenDialog});
      } else if (way == 1) {
        window_->DropFile(file);
      } else {
        window_->Dialogs().openNames.push_back(file);
        window_->ContextMenu("List1", "Programm öffnen…\tStrg+O");
      }
      // The lines and the text as clicked; the last line selected, as after
      // clicking the buttons of the program's bytes one by one.
      const Views opened = ViewsOf(*window_);
      EXPECT_EQ(opened.listing, clicked.listing);
      EXPECT_EQ(opened.bytes, clicked.bytes);
      EXPECT_EQ(opened.listingText, clicked.listingText);
      EXPECT_EQ(opened.selected, std::optional<int>(static_cast<int>(clicked.listing.size()) - 1));
      EXPECT_EQ(window_->Caption(), std::string(program.name) + ".hex – " + kTitle);
      EXPECT_TRUE(window_->Messages().empty());
      window_->Click("Option3");
      EXPECT_EQ(window_->Text("Text3"), clickedText);
    }
  }
}

// What reaches the board is the same for a program opened from its file as
// for the program that was clicked and saved.
TEST_F(WindowDevice, AProgramOpenedFromItsFileTransfersTheBytesThatWereSaved) {
  const TestFolder folder;
  for (const ProgramCase &program : kPrograms) {
    SCOPED_TRACE(program.name);
    const auto file = folder / (std::string(program.name) + ".hex");
    ComposeAndSave(program.clicks, file);
    window_->Click("Command190");
    ASSERT_TRUE(Idle());
    const std::vector<std::string> saved = window_->DeviceCalls();
    // At least the closing byte 0 and the read-back.
    ASSERT_GE(saved.size(), 4u * 4 + 4);

    Fresh();
    window_->Dialogs().openNames.push_back(file);
    window_->PressShortcut("Text2", 'O', false);
    ASSERT_TRUE(window_->Messages().empty());
    window_->Click("Command190");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window_->DeviceCalls(), saved);
  }
}

TEST_F(WindowBehaviour, TheCaptionNamesTheFileAndMarksUnsavedChanges) {
  const TestFolder folder;
  EXPECT_EQ(window_->Caption(), kTitle);
  window_->Click("Grid11");
  EXPECT_EQ(window_->Caption(), kTitle);  // no file yet
  window_->Dialogs().saveNames.push_back(folder / "blink.hex");
  window_->PressShortcut("List1", 'S', false);
  EXPECT_EQ(window_->Caption(), "blink.hex – " + kTitle);
  window_->Click("Grid12");
  EXPECT_EQ(window_->Caption(), "*blink.hex – " + kTitle);
  window_->Click("Command115");  // back to what was saved
  EXPECT_EQ(window_->Caption(), "blink.hex – " + kTitle);
  window_->Click("Command114");  // a new program belongs to no file
  EXPECT_EQ(window_->Caption(), kTitle);
}

TEST_F(WindowBehaviour, SaveAsAndExportAskForANameEveryTime) {
  const TestFolder folder;
  for (const Way way : {Way::Shortcut, Way::ShortcutInTextBox, Way::ListMenu, Way::TextMenu}) {
    SCOPED_TRACE(static_cast<int>(way));
    Fresh();
    ClickAll({"Grid11", "Grid10"});
    window_->Dialogs().saveNames.push_back(folder / "a.hex");
    RunFileCommand(*window_, way, Command::SaveProgram);
    window_->Dialogs().saveNames.push_back(folder / "b.hex");
    RunFileCommand(*window_, way, Command::SaveProgramAs);
    EXPECT_EQ(window_->Caption(), "b.hex – " + kTitle);
    window_->Dialogs().saveNames.push_back(folder / "b.txt");
    RunFileCommand(*window_, way, Command::ExportListing);
    EXPECT_EQ(window_->Dialogs().TakeCalls(),
              (Lines{"save Intel-HEX (*.hex) []", "save Intel-HEX (*.hex) [a.hex]", "save Text (*.txt) [b.txt]"}));
    EXPECT_EQ(ReadFile(folder / "a.hex"), ReadFile(folder / "b.hex"));
    EXPECT_EQ(ReadFile(folder / "a.hex"), ":020000001110DD\r\n:00000001FF\r\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "0: 11  Port=1\r\n1: 10   Port=0\r\n\r\n");
    EXPECT_TRUE(window_->Messages().empty());
  }
}

struct CloseCase {
  const char *name;
  std::vector<std::string> clicks;
  bool saveFirst;                 // saved as a file before the clicks
  std::vector<Answer> answers;    // to the question
  std::vector<bool> saveDialog;   // a name is given (true) or the dialog cancelled
  bool asked;
  bool closes;
};
const CloseCase kCloseCases[] = {
    {"empty program", {}, false, {}, {}, false, true},
    {"changed, Verwerfen", {"Grid11"}, false, {Answer::Discard}, {}, true, true},
    {"changed, Abbrechen", {"Grid11"}, false, {Answer::Cancel}, {}, true, false},
    {"changed, Speichern", {"Grid11"}, false, {Answer::Save}, {true}, true, true},
    {"changed, Speichern, the dialog cancelled", {"Grid11"}, false, {Answer::Save}, {false}, true, false},
    {"saved and unchanged", {}, true, {}, {}, false, true},
    {"saved, then changed", {"Grid12"}, true, {Answer::Discard}, {}, true, true},
    {"changed, then deleted down to nothing", {"Grid11", "Command115"}, false, {}, {}, false, true},
};

// Over the device link and the lineio double: a close that goes ahead closes
// the port before the window goes.
TEST_F(WindowDevice, ClosingAsksOnlyWhenTheProgramWasChanged) {
  const TestFolder folder;
  for (const CloseCase &row : kCloseCases) {
    SCOPED_TRACE(row.name);
    Fresh();
    const auto file = folder / (std::string(row.name) + ".hex");
    if (row.saveFirst) {
      window_->Click("Grid11");
      window_->Dialogs().saveNames.push_back(file);
      window_->PressShortcut("List1", 'S', false);
      window_->Dialogs().TakeCalls();
    }
    ClickAll(row.clicks);
    for (const Answer answer : row.answers) window_->Dialogs().answers.push_back(answer);
    for (const bool named : row.saveDialog) {
      window_->Dialogs().saveNames.push_back(named ? std::optional(file) : std::nullopt);
    }
    window_->Close();
    const Lines calls = window_->Dialogs().TakeCalls();
    EXPECT_EQ(!calls.empty() && calls.front() == kAsk, row.asked);
    if (row.closes) {
      EXPECT_TRUE(window_->RunUntil([&] { return !window_->IsOpen(); }));
    }
    EXPECT_EQ(window_->IsOpen(), !row.closes);
    EXPECT_EQ(window_->DeviceCalls(), row.closes ? Lines{"CLOSECOM"} : Lines{});
    if (row.closes && !row.saveDialog.empty()) {
      EXPECT_TRUE(std::filesystem::exists(file));
    }
  }
}

TEST_F(WindowBehaviour, OpeningOverUnsavedChangesAsksFirst) {
  const TestFolder folder;
  WriteFile(folder / "other.hex", ":0100000012ED\r\n:00000001FF\r\n");
  window_->Click("Grid11");
  window_->Dialogs().answers.push_back(Answer::Cancel);
  window_->PressShortcut("List1", 'O', false);
  EXPECT_EQ(window_->Dialogs().TakeCalls(), Lines{kAsk});
  EXPECT_EQ(window_->Lines("List1"), Lines{"0: 11  Port=1"});
  window_->Dialogs().answers.push_back(Answer::Discard);
  window_->DropFile(folder / "other.hex");
  EXPECT_EQ(window_->Dialogs().TakeCalls(), Lines{kAsk});
  EXPECT_EQ(window_->Lines("List1"), Lines{"0: 12  Port=2"});
  EXPECT_EQ(window_->Caption(), "other.hex – " + kTitle);
}

struct BadFileCase {
  const char *name;
  const char *contents;  // nullptr: the file does not exist
  const char *message;   // a part of the message
};
const BadFileCase kBadFiles[] = {
    {"checksum", ":0100000012EE\r\n:00000001FF\r\n", "Zeile 1 eine falsche Prüfsumme"},
    {"record type", ":0100000012ED\r\n:00000006FA\r\n:00000001FF\r\n", "Typ 06"},
    {"no instruction", ":020000001100ED\r\n:00000001FF\r\n", "Adresse 1 das Byte 00"},
    {"not Intel HEX", "Port=1\r\n", "keine Intel-HEX-Datei"},
    {"missing", nullptr, "kann nicht gelesen werden"},
};

TEST_F(WindowBehaviour, ABadFileShowsItsMessageAndLeavesTheProgramAsItWas) {
  const TestFolder folder;
  for (const BadFileCase &row : kBadFiles) {
    SCOPED_TRACE(row.name);
    Fresh();
    const auto file = folder / (std::string(row.name) + ".hex");
    if (row.contents != nullptr) WriteFile(file, row.contents);
    ClickAll({"Grid11", "Grid10", "Option2"});
    const Views before = ViewsOf(*window_);
    window_->Dialogs().answers.push_back(Answer::Discard);
    window_->DropFile(file);
    EXPECT_EQ(ViewsOf(*window_), before);
    EXPECT_TRUE(window_->Visible("List2"));
    EXPECT_EQ(window_->Caption(), kTitle);
    const Lines messages = window_->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(row.message), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::string(row.name) + ".hex"), std::string::npos) << messages[0];
  }
}

TEST_F(WindowBehaviour, TheListingBoxesOfferTheFileCommandsInTheirContextMenu) {
  Lines fileEntries;
  for (const FileCommand &file : FileCommands()) fileEntries.push_back(std::string(file.menuText) + "\t" + file.shortcutText);
  EXPECT_EQ(fileEntries, (Lines{"Programm öffnen…\tStrg+O", "Programm speichern\tStrg+S",
                                "Speichern unter…\tStrg+Umschalt+S", "Listing exportieren…\tStrg+E"}));
  // The simulation window's entry after them.
  fileEntries.push_back("Simulation…\tF5");
  EXPECT_EQ(window_->ContextMenu("List1", ""), fileEntries);
  window_->Click("Option2");
  EXPECT_EQ(window_->ContextMenu("List2", ""), fileEntries);
  window_->Click("Option3");
  // The text box keeps its own commands (cut, copy, paste and more) first.
  const Lines text = window_->ContextMenu("Text3", "");
  ASSERT_GT(text.size(), fileEntries.size() + 2);
  EXPECT_EQ(Lines(text.end() - 5, text.end()), fileEntries);
  EXPECT_TRUE(window_->Dialogs().calls.empty());
}

// --- "Neues Programm" over unsaved changes -------------------------------------------
// It asks the question that closing asks, and empties the program only when
// the changes were saved or discarded.

struct NewProgramCase {
  const char *name;
  bool saveFirst;                  // "= 1" saved as the file before the clicks
  std::vector<std::string> clicks;
  std::vector<Answer> answers;     // to the question
  std::vector<bool> saveDialog;    // a name is given (true) or the dialog cancelled
  bool saveFails;                  // the name given is in a folder that does not exist
  bool asked;
  bool emptied;
  const char *fileAfter;           // the file's contents afterwards
};
const NewProgramCase kNewProgramCases[] = {
    {"empty program", false, {}, {}, {}, false, false, true, ""},
    {"saved and unchanged", true, {}, {}, {}, false, false, true, ":0100000011EE\r\n:00000001FF\r\n"},
    {"changed, Abbrechen", false, {"Grid11"}, {Answer::Cancel}, {}, false, true, false, ""},
    {"changed, Verwerfen", false, {"Grid11"}, {Answer::Discard}, {}, false, true, true, ""},
    {"changed, Speichern asks for a name", false, {"Grid11"}, {Answer::Save}, {true}, false, true, true,
     ":0100000011EE\r\n:00000001FF\r\n"},
    {"changed, Speichern, the dialog cancelled", false, {"Grid11"}, {Answer::Save}, {false}, false, true, false, ""},
    {"changed, Speichern, the save fails", false, {"Grid11"}, {Answer::Save}, {true}, true, true, false, ""},
    {"saved, then changed, Speichern saves to the file", true, {"Grid12"}, {Answer::Save}, {}, false, true, true,
     ":020000001112DB\r\n:00000001FF\r\n"},
};

TEST_F(WindowBehaviour, NeuesProgrammAsksFirstWhenTheProgramWasChanged) {
  const TestFolder folder;
  for (const NewProgramCase &row : kNewProgramCases) {
    SCOPED_TRACE(row.name);
    const auto file = folder / (std::string(row.name) + ".hex");
    const auto target = row.saveFails ? folder / "no folder" / "p.hex" : file;
    if (row.saveFirst) {
      ComposeAndSave({"Grid11"}, file);
    } else {
      Fresh();
    }
    ClickAll(row.clicks);
    window_->Dialogs().TakeCalls();
    for (const Answer answer : row.answers) window_->Dialogs().answers.push_back(answer);
    for (const bool named : row.saveDialog) {
      window_->Dialogs().saveNames.push_back(named ? std::optional(target) : std::nullopt);
    }
    const Lines before = window_->Lines("List1");
    const std::string caption = window_->Caption();

    window_->Click("Command114");
    const Lines calls = window_->Dialogs().TakeCalls();
    EXPECT_EQ(!calls.empty() && calls.front() == kAsk, row.asked);
    EXPECT_EQ(window_->Lines("List1"), row.emptied ? Lines{} : before);
    EXPECT_EQ(window_->Lines("List2").size(), window_->Lines("List1").size());
    EXPECT_EQ(window_->Caption(), row.emptied ? kTitle : caption);
    EXPECT_EQ(ReadFile(file), row.fileAfter);
    const Lines messages = window_->Messages();
    EXPECT_EQ(messages.size(), row.saveFails ? 1u : 0u);
    if (row.saveFails && !messages.empty()) {
      EXPECT_NE(messages[0].find("kann nicht gespeichert werden"), std::string::npos) << messages[0];
    }
    // The new program is unchanged: asked nothing again (a question would
    // find no answer and fail the test).
    if (row.emptied) window_->Click("Command114");
  }
}

// --- The port box ------------------------------------------------------------------
// Over a list of ports that the test gives the window, which reads it afresh
// every time: the port box's menu, Up and Down, its tooltip and description,
// and its text at start.

using opgrid::ports::Port;
using opgrid::ports::PortState;

Port PortOf(int number, std::string device, std::string description, PortState state = PortState::kPresent) {
  return {number, state, opgrid::ports::NoNumber::kNone, std::move(device), std::move(description), {}, {}, {}};
}

const Port kCom1 = PortOf(1, "/dev/ttyS0", "Serielle Schnittstelle");
const Port kCom3 = PortOf(3, "/dev/ttyUSB0", "FT232R USB UART (FTDI)");
// A map entry whose adapter is not plugged in: it keeps its number, but is
// not offered.
const Port kCom4 = PortOf(4, "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", "", PortState::kUnplugged);
const Port kCom5 = PortOf(5, "/dev/ttyUSB1", "USB Serial (1a86)");
const Port kCom9 = PortOf(9, "/dev/ttyUSB2", "CP2102 USB to UART Bridge Controller (Silicon Labs)");
const std::vector<Port> kPorts{kCom1, kCom3, kCom4, kCom5};

TEST_F(WindowDevice, ThePortBoxsMenuOffersThePortsThereAreAndTheOneChosenIsOpened) {
  window_->ports = kPorts;
  const Lines offered{"Vorhandene Schnittstellen", "COM1 – Serielle Schnittstelle", "COM3 – FT232R USB UART (FTDI)",
                      "COM5 – USB Serial (1a86)"};
  EXPECT_EQ(window_->ContextMenu("Text2", ""), offered);
  EXPECT_EQ(window_->ContextMenu("Text2", "", true), offered);
  window_->ContextMenu("Text2", "COM3 – FT232R USB UART (FTDI)");
  EXPECT_EQ(window_->Text("Text2"), "3");
  EXPECT_EQ(window_->AccessibleDescription("Text2"), "COM3: FT232R USB UART (FTDI), /dev/ttyUSB0");

  // Read again for the next menu: an adapter came, another went.
  window_->ports = {kCom1, kCom5, kCom9};
  EXPECT_EQ(window_->ContextMenu("Text2", "", true),
            (Lines{"Vorhandene Schnittstellen", "COM1 – Serielle Schnittstelle", "COM5 – USB Serial (1a86)",
                   "COM9 – CP2102 USB to UART Bridge Controller (Silicon Labs)"}));
  window_->ContextMenu("Text2", "COM5 – USB Serial (1a86)", true);
  EXPECT_EQ(window_->Text("Text2"), "5");
  window_->Lineio().answers["OPENCOM"] = 1;
  window_->Click("Command188");
  ASSERT_TRUE(Idle());
  ASSERT_FALSE(window_->DeviceCalls().empty());
  EXPECT_EQ(window_->DeviceCalls().front(), "OPENCOM(COM5:19200,N,8,1)");
  EXPECT_TRUE(window_->Messages().empty());
}

TEST_F(WindowBehaviour, UpAndDownInThePortBoxStepToTheNextOrPreviousPortThere) {
  window_->ports = kPorts;
  window_->PressAlt('M');
  ASSERT_EQ(window_->Focused(), "Text2");
  const struct {
    const char *typed;  // typed first, or nothing
    Key key;
    const char *shown;
  } kSteps[] = {
      {nullptr, Key::Up, "3"},   {nullptr, Key::Up, "5"},   {nullptr, Key::Up, "5"},  // none above 5: it stays
      {nullptr, Key::Down, "3"}, {nullptr, Key::Down, "1"}, {nullptr, Key::Down, "1"},
      {"4", Key::Up, "5"},       {"4", Key::Down, "3"},  // COM4 is not plugged in
      {"200", Key::Down, "5"},   {"x", Key::Up, "1"},       {"0", Key::Down, "5"},  // no port named: the ends
  };
  for (const auto &step : kSteps) {
    SCOPED_TRACE(std::string(step.typed != nullptr ? step.typed : "") + (step.key == Key::Up ? " Up" : " Down"));
    if (step.typed != nullptr) window_->Type("Text2", step.typed);
    window_->Press(step.key);
    EXPECT_EQ(window_->Text("Text2"), step.shown);
  }
  EXPECT_EQ(window_->AccessibleDescription("Text2"), "COM5: USB Serial (1a86), /dev/ttyUSB1");
  // The ports are read again at each press.
  window_->ports.push_back(kCom9);
  window_->Press(Key::Up);
  EXPECT_EQ(window_->Text("Text2"), "9");
  EXPECT_EQ(window_->ToolTip("Text2"), "COM9: CP2102 USB to UART Bridge Controller (Silicon Labs), /dev/ttyUSB2");
  EXPECT_TRUE(window_->DeviceCalls().empty());
}

// The texts for every kind of port are the port texts' tests; here the
// window shows them and follows what is typed.
TEST_F(WindowBehaviour, ThePortBoxsTooltipAndDescriptionSayWhatTheTypedNumberStandsFor) {
  window_->ports = kPorts;
  // What the box says once `typed` is typed: its description, which its
  // tooltip says too.
  const auto said = [&](const char *typed) {
    window_->Type("Text2", typed);
    const std::string description = window_->AccessibleDescription("Text2");
    EXPECT_EQ(window_->ToolTip("Text2"), description) << typed;
    return description;
  };
  EXPECT_EQ(said("3"), "COM3: FT232R USB UART (FTDI), /dev/ttyUSB0");
  EXPECT_EQ(said("7"), "COM7: nicht vorhanden");
  EXPECT_EQ(said("9"), "COM9: nicht vorhanden");
  // The adapter plugged in after the number was typed: the tooltip reads
  // the ports again as it shows, and the description follows.
  window_->ports.push_back(kCom9);
  const std::string plugged = "COM9: CP2102 USB to UART Bridge Controller (Silicon Labs), /dev/ttyUSB2";
  EXPECT_EQ(window_->ToolTip("Text2"), plugged);
  EXPECT_EQ(window_->AccessibleDescription("Text2"), plugged);
}

// "1" as the box always showed, but for the one port there is when that is
// not COM1 (the rule's cases are the port texts' tests); "Open" opens what
// the box shows, and a failed open keeps its message.
TEST_F(WindowDevice, AtStartThePortBoxNamesTheOnePortThereIsUnlessItIsCom1) {
  const struct {
    const char *name;
    std::vector<Port> ports;
    const char *text;
  } kCases[] = {
      {"no port", {}, "1"},
      {"one adapter beside an unplugged one", {kCom3, kCom4}, "3"},
      {"COM1 and an adapter", {kCom1, kCom3}, "1"},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.name);
    window_.reset();
    window_ = window_test::MakeRendererDriver(row.ports);
    EXPECT_EQ(window_->Text("Text2"), row.text);
    EXPECT_EQ(window_->AccessibleDescription("Text2"), opgrid::ports::PortBoxDescription(row.ports, row.text));
    window_->Click("Command188");
    ASSERT_TRUE(Idle());
    const Lines calls = window_->DeviceCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "OPENCOM(COM" + std::string(row.text) + ":19200,N,8,1)");
    EXPECT_EQ(window_->Messages(), Lines{"Schnittstelle nicht verfügbar"});
  }
}

}  // namespace
