// Recording fake of the parameter push (fake_param_push.cpp).
#pragma once
#include <atomic>
extern std::atomic<int> gFakeApplyParamsCalls;
extern std::atomic<int> gFakeApplyPendingCalls;
