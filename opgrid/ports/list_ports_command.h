// SPDX-License-Identifier: MIT
// The program's port listing for support and scripts (opgrid --list-ports).
#ifndef OPGRID_PORTS_LIST_PORTS_COMMAND_H
#define OPGRID_PORTS_LIST_PORTS_COMMAND_H

#include <ostream>

#include "ports/port_list.h"

namespace opgrid::ports {

// Writes one line (PortLine) per port of ListPorts() to `out`, nothing when
// there is none; so, like every start of the program, it gives new USB
// adapters their numbers. Map entries that lead nowhere get a line too
// ("nicht angeschlossen"): their numbers stay in use. The exit status: 0, or
// 1 when the lines could not be written.
int ListPortsCommand(std::ostream &out);
int ListPortsCommand(std::ostream &out, const SystemTree &system);

}  // namespace opgrid::ports

#endif  // OPGRID_PORTS_LIST_PORTS_COMMAND_H
