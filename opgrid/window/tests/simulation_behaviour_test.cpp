// SPDX-License-Identifier: MIT
// The simulation window's behaviour, written once and run on every renderer
// (Qt offscreen, Win32 under Wine) through RendererDriver and its
// SimulationDriver: opened from the main window with F5 or its menu entry,
// one at a time, closed with the main window; a program composed in the grid
// run with Start, Stopp, Schritt and Zurücksetzen on ticks of a clock the
// test moves; the inputs, the marking where a run stopped, a program changed
// meanwhile; beside a device operation over the recording lineio double; the
// keyboard and screen readers. Expected values come from the simulation's
// layout table and its logic's rules.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "renderer_driver.h"
#include "simulator/simulation_layout.h"
#include "window/layout_table.h"

namespace {

using namespace std::chrono_literals;
using window_test::DeviceGate;
using window_test::MakeRendererDriver;
using window_test::RendererDriver;
using window_test::SimulationDriver;
using Lines = std::vector<std::string>;
using Role = SimulationDriver::Role;

// Port=1, wait 500 ms, Port=0, wait 500 ms, back to the start.
const Lines kBlinker{"Grid11", "Grid28", "Grid10", "Grid28", "Grid34"};

class SimulationWindow : public ::testing::Test {
 protected:
  void SetUp() override { window_ = MakeRendererDriver(); }
  void TearDown() override {
    gate_.reset();
    if (window_ && !window_->Closed() && window_->Busy()) window_->RunUntil([&] { return !window_->Busy(); });
  }
  SimulationDriver &Simulation() { return window_->Simulation(); }
  // Composes `clicks` in the grid and opens the simulation with F5.
  void Open(const Lines &clicks) {
    for (const std::string &click : clicks) window_->Click(click);
    window_->Press(RendererDriver::Key::F5);
    ASSERT_TRUE(Simulation().IsOpen());
    ASSERT_TRUE(Simulation().InFront());
  }

