// Recording fake of the work and tool offsets (fake_offsets.cpp).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
extern std::atomic<int> gFakeSelectToolOffsetsCalls;
// Offsets_LoadFromParams: calls, the last flag, and an optional hook that
// runs at every call (a test's stand-in for the reload).
extern int gFakeLoadFromParamsCalls;
extern int32_t gFakeLoadFromParamsLastFlag;
extern std::function<void(int32_t)> gFakeLoadFromParamsHook;
