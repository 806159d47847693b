// Time the toolpath view spends on one segment, as the control loop pays it
// inside its 10 ms tick: typical (median) and worst per-segment times for a
// machining mix (short feeds, rapids, arcs, helices) in each view mode, and
// for absurd segments (a 0.001 box, 1000-unit lines and arcs, 1e12
// coordinates) that the bounded loops must keep short. "--small" runs a few
// of each, as the test run does.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "planner/seg_queue.h"
#include "ui/simview.h"

namespace {

struct Figures {
  double medianUs;
  double worstUs;
};

void SetView(int mode, double box) {
  Param_Set(PARAM_TOOLPATH_PROJECTION, mode);
  Param_Set(PARAM_EXTENT_X, box);
  Param_Set(PARAM_EXTENT_Y, box * 0.6);
  Param_Set(PARAM_EXTENT_Z, box * 0.2);
  Param_Set(PARAM_ZERO_HEIGHT, box * 0.2);
  Param_Set(PARAM_ZERO_Z, box * 0.2);
  Param_Set(PARAM_VIEW_ANGLE_X, 30);
  Param_Set(PARAM_VIEW_ANGLE_Z, 45);
  SimView_Init();
}

std::unique_ptr<SegmentNode> Node(int i, double size) {
  auto n = std::make_unique<SegmentNode>();
  const double a = i * 0.37;
  n->start = {50 + 30 * std::cos(a), 30 + 20 * std::sin(a), -(i % 20) * 0.2, 0, 0};
  switch (i % 4) {
    case 0:  // rapid
      n->kindFlags = SEG_KIND_LINE;
      n->delta = {size * 0.3, -size * 0.2, size * 0.1};
      break;
    case 1:  // arc
      n->kindFlags = SEG_KIND_ARC_CCW;
      n->delta = {size * 0.1, 0, 0, size * 0.1, 0};
      break;
    case 2:  // helix
      n->kindFlags = 0;
      n->delta = {size * 0.08, 0, size * 0.08, 0, -size * 0.01};
      break;
    default:  // feed
      n->kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
      n->delta = {size * 0.05, size * 0.03, -size * 0.01};
      break;
  }
  return n;
}

Figures Measure(int count, double size) {
  std::vector<double> us;
  us.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto n = Node(i, size);
    const auto t0 = std::chrono::steady_clock::now();
    SimView_DrawSegment(n.get());
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const int count = small ? 40 : 20000;
  std::printf("toolpath view, per segment (%d segments each)      median us   worst us\n", count);
  for (int mode : {0, 1, 2}) {
    SetView(mode, 100);
    const Figures f = Measure(count, 10);
    std::printf("mode %d, 100 box, machining mix                 %9.2f  %9.2f\n", mode, f.medianUs, f.worstUs);
  }
  SetView(0, 0.001);
  const Figures tiny = Measure(small ? 8 : 2000, 1000);
  std::printf("mode 0, 0.001 box, 1000-unit segments           %9.2f  %9.2f\n", tiny.medianUs, tiny.worstUs);
  SetView(0, 100);
  const Figures huge = Measure(small ? 8 : 2000, 1e12);
  std::printf("mode 0, 100 box, 1e12-unit segments             %9.2f  %9.2f\n", huge.medianUs, huge.worstUs);
  return 0;
}
