// Headless stand-in for teach programs until they exist: requests are
// printed.
#include <cstdio>

#include "screens/production/teach.h"

void Teach_FileCommand(int n) {
  std::printf("[headless] teach files: key %d\n", n);
  std::fflush(stdout);
}

void Teach_ListCommand(int n) {
  std::printf("[headless] teach steps: key %d\n", n);
  std::fflush(stdout);
}

void Teach_EditCommand(int n) {
  std::printf("[headless] teach instruction: key %d\n", n);
  std::fflush(stdout);
}

int gTeachEditMode = -1;

int Teach_LoadInstrParams() { return -1; }