  std::unique_ptr<RendererDriver> window_;
  std::unique_ptr<DeviceGate> gate_;
};

TEST_F(SimulationWindow, F5AndTheMenuEntryOpenOneWindowWhichClosesWithTheMainWindow) {
  EXPECT_FALSE(Simulation().IsOpen());
  Open({"Grid11", "Grid28"});
  EXPECT_EQ(Simulation().WindowsShown(), 1);
  EXPECT_TRUE(Simulation().InFront());
  EXPECT_EQ(Simulation().Caption(), opgrid::simulator::kSimulationCaption);
  const opgrid::window::PixelRect client = Simulation().ClientArea();
  EXPECT_EQ(client.width, opgrid::window::ScaleTwips(opgrid::simulator::kClientWidthTwips, window_->Dpi()));
  EXPECT_EQ(client.height, opgrid::window::ScaleTwips(opgrid::simulator::kClientHeightTwips, window_->Dpi()));
  EXPECT_EQ(Simulation().Lines(), (Lines{"0: 11  Port=1", "1: 28 Wait 500 ms"}));
  EXPECT_EQ(Simulation().MarkedLine(), 0);

  // A second F5 brings the open window to the front, with its state.
  Simulation().Click("Step");
  window_->Activate();
  window_->Press(RendererDriver::Key::F5);
  EXPECT_TRUE(Simulation().InFront());
  EXPECT_EQ(Simulation().WindowsShown(), 1);
  EXPECT_EQ(Simulation().MarkedLine(), 1);

  // Closed, it opens afresh from the listing's menu, as the program now is.
  Simulation().Close();
  EXPECT_FALSE(Simulation().IsOpen());
  EXPECT_EQ(Simulation().WindowsShown(), 0);
  window_->Activate();
  window_->Click("Grid10");
  window_->ContextMenu("List1", "Simulation…\tF5");
  ASSERT_TRUE(Simulation().IsOpen());
  EXPECT_EQ(Simulation().WindowsShown(), 1);
  EXPECT_EQ(Simulation().Lines().size(), 3u);
  EXPECT_EQ(Simulation().MarkedLine(), 0);

  // The main window's close takes it along; the port was never touched.
  window_->Dialogs().answers.push_back(window_test::ScriptedDialogs::SaveAnswer::Discard);
  window_->Close();
  ASSERT_TRUE(window_->RunUntil([&] { return window_->Closed(); }));
  EXPECT_FALSE(Simulation().IsOpen());
  EXPECT_EQ(Simulation().WindowsShown(), 0);
  EXPECT_EQ(window_->DeviceCalls(), Lines{"CLOSECOM"});
}

TEST_F(SimulationWindow, AProgramComposedInTheGridRunsWithStartStoppSchrittAndZuruecksetzen) {
  Open(kBlinker);
  SimulationDriver &simulation = Simulation();
  EXPECT_FALSE(simulation.Enabled("Stop"));
  EXPECT_FALSE(simulation.Tick(1s));  // no run, no timer
  simulation.Click("Start");
  EXPECT_FALSE(simulation.Enabled("Start"));
  EXPECT_TRUE(simulation.Enabled("Stop"));
  ASSERT_TRUE(simulation.Tick(100ms));
  EXPECT_TRUE(simulation.On("Lamp0"));
  EXPECT_EQ(simulation.Text("PortDigit"), "1");
  EXPECT_EQ(simulation.MarkedLine(), 1);
  EXPECT_EQ(simulation.Text("RegPC"), "PC = 1");
  EXPECT_EQ(simulation.Text("BoardTime"), "Boardzeit: 0,100 s");
  ASSERT_TRUE(simulation.Tick(401ms));
  EXPECT_FALSE(simulation.On("Lamp0"));
  EXPECT_EQ(simulation.Text("PortDigit"), "0");
  EXPECT_EQ(simulation.MarkedLine(), 3);

  simulation.Click("Stop");
  EXPECT_FALSE(simulation.Tick(1s));
  EXPECT_EQ(simulation.Text("BoardTime"), "Boardzeit: 0,501 s");
  EXPECT_TRUE(simulation.Enabled("Start"));
  // Schritt: the wait in hand with all its time, then the jump back, then Port=1.
  const struct {
    int marked;
    const char *time;
    const char *digit;
  } kSteps[] = {{4, "Boardzeit: 1,000 s", "0"}, {0, "Boardzeit: 1,000 s", "0"}, {1, "Boardzeit: 1,000 s", "1"}};
  for (const auto &step : kSteps) {
    simulation.Click("Step");
    EXPECT_EQ(simulation.MarkedLine(), step.marked);
    EXPECT_EQ(simulation.Text("BoardTime"), step.time);
    EXPECT_EQ(simulation.Text("PortDigit"), step.digit);
  }

  // At 10×, then back to the start.
  simulation.Click("SpeedTen");
  simulation.Click("Start");
  ASSERT_TRUE(simulation.Tick(30ms));
  EXPECT_EQ(simulation.Text("BoardTime"), "Boardzeit: 1,300 s");
  simulation.Click("Reset");
  EXPECT_FALSE(simulation.Tick(1s));
  EXPECT_EQ(simulation.Text("BoardTime"), "Boardzeit: 0,000 s");
  EXPECT_EQ(simulation.Text("PortDigit"), "0");
  EXPECT_FALSE(simulation.On("Lamp0"));
  EXPECT_EQ(simulation.MarkedLine(), 0);
  EXPECT_TRUE(simulation.On("SpeedTen"));
  EXPECT_TRUE(window_->DeviceCalls().empty());
}

TEST_F(SimulationWindow, TheInputsReachTheRunningProgramAndShowTheirLevel) {
  // A = Din, Port = A, A = AD1, PWM = A, 1 ms, from the top.
  Open({"Grid64", "Grid54", "Grid69", "Grid59", "Grid20", "Grid35"});
  SimulationDriver &simulation = Simulation();
  simulation.Click("Start");
  simulation.Click("Din1");
  simulation.Click("Din3");
  simulation.Slide("Ad1", 9);
  EXPECT_EQ(simulation.Text("Din1"), "Din.1 = 1");
  EXPECT_TRUE(simulation.On("Din3"));
  EXPECT_FALSE(simulation.On("Din0"));
  EXPECT_EQ(simulation.Text("Ad1Label"), "AD1 = 9");
  EXPECT_EQ(simulation.Value("Ad1"), 9);
  ASSERT_TRUE(simulation.Tick(10ms));
  EXPECT_EQ(simulation.Text("PortDigit"), "A");
  EXPECT_TRUE(simulation.On("Lamp1"));
  EXPECT_FALSE(simulation.On("Lamp2"));
  EXPECT_TRUE(simulation.On("Lamp3"));
  EXPECT_EQ(simulation.Value("PwmBar"), 9);
  EXPECT_EQ(simulation.Text("PwmLabel"), "PWM = 9");

  simulation.Click("Din3");
  simulation.Click("S1");
  EXPECT_EQ(simulation.Text("Din3"), "Din.3 = 0");
  EXPECT_EQ(simulation.Text("S1"), "S1 = 1");
  EXPECT_TRUE(simulation.On("S1"));
  simulation.Slide("Ad1", 0);
  ASSERT_TRUE(simulation.Tick(10ms));
  EXPECT_EQ(simulation.Text("PortDigit"), "2");
  EXPECT_EQ(simulation.Value("PwmBar"), 0);
}

TEST_F(SimulationWindow, WhereARunStopsTheListingMarksTheLineAndTheMessageStandsInTheWindow) {
  const struct {
    const char *name;
    Lines clicks;
    int marked;
    const char *message;
  } kRows[] = {
      {"the FF instruction", {"Grid11", "Command195"}, 1, "An Adresse 1 steht FF, kein Befehl des Boards"},
      {"division by 0", {"Grid45", "Grid76"}, 1, "Division durch 0 an Adresse 1"},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.name);
    window_ = MakeRendererDriver();
    Open(row.clicks);
    SimulationDriver &simulation = Simulation();
    EXPECT_EQ(simulation.Text("Message"), "");
    simulation.Click("Start");
    ASSERT_TRUE(simulation.Tick(10ms));
    EXPECT_EQ(simulation.MarkedLine(), row.marked);
    EXPECT_EQ(simulation.Text("Message"), row.message);
    for (const char *button : {"Start", "Stop", "Step"}) EXPECT_FALSE(simulation.Enabled(button)) << button;
    EXPECT_FALSE(simulation.Tick(10ms));
    EXPECT_TRUE(window_->Messages().empty());  // no box
    simulation.Click("Reset");
    EXPECT_EQ(simulation.Text("Message"), "");
    EXPECT_EQ(simulation.MarkedLine(), 0);
  }
}

