// Recording fake of the handwheel follow alone, for tests that link the real
// coupling and busy operations of core/control/jog.cpp: counts the calls and keeps
// the last axis and scale (the control loop calls it on its own thread).
#include <atomic>

#include "core/control/jog.h"
#include "core/control/jog_follow.h"

std::atomic<int> gFakeFollowCalls{0};
std::atomic<int> gFakeFollowAxis{-2};
std::atomic<double> gFakeFollowScale{0.0};

void Jog_HandwheelFollow(int axis, double scale) {
  gFakeFollowAxis = axis;
  gFakeFollowScale = scale;
  ++gFakeFollowCalls;
}
