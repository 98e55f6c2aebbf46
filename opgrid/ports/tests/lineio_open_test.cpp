// SPDX-License-Identifier: MIT
// The number an adapter gets is the number through which lineio opens it:
// the map entry written for a fake tree whose adapter's device node is a
// pseudo-terminal, opened by the library itself.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include "fake_system.h"
#include "lineio.h"
#include "ports/port_list.h"
#include "pty_support.h"

namespace opgrid::ports {
namespace {

TEST(LinuxPortList, LineioOpensTheAdapterThroughTheNumberItGot) {
  testing::FakeSystem system;
  ptytest::Pty pty;
  system.Plug({"ttyUSB0", "1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
               "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"});
  system.NodeLeadsTo("ttyUSB0", pty.SlavePath());
  // COM1 and COM2 lead nowhere, so that no number falls back to /dev/ttyS*.
  system.MapByHand(1, (system.Base() / "no-such-device").string());
  system.MapByHand(2, (system.Base() / "no-such-device").string());
  ::setenv("XDG_CONFIG_HOME", system.MapFolder().parent_path().c_str(), 1);

  SystemTree tree = ThisSystem();
  ASSERT_EQ(tree.mapFolder, system.MapFolder());
  tree.root = system.Root();
  const std::vector<Port> ports = ListPorts(tree);
  const auto adapter = std::find_if(ports.begin(), ports.end(), [](const Port &p) { return p.vendorId == "0403"; });
  ASSERT_NE(adapter, ports.end());
  ASSERT_EQ(adapter->number, 3);
  struct stat st{};
  ASSERT_EQ(::lstat((system.MapFolder() / "com3").c_str(), &st), 0) << "no entry: lineio would open /dev/ttyS2";

  ASSERT_EQ(OPENCOM("COM3:19200,N,8,1"), 1);
  EXPECT_EQ(SENDBYTE(0x5A), 1);
  EXPECT_EQ(pty.Receive(1), "Z");
  pty.Send("a");
  EXPECT_EQ(READBYTE(), 'a');
  CLOSECOM();
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace opgrid::ports
