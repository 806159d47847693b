// Headless stand-in for probing until it exists: requests are printed.
#include <cstdio>

#include "screens/production/probing.h"

void Probe_Command(int n) {
  std::printf("[headless] probe: key %d\n", n);
  std::fflush(stdout);
}

void Probe_CentreFind(int n) {
  std::printf("[headless] centre finding: key %d\n", n);
  std::fflush(stdout);
}

float gCentreTwoPoint[6] = {};
float gCentreThreePoint[8] = {};
int gZFineStepIndex = 0;
