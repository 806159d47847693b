// Runs a command with real-time scheduling given up (no_realtime.h): the
// system scripts start the controller under the watchdog through it, as the
// GoogleTest programs do from their main.
#include <unistd.h>

#include <cstdio>

#include "tests/support/no_realtime.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: no_realtime_exec command [argument...]\n");
    return 2;
  }
  Test_RefuseRealtime();
  ::execvp(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
