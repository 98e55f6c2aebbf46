// SPDX-License-Identifier: MIT
#include "ports/windows_device_ids.h"

#include <cctype>

#include "port_name.h"
#include "ports/port_list.h"

namespace opgrid::ports {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The four hexadecimal digits after `key` at `at` in `id` (upper case),
// lower-cased; empty when they are not there.
std::string HexAfter(const std::string &id, std::size_t at, std::string_view key) {
  if (id.compare(at, key.size(), key) != 0 || id.size() < at + key.size() + 4) return {};
  std::string digits = id.substr(at + key.size(), 4);
  for (char &c : digits) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return digits;
}

}  // namespace

DeviceIds DeviceIdsOf(std::string_view instanceId) {
  const std::string id = Upper(instanceId);
  DeviceIds ids;
  const std::size_t vid = id.find("VID_");
  if (vid == std::string::npos) return ids;
  ids.vendorId = HexAfter(id, vid, "VID_");
  const std::size_t pid = vid + 8;  // "VID_xxxx" and one separator: '&' (USB), '+' (FTDIBUS)
  ids.productId = pid < id.size() && (id[pid] == '&' || id[pid] == '+') ? HexAfter(id, pid + 1, "PID_") : "";
  if (ids.vendorId.empty() || ids.productId.empty()) return {};
  const std::size_t after = pid + 9;
  const std::string_view rest = instanceId.substr(after);
  if (id[pid] == '+') {
    // "+<serial>\<index>"
    if (!rest.empty() && rest[0] == '+') ids.serialNumber = std::string(rest.substr(1, rest.find('\\') - 1));
  } else if (!rest.empty() && rest[0] == '\\' && rest.find('&') == std::string_view::npos) {
    ids.serialNumber = std::string(rest.substr(1));
  }
  return ids;
}

std::string WindowsPortDescription(std::string_view friendlyName, std::string_view manufacturer, int number,
                                   bool usb) {
  if (!usb) return std::string(kSerialPortDescription);
  std::string name(friendlyName);
  const std::string suffix = " (" + std::string(lineio::PortPathOf(number).text) + ")";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.resize(name.size() - suffix.size());
  }
  if (name.empty()) name = kUnnamedUsbDescription;
  // The class's own makers are named in brackets: "(Standard port types)".
  if (!manufacturer.empty() && manufacturer[0] != '(' && name.find(manufacturer) == std::string::npos) {
    name += " (" + std::string(manufacturer) + ")";
  }
  return name;
}

}  // namespace opgrid::ports
