// SPDX-License-Identifier: MIT
// The Windows port list under Wine: the registry lists the ports that the
// prefix's port map names (the wine fixture maps every COM1 to COM255).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

#include "port_name.h"
#include "ports/list_ports_command.h"
#include "ports/port_list.h"

namespace opgrid::ports {
namespace {

// The COM numbers that Wine's port map (HKLM\Software\Wine\Ports) names.
std::vector<int> MappedByWine() {
  std::vector<int> numbers;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Ports", 0, KEY_READ, &key) != ERROR_SUCCESS) return numbers;
  for (DWORD index = 0;; ++index) {
    char name[64] = {};
    DWORD size = sizeof name;
    const LONG result = RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result == ERROR_SUCCESS && lineio::ComPortNumber(name) != 0) numbers.push_back(lineio::ComPortNumber(name));
  }
  RegCloseKey(key);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

TEST(WindowsPortList, ThePortsThatWineMaps) {
  const std::vector<int> mapped = MappedByWine();
  ASSERT_FALSE(mapped.empty()) << "the prefix maps no port";
  const std::vector<Port> ports = ListPorts();
  std::vector<int> numbers;
  for (const Port &port : ports) {
    numbers.push_back(port.number);
    EXPECT_EQ(port.device, "\\\\.\\COM" + std::to_string(port.number));
    EXPECT_EQ(port.description, "Serielle Schnittstelle") << port.device;
    EXPECT_EQ(port.state, PortState::kPresent) << port.device;
    EXPECT_EQ(port.vendorId, "") << port.device;
  }
  EXPECT_EQ(numbers, mapped);

  std::ostringstream out;
  EXPECT_EQ(ListPortsCommand(out), 0);
  const std::string listing = out.str();
  EXPECT_EQ(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')), mapped.size());
  EXPECT_TRUE(listing.starts_with("COM1\t\\\\.\\COM1\tSerielle Schnittstelle\n")) << listing.substr(0, 80);
}

}  // namespace
}  // namespace opgrid::ports
