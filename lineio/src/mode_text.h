// SPDX-License-Identifier: MIT
// The mode-text parser behind BuildCommDCBA on the Linux stand-in (and in the
// fake layer of the core's tests). Pure: no system calls.
#ifndef LINEIO_MODE_TEXT_H
#define LINEIO_MODE_TEXT_H

#include "os.h"

namespace lineio::modetext {

// Fills `dcb` from a mode text in either of the two accepted forms:
//   old: [COMn[ ]:] baud,parity,data,stop[,x|p]   "COM1:19200,N,8,1"
//   new: [COMn[ ]:] key=value ...                 "baud=19200 parity=N data=8"
// A comma anywhere selects the old form. Returns false on a parse error and
// then leaves `dcb` exactly as it was. Only the members the text names change,
// except StopBits (always written) and, in the old form, the flow-control
// members (always written).
bool Parse(const char *text, os::Dcb &dcb);

}  // namespace lineio::modetext

#endif  // LINEIO_MODE_TEXT_H
