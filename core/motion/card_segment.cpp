// Card records: the line builder, the arc slot layout, the slot copy rule,
// the arc walk to a target point and distances along a node in pulses.
#include "core/motion/card_segment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"

namespace {

constexpr double kHalfClock = CARD_CLOCK_HZ / 2.0;  // 25 000 000
// Bounds the arc walk, so that a target the steps never meet ends the loop before the step count
// can overflow.
constexpr int32_t kMaxWalkSteps = std::numeric_limits<int32_t>::max();

int AxesInUse() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

// The 64-bit parameter gives even the most negative int32 a magnitude: -2147483648 becomes
// 2147483648.
uint32_t Magnitude(int64_t v) {
  const int64_t m = v < 0 ? -v : v;
  return m > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : static_cast<uint32_t>(m);
}

// Ticks per dominant count: 25 000 000 / (feed x pulses per unit along the
// dominant count) x 2 x 60.
uint32_t PeriodWord(double countsPerUnit) {
  const double feed = PlanPara_Current().recordFeed;
  const double denom = feed * countsPerUnit;
  // The negated test also catches NaN, so a zero, negative or non-finite product gives the longest
  // period. A feed of 1000 with 100 counts per unit gives 25000000 / 100000 x 120 = 30000 ticks.
  if (!(denom > 0) || !std::isfinite(denom)) return std::numeric_limits<uint32_t>::max();
  return Conv_TruncU32(kHalfClock / denom * 2.0 * 60.0, std::numeric_limits<uint32_t>::max());
}

uint16_t SetField(uint16_t map, int axis, int slot) {
  const int shift = 3 * axis;
  return static_cast<uint16_t>((map & ~(7u << shift)) | (static_cast<uint32_t>(slot & 7) << shift));
}

}  // namespace

bool Stream_PauseProgramRuns() {
  if (gAuxRun.load(std::memory_order_acquire) == 0) return false;
  // The bounded length keeps the comparison inside the buffer even when the path fills it without
  // a terminator.
  const size_t n = strnlen(gAuxProgramPath, PATH_TEXT_SIZE);
  return std::string_view(gAuxProgramPath, n) == STREAM_PAUSE_PROGRAM;
}

void Stream_ApplySlotCopy(CardSegment* r) {
  if (Param_Int(PARAM_SLOT_COPY) != 1) return;
  if (gAuxRun.load(std::memory_order_acquire) != 0 && !Stream_PauseProgramRuns()) return;
  const int from = Param_Int(PARAM_SLOT_SOURCE);
  const int to = Param_Int(PARAM_SLOT_TARGET);
  if (from < 0 || from >= AXIS_MAX || to < 0 || to >= AXIS_MAX) return;
  // Only the slot number is copied, so the target axis takes both the count and the direction of
  // the source's slot. The source's field must already be set, so the builders call this after
  // filling the map.
  r->slotMap = SetField(r->slotMap, to, CardSeg_AxisSlot(*r, from));
}

