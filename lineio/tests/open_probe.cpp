// SPDX-License-Identifier: MIT
// Opens a port in a process of its own: exit status 10 + the result of
// OPENCOM on the mode text in argv[1] (so that a runtime's own exit status
// cannot pass for a result). Used to show that an open port is held
// against other processes too.
#include "lineio.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  return 10 + OPENCOM(argv[1]);
}