TEST_F(SimulationWindow, AProgramChangedInTheMainWindowIsTakenByZuruecksetzen) {
  Open({"Grid11"});
  SimulationDriver &simulation = Simulation();
  EXPECT_EQ(simulation.Text("Note"), "");
  window_->Activate();
  window_->Click("Grid12");
  EXPECT_EQ(simulation.Text("Note"), "Programm geändert – Zurücksetzen übernimmt es");
  EXPECT_EQ(simulation.Lines(), Lines{"0: 11  Port=1"});
  window_->Click("Command115");  // back as it was taken
  EXPECT_EQ(simulation.Text("Note"), "");
  window_->Click("Grid12");
  simulation.Click("Reset");
  EXPECT_EQ(simulation.Lines(), (Lines{"0: 11  Port=1", "1: 12  Port=2"}));
  EXPECT_EQ(simulation.Text("Note"), "");
  simulation.Click("Step");
  simulation.Click("Step");
  EXPECT_EQ(simulation.Text("PortDigit"), "2");
  EXPECT_EQ(simulation.MarkedLine(), std::nullopt);  // past the program
}

// Over the program's device link and the recording lineio double: the
// simulation opens and runs while a transfer holds the main window busy,
// and the transfer's calls are those it makes alone.
TEST_F(SimulationWindow, ItOpensAndRunsDuringADeviceOperationWhichItLeavesAlone) {
  for (const std::string &click : kBlinker) window_->Click(click);
  window_->Click("Command190");
  ASSERT_TRUE(window_->RunUntil([&] { return !window_->Busy(); }));
  const Lines alone = window_->DeviceCalls();

  window_ = MakeRendererDriver();
  for (const std::string &click : kBlinker) window_->Click(click);
  window_->Lineio();  // loaded before the gate is set on it
  gate_ = std::make_unique<DeviceGate>(
      window_->Lineio(), [](const fake_lineio::Call &call) { return call.Text() == "DTR(1)"; }, 3);
  window_->Click("Command190");
  // The progress dialog shows once its report has reached the window, which
  // may be after the device thread has got to the gate. F5 works there as in
  // the window.
  ASSERT_TRUE(window_->RunUntil([&] { return gate_->Reached() && window_->Progress().has_value(); }));
  ASSERT_TRUE(window_->Busy());
  window_->PressF5InTheProgressDialog();
  ASSERT_TRUE(Simulation().IsOpen());
  SimulationDriver &simulation = Simulation();
  simulation.Click("Start");
  simulation.Click("Din0");
  ASSERT_TRUE(simulation.Tick(600ms));
  EXPECT_EQ(simulation.Text("PortDigit"), "0");
  EXPECT_EQ(simulation.Text("Din0"), "Din.0 = 1");
  EXPECT_TRUE(window_->Busy());
  gate_->Release();
  ASSERT_TRUE(window_->RunUntil([&] { return !window_->Busy(); }));
  ASSERT_TRUE(simulation.Tick(401ms));
  EXPECT_EQ(simulation.Text("PortDigit"), "1");
  EXPECT_EQ(window_->DeviceCalls(), alone);
  EXPECT_TRUE(window_->Messages().empty());
}

