// Real process exit (see app_exit.h).
#include "platform/app_exit.h"

#include <cstdio>
#include <cstdlib>

void App_Exit(int code) {
  std::fflush(stdout);
  std::exit(code);
}
