// Recording fake of the parameter push: counts the pushes.
#include "core/motion/param_push.h"
#include "tests/fakes/fake_param_push.h"

std::atomic<int> gFakeApplyParamsCalls{0};

void Card_ApplyParameters() { ++gFakeApplyParamsCalls; }

std::atomic<int> gFakeApplyPendingCalls{0};

void Card_ApplyPendingParameters() { ++gFakeApplyPendingCalls; }