TEST_F(SimulationWindow, EveryControlHasTheTablesRectangleAtTheWindowsDpi) {
  Open({});
  for (const opgrid::simulator::ControlSpec &spec : opgrid::simulator::SimulationControls()) {
    SCOPED_TRACE(std::string(spec.name));
    const auto scale = [&](const opgrid::window::TwipsRect &rect) {
      return opgrid::window::ScaleRect(rect, opgrid::window::ControlKind::Label, window_->Dpi());
    };
    opgrid::window::PixelRect expected = scale(spec.rect);
    if (!spec.parent.empty()) {
      const opgrid::window::PixelRect frame = scale(opgrid::simulator::FindSimulationControl(spec.parent)->rect);
      expected.left += frame.left;
      expected.top += frame.top;
    }
    const opgrid::window::PixelRect shown = Simulation().RectOf(spec.name);
    EXPECT_EQ(shown.left, expected.left);
    EXPECT_EQ(shown.top, expected.top);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
  }
}

TEST_F(SimulationWindow, TheKeyboardWorksEveryControlInTheTablesOrder) {
  Open(kBlinker);
  SimulationDriver &simulation = Simulation();
  const std::vector<std::string_view> order = opgrid::simulator::SimulationTabOrder();
  EXPECT_EQ(simulation.TabChain(), Lines(order.begin(), order.end()));

  // Alt+A starts and hands the focus to Stopp, where Space stops.
  simulation.PressAlt('A');
  EXPECT_EQ(simulation.Focused(), "Stop");
  ASSERT_TRUE(simulation.Tick(100ms));
  EXPECT_EQ(simulation.Text("PortDigit"), "1");
  simulation.Press(SimulationDriver::Key::Space);
  EXPECT_FALSE(simulation.Tick(100ms));
  EXPECT_EQ(simulation.Focused(), "Start");
  // Toggles and speeds by their keys, the arrow keys round the speeds.
  simulation.PressAlt('0');
  EXPECT_TRUE(simulation.On("Din0"));
  EXPECT_EQ(simulation.Focused(), "Din0");
  simulation.PressAlt('X');
  EXPECT_TRUE(simulation.On("SpeedTen"));
  simulation.Press(SimulationDriver::Key::Right);
  EXPECT_EQ(simulation.Focused(), "SpeedFastest");
  EXPECT_TRUE(simulation.On("SpeedFastest"));
  simulation.Press(SimulationDriver::Key::Right);
  EXPECT_EQ(simulation.Focused(), "SpeedReal");
  EXPECT_TRUE(simulation.On("SpeedReal"));
  EXPECT_FALSE(simulation.On("SpeedFastest"));
  // The sliders take the arrow keys themselves; Alt+L goes into the listing.
  simulation.PressAlt('D');
  EXPECT_EQ(simulation.Focused(), "Ad1");
  simulation.Press(SimulationDriver::Key::Right);
  EXPECT_EQ(simulation.Value("Ad1"), 1);
  EXPECT_EQ(simulation.Text("Ad1Label"), "AD1 = 1");
  simulation.PressAlt('L');
  EXPECT_EQ(simulation.Focused(), "Listing");
  simulation.Press(SimulationDriver::Key::Tab);
  EXPECT_EQ(simulation.Focused(), "Din0");
}

TEST_F(SimulationWindow, ScreenReadersGetANameAndARoleForEveryControlTheUserReads) {
  Open({"Grid11", "Grid28"});
  SimulationDriver &simulation = Simulation();
  simulation.Click("Step");
  simulation.Click("S2");
  const struct {
    const char *control;
    const char *name;
    Role role;
  } kControls[] = {
      {"Listing", "Programm", Role::List},         {"Lamp0", "Port.0 = 1", Role::StaticText},
      {"Lamp1", "Port.1 = 0", Role::StaticText},   {"PortDigit", "1", Role::StaticText},
      {"PwmBar", "PWM", Role::ProgressBar},        {"Din0", "Din.0", Role::ToggleButton},
      {"S2", "S2", Role::ToggleButton},            {"Ad1", "AD1", Role::Slider},
      {"Start", "Start", Role::PushButton},        {"Reset", "Zurücksetzen", Role::PushButton},
      {"SpeedFastest", "so schnell wie möglich", Role::OptionButton},
  };
  for (const auto &control : kControls) {
    SCOPED_TRACE(control.control);
    EXPECT_EQ(simulation.AccessibleName(control.control), control.name);
    EXPECT_EQ(simulation.AccessibleRole(control.control), control.role);
  }
  EXPECT_TRUE(simulation.AccessiblyChecked("S2"));
  EXPECT_FALSE(simulation.AccessiblyChecked("Din0"));
  EXPECT_EQ(simulation.AccessibleListItems("Listing"), simulation.Lines());
}

}  // namespace
