// Queue probe for tests (see queue_probe.h).
#include "tests/planner/queue_probe.h"

#include <cmath>

#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"

// Turns queued segments into plain values a test can compare without holding node pointers.
// Probe_Nodes walks the live list from its head and copies fields out, so the result stays usable
// after Probe_Clear. Probe_Pulses then works on such a copy alone, reading delta one way for a
// line and another for an arc, while Probe_AppendHeldMarker changes the queue itself.
std::vector<ProbeNode> Probe_Nodes() {
  std::vector<ProbeNode> v;
  for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) {
    ProbeNode p;
    p.isLine = SegNode_IsLine(n);
    p.isFeed = (n->kindFlags & SEG_KIND_FEED) != 0;
    p.axisOrPlane = SegKind_Axis(n->kindFlags);
    p.kindFlags = n->kindFlags;
    p.waitFlags = n->waitFlags;
    p.steps = n->steps;
    p.backlash = n->backlash;
    p.line = n->block.line;
    p.delta = n->delta;
    p.start = n->start;
    p.axisSense = n->axisSense;
    p.feed = n->feed;
    p.targetSpeed = n->targetSpeed;
    p.accel = n->accel;
    p.length = n->length;
    p.radius = n->radius;
    auto ok = [](const auto& arr) {
      for (double x : arr) {
        if (!std::isfinite(x)) return false;
      }
      return true;
    };
    p.finite = ok(n->delta) && ok(n->start) && ok(n->dirStart) && ok(n->dirEnd) && std::isfinite(n->feed) &&
               std::isfinite(n->accel) && std::isfinite(n->targetSpeed) && std::isfinite(n->length) &&
               std::isfinite(n->radius) && std::isfinite(n->sweep) && std::isfinite(n->arcLength);
    v.push_back(p);
  }
  return v;
}

void Probe_AppendHeldMarker(const std::array<int32_t, AXIS_MAX>& sense, uint8_t waitFlags) {
  // Appending comes first because it yields the node to fill in; the marker therefore already sits
  // at the tail while its fields are written.
  SegmentNode* n = SegQueue_Append();
  n->specialFlags = SEG_SPECIAL;
  n->waitFlags = waitFlags;
  n->axisSense = sense;
}

void Probe_Clear() { SegQueue_Clear(); }

std::array<int64_t, AXIS_MAX> Probe_Pulses(const ProbeNode& n, const std::array<double, AXIS_MAX>& ppu) {
  std::array<int64_t, AXIS_MAX> p{};
  // Adds rather than assigns, since an arc's plane axis gets two calls. With an end at 0.8 pulses
  // and a start at 0.4 the sum is 1 - 0 = 1, where rounding the 0.4 difference would give 0.
  auto at = [&](int a, double units) { p[static_cast<size_t>(a)] += RoundHalfAway(units * ppu[static_cast<size_t>(a)]); };
  if (n.isLine) {
    for (int a = 0; a < AXIS_MAX; ++a) at(a, n.delta[static_cast<size_t>(a)]);
    return p;
  }
  const int plane = n.axisOrPlane;
  // Each end snaps on its own: the difference of two whole-pulse positions.
  at(Geo_PlaneAxis(plane, 0), n.delta[2]);
  at(Geo_PlaneAxis(plane, 0), -n.delta[0]);
  at(Geo_PlaneAxis(plane, 1), n.delta[3]);
  at(Geo_PlaneAxis(plane, 1), -n.delta[1]);
  // An arc's delta keeps its start pair in 0 and 1 and its end pair in 2 and 3, so the other axes'
  // travel begins at index 4.
  for (int k = 2; k < AXIS_MAX; ++k) at(Geo_PlaneAxis(plane, k), n.delta[static_cast<size_t>(k + 2)]);
  return p;
}
