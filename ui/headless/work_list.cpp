// Headless stand-in for the production screen's work list until the screen
// exists: the list is always finished.
#include <cstdio>

#include "screens/production/work_list.h"

// Control loop or GUI thread; prints one line.
int WorkList_Next(char* path, int mode) {
  if (path) path[0] = '\0';
  std::printf("[headless] work list: next (mode %d): finished\n", mode);
  std::fflush(stdout);
  return 0;
}

void WorkList_Command(int n) {
  std::printf("[headless] work list: softkey %d\n", n);
  std::fflush(stdout);
}

// GUI thread; prints one line and refuses (there is no list to append to).
int WorkList_Append(const char* path) {
  std::printf("[headless] work list: append %s refused\n", path ? path : "");
  std::fflush(stdout);
  return 0;
}
