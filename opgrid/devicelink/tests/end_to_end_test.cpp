// SPDX-License-Identifier: MIT
// The window with the real lineio on Linux, COM1 mapped to a pseudo-terminal
// in a temporary configuration folder. No test here opens /dev/ttyS*: every
// run maps COM1 first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness_run.h"
#include "pty_port.h"

namespace {

using devicelink_test::RunHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(EndToEnd, OpenHoldsThePortAndCloseReleasesIt) {
  devicelink_test::PtyPort pty;
  devicelink_test::PortMap map;
  map.Map(1, pty.SlavePath());
  map.Map(12, pty.SlavePath());
  const std::string probe = "probe:" + pty.SlavePath();
  const auto result = RunHarness({probe, "click:Command188", "show:Label11", probe,
                                  // COM12 leads to the same device; the second open replaces the first.
                                  "text:Text2=12", "click:Command188", "show:Label11", probe, "click:Command189",
                                  "show:Label11", probe},
                                 {{"LD_LIBRARY_PATH", REAL_LINEIO_DIR}, {"XDG_CONFIG_HOME", map.ConfigHome()}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_THAT(result.Values("message="), IsEmpty());
  EXPECT_THAT(result.Values("Label11="), ElementsAre("geöffnet", "geöffnet", "geschlossen"));
  EXPECT_THAT(result.Values("probe="), ElementsAre("free", "held", "held", "free"));
}

TEST(EndToEnd, APortMappedToNothingIsUnavailable) {
  devicelink_test::PortMap map;
  map.Map(1, map.ConfigHome() + "/no-such-device");
  const auto result = RunHarness({"click:Command188", "show:Label11"},
                                 {{"LD_LIBRARY_PATH", REAL_LINEIO_DIR}, {"XDG_CONFIG_HOME", map.ConfigHome()}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_THAT(result.Values("message="), ElementsAre("opgrid|Schnittstelle nicht verfügbar|1"));
  EXPECT_THAT(result.Values("Label11="), ElementsAre("geschlossen"));
}

}  // namespace
