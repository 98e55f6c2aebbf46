// SPDX-License-Identifier: MIT
// Linux: the serial ports that sysfs shows, before they get their numbers.
#ifndef OPGRID_PORTS_SYSFS_PORTS_H
#define OPGRID_PORTS_SYSFS_PORTS_H

#include <filesystem>
#include <string>
#include <vector>

#include "ports/port_list.h"

namespace opgrid::ports {

struct SysfsPort {
  std::string name;    // "ttyUSB0"
  int onboardUart;     // n for ttyS<n>, a UART that is there; -1 for every other port
  bool usb;
  // The port's name under /dev/serial/by-id/ as a path from the system's
  // root ("dev/serial/by-id/usb-FTDI_…-if00-port0"); empty without one.
  std::filesystem::path byId;
  Port port;           // device, description and ids, with no number yet
};

// The present ports under <root>/sys/class/tty, in the order of their names
// (ttyS2 before ttyS10). Reads sysfs attributes and links only.
std::vector<SysfsPort> SysfsPorts(const std::filesystem::path &root);

}  // namespace opgrid::ports

#endif  // OPGRID_PORTS_SYSFS_PORTS_H
