// SPDX-License-Identifier: MIT
#include "ports/list_ports_command.h"

#include "ports/port_texts.h"

namespace opgrid::ports {

int ListPortsCommand(std::ostream &out) { return ListPortsCommand(out, ThisSystem()); }

int ListPortsCommand(std::ostream &out, const SystemTree &system) {
  for (const Port &port : ListPorts(system)) out << PortLine(port) << '\n';
  out.flush();
  return out ? 0 : 1;
}

}  // namespace opgrid::ports
