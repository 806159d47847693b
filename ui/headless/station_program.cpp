// Headless stand-in for the station program composer until it exists: every
// composition is refused with one printed line.
#include <cstdio>

#include "screens/production/station_program.h"

int Station_Compose(char* out) {
  if (out) out[0] = '\0';
  std::printf("[headless] station program: not composed\n");
  std::fflush(stdout);
  return 1;
}
