// Headless stand-in for the start-line, parameter and work-coordinate pages
// until they exist: no rows; inputs are printed.
#include <cstdio>

#include "screens/production/param_pages.h"

ParamPageRow* gParamPageRows = nullptr;
int gParamPageCount = 0;
CoordTableRow* gCoordRows = nullptr;
int gCoordRowCount = 0;

void MainScr_CoordTableFill() {}

void MainScr_StartLineCb(int, const char*) {
  std::printf("[headless] start line input\n");
  std::fflush(stdout);
}

void MainScr_ParamValueCb(int, const char*) {
  std::printf("[headless] parameter value input\n");
  std::fflush(stdout);
}