void Stream_BuildLine(CardSegment* r, const std::array<int32_t, AXIS_MAX>& in) {
  std::array<int64_t, AXIS_MAX> c{};
  const int n = AxesInUse();
  for (int a = 0; a < n; ++a) c[static_cast<size_t>(a)] = in[static_cast<size_t>(a)];

  // The placing step below only sets direction bits, so those left from an earlier use are cleared
  // first. The feed bit and the node-start flag stay as the caller set them.
  r->kind = static_cast<uint8_t>((r->kind | CSEG_KIND_LINE) & ~(CSEG_KIND_PLANE_MASK | CSEG_KIND_SLOT4_POSITIVE));
  r->flags = static_cast<uint8_t>(r->flags & ~(CSEG_FLAG_NO_MOTION | CSEG_FLAG_WINDOW_BREAK | CSEG_FLAG_DIR_MASK));
  r->control = static_cast<uint16_t>(r->control & ~CSEG_CTRL_WAIT_MASK);
  r->slotMap = 0;

  int dom = 0;
  // The strict comparison gives a tie to the lowest axis and leaves axis 0 dominant when there are
  // no counts.
  for (int a = 1; a < AXIS_MAX; ++a) {
    if (Magnitude(c[static_cast<size_t>(a)]) > Magnitude(c[static_cast<size_t>(dom)])) dom = a;
  }
  int slot = 0;
  // Gives an axis the next free slot, a zero count being marked positive. For X 300, Y -400 and
  // the rest 0, Y takes slot 0 with 400 and no direction bit, and X takes slot 1 with 300 and
  // flags bit 2.
  auto place = [&](int axis) {
    const int64_t v = c[static_cast<size_t>(axis)];
    r->counts[static_cast<size_t>(slot)] = Magnitude(v);
    if (v >= 0) {
      if (slot == 4) {
        r->kind |= CSEG_KIND_SLOT4_POSITIVE;
      } else {
        r->flags = static_cast<uint8_t>(r->flags | (1u << (3 - slot)));
      }
    }
    r->slotMap = SetField(r->slotMap, axis, slot);
    ++slot;
  };
  place(dom);
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (a != dom) place(a);
  }
  Stream_ApplySlotCopy(r);
  r->total = r->counts[0];

  double sumSq = 0;
  for (int64_t v : c) sumSq += static_cast<double>(v) * static_cast<double>(v);
  // Scales the feed along the path to the dominant axis. Counts 300 and 400 give 400 / 500 = 0.8;
  // at 100 pulses per unit and a feed of 1000 the period is 25000000 / 80000 x 120 = 37500 ticks.
  const double ratio = static_cast<double>(r->total) / std::sqrt(sumSq);  // NaN for no counts
  r->period = PeriodWord(ratio * PlanPara_Current().pulsesPerUnit[static_cast<size_t>(dom)]);
}

uint32_t Stream_ArcPeriod() { return PeriodWord(PlanPara_Current().pulsesPerUnit[0]); }

uint32_t Stream_Rate(uint32_t total, double durationS) {
  if (!(durationS > 0)) return 0;
  return Conv_TruncU32(static_cast<double>(total) / (2.0 * durationS), std::numeric_limits<uint32_t>::max());
}

uint32_t Stream_SpindleValue(double speed) {
  const double maxSpeed = Param_Get(PARAM_SPINDLE_MAX);
  if (!(maxSpeed > 0)) return 0;
  double v = speed * gSpindleOverride.load(std::memory_order_relaxed) * 0.01;
  // Negative and NaN speeds end here as 0. The limit that follows keeps the result within full
  // scale: 15000 at 150 % of a 20000 maximum is 22500, cut to 20000, giving 10000.
  if (!(v > 0)) return 0;
  v = std::min(v, maxSpeed);
  return Conv_TruncU32(v * static_cast<double>(SPINDLE_VALUE_FULL) / maxSpeed);
}

// The larger of the arc steps and the largest companion becomes the total, with a tie going to the
// arc. For 500 arc steps and companions 0, 800, 200, all in use, A takes slot 2 with total 800,
// counts[1] holds the 500 steps, and the third axis and B take slots 3 and 4.
void Stream_FillArcSlots(CardSegment* r, int32_t plane, uint32_t arcSteps, const std::array<int32_t, 3>& comp) {
  const int n = AxesInUse();
  std::array<int, 3> axis{Geo_PlaneAxis(plane, 2), 3, 4};
  std::array<uint32_t, 3> mag{};
  uint32_t largest = 0;
  int first = -1;
  for (size_t j = 0; j < 3; ++j) {
    if (axis[j] >= n) continue;
    mag[j] = Magnitude(comp[j]);
    if (first < 0 || mag[j] > largest) {
      largest = mag[j];
      first = static_cast<int>(j);
    }
  }
  r->flags = static_cast<uint8_t>(r->flags & ~0x0Eu);
  r->control = static_cast<uint16_t>(r->control & ~CSEG_CTRL_ARC_DOMINANT);
  // counts[0] and counts[4] hold the arc's start point and are left alone.
  r->counts[1] = r->counts[2] = r->counts[3] = 0;
  r->slotMap = 0;
  r->slotMap = SetField(r->slotMap, Geo_PlaneAxis(plane, 0), 0);
  r->slotMap = SetField(r->slotMap, Geo_PlaneAxis(plane, 1), 1);

  auto place = [&](size_t j, int slot) {
    if (axis[j] >= n) return;
    // Here counts[1] carries the arc steps, so slot 2 has its count in total, where
    // CardSeg_ArcSlotCount looks for it.
    if (slot == 2 && !(largest <= arcSteps)) {
      r->total = mag[j];
    } else {
      r->counts[static_cast<size_t>(slot - 1)] = mag[j];
    }
    if (comp[j] >= 0) r->flags = static_cast<uint8_t>(r->flags | (1u << (5 - slot)));
    r->slotMap = SetField(r->slotMap, axis[j], slot);
  };
  if (largest <= arcSteps) {
    r->control |= CSEG_CTRL_ARC_DOMINANT;
    r->total = arcSteps;
    for (size_t j = 0; j < 3; ++j) place(j, static_cast<int>(j) + 2);
  } else {
    r->counts[1] = arcSteps;
    place(static_cast<size_t>(first), 2);
    int slot = 3;
    for (size_t j = 0; j < 3; ++j) {
      if (static_cast<int>(j) != first) place(j, slot++);
    }
  }
  Stream_ApplySlotCopy(r);
}

