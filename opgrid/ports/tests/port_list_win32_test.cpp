// SPDX-License-Identifier: MIT
// The Windows port list from the registry and the device installer, under
// Wine: the ports that the prefix maps.
#include <gtest/gtest.h>

#include "ports/port_list.h"

namespace opgrid::ports {
namespace {

TEST(WindowsPortList, ThePortsThatWineMaps) {
  const std::vector<Port> ports = ListPorts();
  std::vector<int> numbers;
  for (const Port &port : ports) numbers.push_back(port.number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 12}));
  for (const Port &port : ports) {
    EXPECT_EQ(port.device, "\\\\.\\COM" + std::to_string(port.number));
    EXPECT_EQ(port.state, PortState::kPresent);
  }
}

}  // namespace
}  // namespace opgrid::ports
