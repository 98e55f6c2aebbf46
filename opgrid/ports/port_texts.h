// SPDX-License-Identifier: MIT
// What the port box and the port listing show of a port list: plain
// functions over the list, the same on every system.
//
// The port box's text T names the port that "Open" asks for, "COM" + T: a
// number from 1 to 255 in decimal digits only, without blanks, sign or
// leading zero (lineio's port_name.h). A present port is one of the list in
// the state kPresent that has a number; map entries that lead nowhere keep
// their numbers, but are not offered.
#ifndef OPGRID_PORTS_PORT_TEXTS_H
#define OPGRID_PORTS_PORT_TEXTS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/port_list.h"

namespace opgrid::ports {

// The heading of the port box's menu.
inline constexpr std::string_view kMenuHeading = "Vorhandene Schnittstellen";

// The port number that the port box's text names, or 0 when it names none.
int TypedPortNumber(std::string_view typed);

struct MenuEntry {
  int number = 0;    // what choosing the entry puts into the box, in decimal
  std::string text;  // "COM3 – FT232R USB UART (FTDI)" (U+2013 between blanks)
  bool operator==(const MenuEntry &) const = default;
};

// One entry per present port, by number.
std::vector<MenuEntry> MenuEntries(const std::vector<Port> &ports);

// The port box's tooltip and accessible description for its text:
//   "COM3: FT232R USB UART (FTDI), /dev/ttyUSB0"   a present port
//   "COM7: nicht vorhanden"                        a number that stands for nothing
//   "COM5: nicht angeschlossen, <entry's target>"  a map entry whose adapter is unplugged
//   "COM4: keine serielle Schnittstelle, <target>" a map entry that leads to something else
//   "Keine COM-Nummer (1 bis 255)"                 a text that names no port
std::string PortBoxDescription(const std::vector<Port> &ports, std::string_view typed);

// The present port after (Up) or before (Down) the one the text names; from
// a text that names no port, the first or the last present port. None when
// there is none in that direction: the box keeps its text.
std::optional<int> NextPresentPort(const std::vector<Port> &ports, std::string_view typed);
std::optional<int> PreviousPresentPort(const std::vector<Port> &ports, std::string_view typed);

// The port box's text at start: "1", or the number of the one present port
// when there is exactly one and it is not COM1.
std::string StartPortText(const std::vector<Port> &ports);

// One line of the port listing, fields separated by tabs: the COM name (or
// why there is none), the device, the description or the entry's state and,
// for USB, the ids:
//   "COM3\t/dev/ttyUSB0\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A50285BI"
//   "COM1\t/dev/ttyS0\tSerielle Schnittstelle"
//   "COM5\t/dev/serial/by-id/usb-…\tnicht angeschlossen"
//   "keine COM-Nummer frei\t/dev/ttyUSB4\tUSB Serial\tVID:PID=1a86:7523"
std::string PortLine(const Port &port);

}  // namespace opgrid::ports

#endif  // OPGRID_PORTS_PORT_TEXTS_H