ArcStepState Stream_ArcStart(int32_t x0, int32_t y0, int32_t direction) {
  ArcStepState s;
  s.x = x0;
  s.y = y0;
  s.error = 0;
  s.quadrant = Geo_Quadrant(x0, y0, direction, 0);
  // The first step away from an axis counts as a crossing; this mark stops ArcStep_One from
  // advancing the quadrant for it.
  s.onAxis = (x0 == 0 || y0 == 0) ? 1 : 0;
  return s;
}

int32_t Stream_ArcQuadrantSteps(ArcStepState* state, int32_t direction, int32_t* steps, int32_t tx, int32_t ty) {
  // The walk runs on a copy, so a failed walk leaves the caller's state unchanged.
  ArcStepState s = *state;
  if (s.x > -2 && s.x < 2 && s.y > -2 && s.y < 2) return 0;
  const int64_t sx = s.x, sy = s.y;
  const int64_t atx = std::llabs(tx), aty = std::llabs(ty), asx = std::llabs(sx), asy = std::llabs(sy);
  const int32_t targetQuadrant = Geo_Quadrant(tx, ty, direction, 0);
  const int32_t startQuadrant = s.quadrant;
  // behind means that the target shares the start's quadrant but is reached only after going
  // round. seen then blocks arrival until a quadrant change clears it, so a full circle does not
  // end on its first step.
  bool behind = false;
  bool seen = false;
  int32_t n = 0;
  for (;;) {
    const int64_t px = s.x, py = s.y;
    const int32_t quadrantBefore = s.quadrant;
    ArcStep_One(s, direction);
    if (s.quadrant != quadrantBefore) seen = false;
    if (++n == kMaxWalkSteps) return 0;
    const int64_t x = s.x, y = s.y, ax = std::llabs(x), ay = std::llabs(y);
    const int64_t stepX = x - px, stepY = y - py;
    if (s.quadrant == targetQuadrant && targetQuadrant == startQuadrant && !behind && !seen) {
      seen = true;
      // Equal magnitudes within one quadrant mean a full turn. Otherwise, when start and target
      // share the half where one coordinate changes on each step, the first step's direction along
      // it shows whether the target was already passed.
      behind = (asx == atx && asy == aty) ||
               ((asx < asy || atx < aty) && asx <= asy && atx <= aty &&
                ((stepX == 1 && tx < sx) || (stepX == -1 && sx < tx))) ||
               (asx >= asy && atx >= aty && ((stepY == 1 && ty < sy) || (stepY == -1 && sy < ty)));
    }
    if (s.quadrant == targetQuadrant && (!behind || !seen)) {
      // Tests only the faster-changing coordinate, and only in the target's half of the quadrant.
      // A rounded target slightly off the stepped path is therefore still met, and the final point
      // may differ from it in the other coordinate.
      const bool arrived = (ay <= ax && aty <= atx && ((stepY == 1 && ty <= y) || (stepY == -1 && y <= ty))) ||
                           (ax <= ay && atx <= aty && ((stepX == 1 && tx <= x) || (stepX == -1 && x <= tx)));
      if (arrived) {
        *state = s;
        *steps = n;
        return 1;
      }
    }
  }
}

