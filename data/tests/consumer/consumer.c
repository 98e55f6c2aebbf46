// SPDX-License-Identifier: MIT
// Calls lineio through its header and the installed library: the clock runs,
// and a port that the mode text cannot name does not open.
#include <lineio.h>
#include <stdio.h>

int main(void) {
  TIMEINIT();
  DELAY(2.0);
  const double elapsed = TIMEREAD();
  const int opened = OPENCOM("COM:19200,N,8,1");
  printf("elapsed=%.3f opened=%d\n", elapsed, opened);
  return elapsed >= 2.0 && opened == 0 ? 0 : 1;
}
