// SPDX-License-Identifier: MIT
#include "simulator/simulation_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace opgrid::simulator {
namespace {

bool Overlap(const TwipsRect &a, const TwipsRect &b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The rectangle in the client area's coordinates.
TwipsRect InClientArea(const ControlSpec &control) {
  TwipsRect rect = control.rect;
  if (!control.parent.empty()) {
    const ControlSpec *frame = FindSimulationControl(control.parent);
    if (frame == nullptr) return {-1, -1, 0, 0};
    rect.left += frame->rect.left;
    rect.top += frame->rect.top;
  }
  return rect;
}

TEST(SimulationLayout, ControlsHaveOwnNamesAndPlacesInsideTheWindowAndTheirFrame) {
  std::set<std::string> names;
  for (const ControlSpec &control : SimulationControls()) {
    SCOPED_TRACE(control.name);
    EXPECT_TRUE(names.insert(std::string(control.name)).second);
    const TwipsRect rect = InClientArea(control);
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.left + rect.width, kClientWidthTwips);
    EXPECT_LE(rect.top + rect.height, kClientHeightTwips);
    if (!control.parent.empty()) {
      const ControlSpec *frame = FindSimulationControl(control.parent);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->kind, ControlKind::Frame);
      EXPECT_LE(control.rect.left + control.rect.width, frame->rect.width);
      EXPECT_LE(control.rect.top + control.rect.height, frame->rect.height);
    }
  }
  // No two controls of the same level cover each other (a frame holds its options).
  const auto controls = SimulationControls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const bool framed = controls[i].name == controls[j].parent || controls[j].name == controls[i].parent;
      if (framed) continue;
      EXPECT_FALSE(Overlap(InClientArea(controls[i]), InClientArea(controls[j])))
          << controls[i].name << " and " << controls[j].name;
    }
  }
}

TEST(SimulationLayout, EveryControlTheUserWorksHasACommandANameAndItsOwnAccessKey) {
  std::set<char> keys;
  int options = 0;
  for (const ControlSpec &control : SimulationControls()) {
    SCOPED_TRACE(control.name);
    const bool worked = control.kind == ControlKind::PushButton || control.kind == ControlKind::ToggleButton ||
                        control.kind == ControlKind::OptionButton || control.kind == ControlKind::Slider ||
                        control.kind == ControlKind::ListBox;
    if (control.kind == ControlKind::Lamp || control.kind == ControlKind::Bar || worked) {
      EXPECT_FALSE(control.caption.empty() && control.accessibleName.empty());
    }
    if (!worked) {
      EXPECT_EQ(control.accessKey, 0);
      continue;
    }
    if (control.kind != ControlKind::ListBox) {
      EXPECT_NE(control.command, Command::None);
    }
    EXPECT_NE(control.accessKey, 0);
    EXPECT_TRUE(keys.insert(control.accessKey).second) << "access key " << control.accessKey << " twice";
    if (control.kind == ControlKind::OptionButton && control.markedAtStart) ++options;
  }
  EXPECT_EQ(options, 1);
}

TEST(SimulationLayout, TheTabKeyStopsAtTheControlsTheUserWorksAndOnceAtTheSpeeds) {
  const std::vector<std::string_view> stops = SimulationTabStops();
  EXPECT_EQ(stops, (std::vector<std::string_view>{"Listing", "Din0", "Din1", "Din2", "Din3", "S1", "S2", "Ad1",
                                                  "Ad2", "Start", "Stop", "Step", "Reset", "SpeedReal"}));
  std::vector<std::string_view> order = SimulationTabOrder();
  ASSERT_EQ(order.size(), stops.size() + 2);
  EXPECT_EQ(std::vector<std::string_view>(order.end() - 2, order.end()),
            (std::vector<std::string_view>{"SpeedTen", "SpeedFastest"}));
}

TEST(SimulationLayout, TheWindowGoesBesideTheMainWindowWhereTheScreenHasRoom) {
  const ScreenRect work{0, 0, 1920, 1040};
  const struct {
    const char *name;
    ScreenRect main;
    ScreenRect work;
    ScreenRect placed;
  } kRows[] = {
      {"room on the right", {500, 200, 820, 590}, work, {1320, 200, 550, 480}},
      {"right to the edge", {550, 200, 820, 590}, work, {1370, 200, 550, 480}},
      {"only on the left", {1000, 200, 820, 590}, work, {450, 200, 550, 480}},
      {"no room: at the right edge", {100, 100, 820, 590}, {0, 0, 1024, 768}, {474, 100, 550, 480}},
      {"kept whole at the bottom", {0, 700, 820, 300}, work, {820, 560, 550, 480}},
      {"never above the work area", {0, -50, 820, 590}, {0, 30, 1920, 1010}, {820, 30, 550, 480}},
      {"a work area that does not start at 0", {1940, 200, 820, 590}, {1920, 0, 1920, 1040},
       {2760, 200, 550, 480}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PlaceBeside(row.main, 550, 480, row.work), row.placed);
  }
}

}  // namespace
}  // namespace opgrid::simulator
