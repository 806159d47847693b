// Recording fake of the work and tool offsets: counts tool-offset selections
// and reloads from the parameters.
#include "interp/exec/offsets.h"
#include "tests/fakes/fake_offsets.h"

std::atomic<int> gFakeSelectToolOffsetsCalls{0};

int32_t Offsets_SelectToolOffsets() {
  ++gFakeSelectToolOffsetsCalls;
  return 0;
}

int gFakeLoadFromParamsCalls = 0;
int32_t gFakeLoadFromParamsLastFlag = -1;
std::function<void(int32_t)> gFakeLoadFromParamsHook;

void Offsets_LoadFromParams(int32_t selectSet1) {
  ++gFakeLoadFromParamsCalls;
  gFakeLoadFromParamsLastFlag = selectSet1;
  if (gFakeLoadFromParamsHook) gFakeLoadFromParamsHook(selectSet1);
}
