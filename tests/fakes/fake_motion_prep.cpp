// Recording fake of motion preparation: the position tables and the program
// position step, for modules that only read positions or request a refresh.
#include "tests/fakes/fake_motion_prep.h"

AxisTable gMachinePos{};
AxisTable gProgramPos{};
AxisTable gTargetPos{};
int32_t gAbsoluteMode = 1;

int gFakeProgramPositionCalls = 0;
std::function<void()> gFakeProgramPositionHook;

void Interp_ProgramPosition() {
  ++gFakeProgramPositionCalls;
  if (gFakeProgramPositionHook) {
    gFakeProgramPositionHook();
  } else {
    gProgramPos = gMachinePos;
  }
}
