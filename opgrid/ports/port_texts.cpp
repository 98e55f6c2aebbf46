// SPDX-License-Identifier: MIT
#include "ports/port_texts.h"

#include <algorithm>

#include "port_name.h"

namespace opgrid::ports {
namespace {

constexpr std::string_view kEnDash = "\xE2\x80\x93";  // U+2013
constexpr std::string_view kNoSuchPort = "nicht vorhanden";
constexpr std::string_view kUnplugged = "nicht angeschlossen";
constexpr std::string_view kNoSerialPort = "keine serielle Schnittstelle";
constexpr std::string_view kNoPortNamed = "Keine COM-Nummer (1 bis 255)";

std::string ComName(int number) { return lineio::PortPathOf(number).text; }

bool IsOffered(const Port &port) { return port.state == PortState::kPresent && port.number != 0; }

// The numbers of the present ports, in ascending order.
std::vector<int> OfferedNumbers(const std::vector<Port> &ports) {
  std::vector<int> numbers;
  for (const Port &port : ports) {
    if (IsOffered(port)) numbers.push_back(port.number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// What a map entry that is no present port stands for, in words.
std::string_view EntryState(PortState state) { return state == PortState::kUnplugged ? kUnplugged : kNoSerialPort; }

std::string NoNumberText(NoNumber why) {
  switch (why) {
    case NoNumber::kMapFull:
      return "keine COM-Nummer frei";
    case NoNumber::kMapUnwritable:
      return "keine COM-Nummer (Zuordnung nicht beschreibbar)";
    case NoNumber::kNone:
    case NoNumber::kNotAssigned:
      break;
  }
  return "keine COM-Nummer";
}

}  // namespace

int TypedPortNumber(std::string_view typed) { return lineio::ComPortNumber("COM" + std::string(typed)); }

std::vector<MenuEntry> MenuEntries(const std::vector<Port> &ports) {
  std::vector<MenuEntry> entries;
  for (const Port &port : ports) {
    if (IsOffered(port)) {
      entries.push_back({port.number, ComName(port.number) + " " + std::string(kEnDash) + " " + port.description});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const MenuEntry &a, const MenuEntry &b) { return a.number < b.number; });
  return entries;
}

std::string PortBoxDescription(const std::vector<Port> &ports, std::string_view typed) {
  const int number = TypedPortNumber(typed);
  if (number == 0) return std::string(kNoPortNamed);
  const std::string name = ComName(number) + ": ";
  const auto port = std::find_if(ports.begin(), ports.end(), [&](const Port &p) { return p.number == number; });
  if (port == ports.end()) return name + std::string(kNoSuchPort);
  if (port->state != PortState::kPresent) return name + std::string(EntryState(port->state)) + ", " + port->device;
  return name + port->description + ", " + port->device;
}

std::optional<int> NextPresentPort(const std::vector<Port> &ports, std::string_view typed) {
  const std::vector<int> numbers = OfferedNumbers(ports);
  const auto next = std::upper_bound(numbers.begin(), numbers.end(), TypedPortNumber(typed));
  if (next == numbers.end()) return std::nullopt;
  return *next;
}

std::optional<int> PreviousPresentPort(const std::vector<Port> &ports, std::string_view typed) {
  const std::vector<int> numbers = OfferedNumbers(ports);
  const int number = TypedPortNumber(typed);
  const auto before = number == 0 ? numbers.end() : std::lower_bound(numbers.begin(), numbers.end(), number);
  if (before == numbers.begin()) return std::nullopt;
  return *std::prev(before);
}

std::string StartPortText(const std::vector<Port> &ports) {
  const std::vector<int> numbers = OfferedNumbers(ports);
  if (numbers.size() == 1 && numbers.front() != 1) return std::to_string(numbers.front());
  return "1";
}

std::string PortLine(const Port &port) {
  std::string line = port.number != 0 ? ComName(port.number) : NoNumberText(port.noNumber);
  line += "\t" + port.device + "\t";
  if (port.state != PortState::kPresent) return line + std::string(EntryState(port.state));
  line += port.description;
  if (!port.vendorId.empty()) {
    line += "\tVID:PID=" + port.vendorId + ":" + port.productId;
    if (!port.serialNumber.empty()) line += " SER=" + port.serialNumber;
  }
  return line;
}

}  // namespace opgrid::ports
