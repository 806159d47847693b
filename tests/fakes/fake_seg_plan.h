// Recording fake of line and arc segment planning (fake_seg_plan.cpp): every
// call is kept in order, and a test can script the result of the n-th call.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "planner/seg_plan.h"

struct FakeLineCall {
  int32_t motion = 0;
  AxisTable start{};
  AxisTable delta{};
  int32_t steps = 0;
  int32_t dominantAxis = 0;
  double targetSpeed = 0;
  double feed = 0;
  int32_t blockLine = 0;
};

struct FakeArcCall {
  AxisTable start{};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::array<double, 3> others{};
  int32_t plane = 0, direction = 0;
  double feed = 0;
  int32_t blockLine = 0;
  int32_t chordMode = 0;
};

extern std::vector<FakeLineCall> gFakeLineCalls;
extern std::vector<FakeArcCall> gFakeArcCalls;
// The line call with this 0-based index returns gFakeLineResult (not
// recorded as queued); -1 = every call returns 0.
extern int gFakeLineFailAt;
extern int32_t gFakeLineResult;

// Runs at every line call with its 0-based index, before it is recorded.
extern std::function<void(int)> gFakeLineHook;

void FakeSegPlan_Reset();
