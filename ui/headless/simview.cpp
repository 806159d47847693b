// Headless stand-in for the toolpath view until the screen exists: each drawn
// node is kept as a polyline in machine coordinates (simview_store.h) and,
// unless quiet, printed as one line. The line planner (program-run thread)
// and the control loop both draw, so everything happens under one lock.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "ui/headless/simview_store.h"
#include "ui/simview.h"

namespace {

std::mutex gDrawLock;
std::vector<ToolpathPoint> gPoints;
bool gQuiet = false;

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
  if (gPoints.size() < SIMVIEW_STORE_LIMIT) gPoints.push_back(ToolpathPoint{p, BlockOffset(node), rapid, penUp});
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
  while (sweep <= 1e-12) sweep += 2 * M_PI;
  const int n = std::max(2, static_cast<int>(sweep / (M_PI / 90)));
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

}  // namespace

// Program-run thread or control loop; takes a short lock; appends to a
// bounded store.
void SimView_DrawSegment(const SegmentNode* node) {
  if (!node || SegNode_IsSpecial(node)) return;
  std::lock_guard lock(gDrawLock);
  if (SegNode_IsLine(node))
    KeepLine(node);
  else
    KeepArc(node);
  if (gQuiet) return;
  const auto& s = node->start;
  const auto& d = node->delta;
  if (SegNode_IsLine(node)) {
    std::printf("[headless] toolpath: line %d from (%.4f %.4f %.4f %.4f %.4f) by (%.4f %.4f %.4f %.4f %.4f)\n",
                node->block.line, s[0], s[1], s[2], s[3], s[4], d[0], d[1], d[2], d[3], d[4]);
  } else {
    std::printf("[headless] toolpath: arc %d plane %d from (%.4f %.4f %.4f) start (%.4f %.4f) end (%.4f %.4f)\n",
                node->block.line, SegKind_Axis(node->kindFlags), s[0], s[1], s[2], d[0], d[1], d[2], d[3]);
  }
  std::fflush(stdout);
}

// Program-run thread; prints one line, no heap.
void SimView_Init() {
  std::lock_guard lock(gDrawLock);
  if (!gQuiet) std::printf("[headless] toolpath: view re-initialised\n");
  std::fflush(stdout);
}

std::vector<ToolpathPoint> SimViewHl_Copy() {
  std::lock_guard lock(gDrawLock);
  return gPoints;
}

void SimViewHl_Clear() {
  std::lock_guard lock(gDrawLock);
  gPoints.clear();
}

void SimViewHl_SetQuiet(bool quiet) {
  std::lock_guard lock(gDrawLock);
  gQuiet = quiet;
}
