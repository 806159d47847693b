// Real process exit (see app_exit.h).
#include "platform/app_exit.h"

#include <cstdio>
#include <cstdlib>

void App_Exit(int code) {
  std::printf("parse: ends with code %d; the watchdog starts it again\n", code);
  std::fflush(nullptr);
  // Without static destructors: the machine threads never stop, and
  // destroying what they still use under them could crash the exit and turn
  // it into another code.
  std::_Exit(code);
}
