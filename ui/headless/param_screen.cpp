// Headless stand-in for the parameter screen until it exists: no rows are
// built, and a list refresh is printed.
#include <cstdio>

#include "screens/management/param_screen.h"

ParamListRow* gParamRows = nullptr;
int gParamRowCount = 0;

void ParamScr_SetValueText(int row, const char* text) {
  std::printf("[headless] parameter list row %d value \"%s\"\n", row, text ? text : "");
  std::fflush(stdout);
}

void ParamScr_SetSubState(int n) {
  std::printf("[headless] parameter screen: sub-state %d\n", n);
  std::fflush(stdout);
}

void ParamScr_AskGotoNumber() {
  std::printf("[headless] parameter screen: go to number\n");
  std::fflush(stdout);
}
