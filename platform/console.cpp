// Host console (see console.h): ring lines to standard output.
#include "platform/console.h"

#include <cstdio>

void Console_RingLine(const char* source, const char* text, int kind) {
  std::printf("[%s]%s %s\n", source ? source : "", kind != 0 ? " !" : "", text ? text : "");
  std::fflush(stdout);
}