int32_t Stream_PulsesAtDistance(const SegmentNode* node, double d, std::array<int32_t, AXIS_MAX>& out) {
  out = {};
  if (node == nullptr) return 0;
  const PlanPara& pp = PlanPara_Current();
  const int n = AxesInUse();
  auto ppu = [&](int a) { return pp.pulsesPerUnit[static_cast<size_t>(a)]; };
  const SegmentNode& s = *node;
  const bool inside = s.length > d;
  if ((s.kindFlags & SEG_KIND_LINE) != 0) {
    for (int a = 0; a < n; ++a) {
      const size_t i = static_cast<size_t>(a);
      out[i] = inside ? RoundHalfAwayI32(s.dirStart[i] * d * ppu(a)) : RoundHalfAwayI32(s.delta[i] * ppu(a));
    }
    return inside ? 1 : 0;
  }
  const int32_t plane = SegKind_Axis(s.kindFlags);
  if (!Geo_PlaneValid(plane)) return 0;
  const int32_t dir = (s.kindFlags & SEG_KIND_ARC_CCW) != 0 ? ARC_CCW : ARC_CW;
  const int p0 = Geo_PlaneAxis(plane, 0), p1 = Geo_PlaneAxis(plane, 1);
  // For arcs delta holds the start in [0..1] and the end in [2..3], both relative to the centre,
  // then the companion travels from [4].
  const int32_t x0 = RoundHalfAwayI32(s.delta[0] * ppu(p0)), y0 = RoundHalfAwayI32(s.delta[1] * ppu(p1));
  const int32_t x1 = RoundHalfAwayI32(s.delta[2] * ppu(p0)), y1 = RoundHalfAwayI32(s.delta[3] * ppu(p1));
  std::array<int32_t, 3> compTot{}, compNow{};
  const std::array<int, 3> comp{Geo_PlaneAxis(plane, 2), 3, 4};
  const double frac = inside && s.length > 0 ? d / s.length : 1.0;
  for (size_t j = 0; j < 3; ++j) {
    if (comp[j] >= n) continue;
    compTot[j] = RoundHalfAwayI32(s.delta[j + 4] * ppu(comp[j]));
    compNow[j] = RoundHalfAwayI32(s.delta[j + 4] * frac * ppu(comp[j]));
  }
  auto full = [&] {
    out[static_cast<size_t>(p0)] = x1 - x0;
    out[static_cast<size_t>(p1)] = y1 - y0;
    for (size_t j = 0; j < 3; ++j) {
      if (comp[j] < n) out[static_cast<size_t>(comp[j])] = compTot[j];
    }
    return 0;
  };
  // A distance at or past the end is the whole node: turning the start by
  // more than the sweep would land short of the end on a full circle.
  if (!inside) return full();
  const double angle = s.sweep * frac * (dir == ARC_CCW ? 1.0 : -1.0);
  const double c = std::cos(angle), sn = std::sin(angle);
  const int32_t tx = RoundHalfAwayI32(x0 * c - y0 * sn);
  const int32_t ty = RoundHalfAwayI32(x0 * sn + y0 * c);
  ArcStepState st = Stream_ArcStart(x0, y0, dir);
  int32_t steps = 0;
  // A target that rounds onto the start must skip the walk, which would take it for a full turn.
  if (tx != x0 || ty != y0) {
    if (Stream_ArcQuadrantSteps(&st, dir, &steps, tx, ty) == 0) steps = 0;
  }
  // Offsets come from the stepped point rather than the rotated target, so they lie on the path
  // the card's step rule follows.
  out[static_cast<size_t>(p0)] = st.x - x0;
  out[static_cast<size_t>(p1)] = st.y - y0;
  bool companionShort = false;
  for (size_t j = 0; j < 3; ++j) {
    if (comp[j] >= n) continue;
    out[static_cast<size_t>(comp[j])] = compNow[j];
    if (std::llabs(compNow[j]) < std::llabs(compTot[j])) companionShort = true;
  }
  // Rounding can use up the arc steps before the end. The point still counts as inside while a
  // companion has travel left; otherwise the node's full travel replaces the offsets.
  if (steps < s.steps || (steps == s.steps && companionShort)) return 1;
  return full();
}
