// The planned path of a host run, kept from the toolpath view's draw hook:
// lines as two points, arcs as short chords (2 degrees). The line planner
// (program-run thread) and the control loop both draw, so the store has its
// own lock.
#include "tools/toolpath_store.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "ui/simview.h"

namespace {

std::mutex gStoreLock;
std::vector<ToolpathPoint> gPoints;  // guarded by gStoreLock

// The four offset tables of the block after its offset steps, as the
// interpreter subtracts them from the machine position.
std::array<double, 3> BlockOffset(const SegmentNode* node) {
  const BlockState& b = node->block;
  std::array<double, 3> off{};
  for (size_t a = 0; a < off.size(); ++a)
    off[a] = b.workOffsetNow[a] + b.toolLenOffsetNow[a] + b.toolOffsetNow[a] + b.localShiftNow[a];
  return off;
}

void Keep(const SegmentNode* node, const std::array<double, 3>& p, bool rapid, bool penUp) {
  if (gPoints.size() < TOOLPATH_STORE_LIMIT) gPoints.push_back(ToolpathPoint{p, BlockOffset(node), rapid, penUp});
}

std::array<double, 3> Xyz(const std::array<double, AXIS_MAX>& v) { return {v[0], v[1], v[2]}; }

void KeepLine(const SegmentNode* node) {
  std::array<double, 3> a = Xyz(node->start);
  std::array<double, 3> b{a[0] + node->delta[0], a[1] + node->delta[1], a[2] + node->delta[2]};
  bool rapid = (node->kindFlags & SEG_KIND_FEED) == 0;
  Keep(node, a, rapid, true);
  Keep(node, b, rapid, false);
}

// Arc data: start and end relative to the centre in the plane's first two
// axes, the normal axis' travel in entry 4.
void KeepArc(const SegmentNode* node) {
  const int plane = SegKind_Axis(node->kindFlags);
  if (!Geo_PlaneValid(plane)) return;
  const int a0 = Geo_PlaneAxis(plane, 0), a1 = Geo_PlaneAxis(plane, 1), a2 = Geo_PlaneAxis(plane, 2);
  const double cx = node->start[a0] - node->delta[0], cy = node->start[a1] - node->delta[1];
  const double r = std::hypot(node->delta[0], node->delta[1]);
  double t0 = std::atan2(node->delta[1], node->delta[0]);
  double t1 = std::atan2(node->delta[3], node->delta[2]);
  const bool ccw = (node->kindFlags & SEG_KIND_ARC_CCW) != 0;
  double sweep = ccw ? t1 - t0 : t0 - t1;
  if (!std::isfinite(sweep)) return;
  while (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
  const int n = std::max(2, static_cast<int>(sweep / (std::numbers::pi / 90)));
  for (int i = 0; i <= n; ++i) {
    double f = static_cast<double>(i) / n;
    double t = ccw ? t0 + sweep * f : t0 - sweep * f;
    std::array<double, AXIS_MAX> m = node->start;
    m[a0] = cx + r * std::cos(t);
    m[a1] = cy + r * std::sin(t);
    m[a2] = node->start[a2] + node->delta[4] * f;
    Keep(node, Xyz(m), false, i == 0);
  }
}

// The view's hook: drawing thread, outside the view's lock.
void KeepNode(const SegmentNode* node) {
  std::lock_guard lock(gStoreLock);
  if (SegNode_IsLine(node)) {
    KeepLine(node);
  } else {
    KeepArc(node);
  }
}

}  // namespace

void ToolpathStore_Attach() { SimView_SetDrawHook(KeepNode); }

std::vector<ToolpathPoint> ToolpathStore_Copy() {
  std::lock_guard lock(gStoreLock);
  return gPoints;
}

void ToolpathStore_Clear() {
  std::lock_guard lock(gStoreLock);
  gPoints.clear();
}
