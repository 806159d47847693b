// Look-ahead and junction speeds (see lookahead.h).
#include "planner/lookahead.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/run_from_line.h"
#include "planner/speed_profile.h"

SegmentNode* gPlanCursor = nullptr;
SegmentNode* gPlanAnchor = nullptr;
int32_t gPlanWindowCount = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The record the run plans with, taken at its first node (one consistent copy
// per run: published records live until exit).
const PlanPara* gRunPara = nullptr;
// The run's first node was refused (bad record): nothing more is planned.
// Set by the program-run thread, read by whoever reports the run's end.
std::atomic<bool> gRunRefused{false};

using Vec5 = std::array<double, AXIS_MAX>;

// A direction of the node in machine axis order. Arc directions are stored in
// the plane's order (first, second, normal axis); dotting them with a line's
// machine-order direction unpermuted would give G18/G19 corners the wrong
// angle.
Vec5 MachineDir(const SegmentNode* n, const std::array<double, AXIS_MAX>& dir) {
  if (SegNode_IsLine(n)) return dir;
  const int32_t plane = SegKind_Axis(n->kindFlags);
  Vec5 out = dir;
  for (int k = 0; k < 3; ++k) out[static_cast<size_t>(Geo_PlaneAxis(plane, k))] = dir[static_cast<size_t>(k)];
  return out;
}

// Chord vector of a node, machine order: a line's travel; an arc's end minus
// start in its plane plus its normal axis's travel (further axes 0).
Vec5 ChordOf(const SegmentNode* n) {
  Vec5 v{};
  if (SegNode_IsLine(n)) {
    for (size_t a = 0; a < AXIS_MAX; ++a) v[a] = n->delta[a];
    return v;
  }
  const int32_t plane = SegKind_Axis(n->kindFlags);
  const double inPlane[3] = {n->delta[2] - n->delta[0], n->delta[3] - n->delta[1], n->delta[4]};
  for (int k = 0; k < 3; ++k) v[static_cast<size_t>(Geo_PlaneAxis(plane, k))] = inPlane[k];
  return v;
}

double Dot(const Vec5& a, const Vec5& b) {
  double s = 0;
  for (size_t i = 0; i < AXIS_MAX; ++i) s += a[i] * b[i];
  return s;
}

// Distance of P from the line through the origin along S. When S has
// (almost) no length (a full circle, a path that returns to its start) the
// line is undefined and the distance from the start point itself counts.
double DeviationFromChord(const Vec5& P, const Vec5& S) {
  const double s2 = Dot(S, S);
  if (s2 <= 1e-18) return std::sqrt(Dot(P, P));
  const double t = Dot(S, P) / s2;
  Vec5 d{};
  for (size_t i = 0; i < AXIS_MAX; ++i) d[i] = P[i] - t * S[i];
  return std::sqrt(Dot(d, d));
}

bool IsArc(const SegmentNode* n) { return !SegNode_IsSpecial(n) && !SegNode_IsLine(n); }

// The arc's speed limits from its radius: centripetal acceleration and the
// optional radius factor. Line planning sets them when it creates the node;
// applying them again is idempotent and keeps them whoever made the node.
void LimitArcTarget(const PlanPara& pp, SegmentNode* n) {
  if (!IsArc(n)) return;
  const double A = pp.arcAccel > 1e-9 ? pp.arcAccel : pp.polylineacc;
  n->targetSpeed = std::min(n->targetSpeed, std::sqrt(n->radius * A) * 60.0);
  if (pp.arcSpeedFactor > 1e-9) {
    n->targetSpeed = std::min(n->targetSpeed, pp.arcSpeedFactor * std::sqrt(n->radius / 5.0));
  }
}

// A junction where the path must come to the start speed: forced, the end of
// the queue, a special node on either side, or a rapid line on either side.
bool IsHardStop(const SegmentNode* n, const SegmentNode* m, int32_t forceStop) {
  return forceStop != 0 || m == nullptr || SegNode_IsSpecial(n) || SegNode_IsSpecial(m) ||
         SegNode_IsRapidLine(n) || SegNode_IsRapidLine(m);
}

// Exit speed of the ready node before a window comes down to `entry`. Under
// the queue lock; a frozen node keeps its exit (it is on its way to the card)
// and the conflict is counted. Returns the exit the predecessor now has.
double LowerReadyExit(const PlanPara& pp, SegmentNode* p, double entry) {
  {
    std::unique_lock<std::mutex> lock = SegQueue_Lock();
    if (p->frozen.load(std::memory_order_relaxed) != 0) {
      const double frozenExit = p->exitSpeed;
      lock.unlock();
      if (frozenExit > entry) {
        gPlanFrozenConflicts.fetch_add(1, std::memory_order_relaxed);
        std::printf("planner: node %d keeps exit %.3f above the arc limit %.3f, it is already streaming\n",
                    static_cast<int>(p->seq), frozenExit, entry);
      }
      return frozenExit;
    }
    p->exitSpeed = entry;
  }
  // Its profile was planned for the old exit: plan it again (it may walk
  // further back; Plan_SegmentProfile locks and skips frozen nodes itself).
  Plan_SegmentProfile(pp, p, 1);
  return p->exitSpeed;
}

// Chord limit of an arc: the speed that covers in one period the chord
// whose sagitta is h; the entry follows, and the predecessor's exit with it.
void LimitArcChord(const PlanPara& pp, SegmentNode* n, double h) {
  const double twoR = 2.0 * n->radius;
  const double v = twoR > h ? 120.0 * std::sqrt((twoR - h) * h) / pp.period
                            : std::min(n->targetSpeed, pp.startSpeed);
  n->exitSpeed = std::min(n->exitSpeed, v);
  // Only ever lowered: after a hard stop the entry is the node's own start
  // speed, which may lie below the predecessor's exit.
  const double entry = std::min(n->entrySpeed, v);
  n->entrySpeed = entry;
  SegmentNode* p = n->prev.load(std::memory_order_acquire);
  if (p == nullptr || SegNode_IsSpecial(p) || p->exitSpeed <= entry) return;
  if (SegQueue_IsReady(p)) {
    // Re-planning p may keep its exit a little higher (a frozen p, or a
    // constant-speed p within half a quantum): n enters at what p leaves.
    n->entrySpeed = std::max(entry, LowerReadyExit(pp, p, entry));
  } else {
    p->exitSpeed = entry;
  }
}

// Path deviation over short nodes: how far the path from n's start can
// be covered in one period at n's exit while every corner stays within h of
// the chord. Returns that length.
double CoverableLength(const PlanPara& pp, const SegmentNode* n, double h) {
  double L = n->length;
  const double perPeriod = 60.0 / pp.period;
  // The chord from n's start, made only once a successor counts: most nodes
  // are covered in one period on their own.
  Vec5 S{};
  bool chordMade = false;
  for (const SegmentNode* m = n->next.load(std::memory_order_acquire); m != nullptr;
       m = m->next.load(std::memory_order_acquire)) {
    if (SegNode_IsSpecial(m) || (m->specialFlags & SEG_WINDOW_BREAK) != 0) break;
    if (L * perPeriod >= n->exitSpeed) break;
    if (!chordMade) {
      S = ChordOf(n);
      chordMade = true;
    }
    const Vec5 c = ChordOf(m);
    for (size_t i = 0; i < AXIS_MAX; ++i) S[i] += c[i];
    L += m->length;
    Vec5 P{};
    bool outside = false;
    for (const SegmentNode* k = n; k != m; k = k->next.load(std::memory_order_acquire)) {
      const Vec5 ck = ChordOf(k);
      for (size_t i = 0; i < AXIS_MAX; ++i) P[i] += ck[i];
      if (DeviationFromChord(P, S) > h) {
        outside = true;
        break;
      }
    }
    if (outside) {
      L -= m->length;
      break;
    }
  }
  return L;
}

// The successor's entry follows n's exit. After a hard stop it is also held
// to its own start speed: the successor may be far slower than n (a plunge
// after a rapid) and must not enter above its target. A special successor
// takes n's exit as it stands: it moves nothing, but n's profile keeps its
// exit at or below it.
void PassExitOn(const PlanPara& pp, SegmentNode* n, int32_t forceStop) {
  SegmentNode* s = n->next.load(std::memory_order_acquire);
  if (s == nullptr || SegQueue_IsReady(s)) return;
  if (SegNode_IsSpecial(s)) {
    s->entrySpeed = n->exitSpeed;
    return;
  }
  double entry = n->exitSpeed;
  if (IsHardStop(n, s, forceStop)) entry = std::min(entry, Plan_ClampedStartSpeed(pp, s));
  s->entrySpeed = entry;
}

bool IsFirstNodeOfRun() {
  const int32_t count = SegQueue_Count();
  if (count == 1) return true;
  const SegmentNode* head = SegQueue_Head();
  return count == 2 && head != nullptr && head->backlash != 0;
}

// A record whose jerk or period is not positive gives a zero speed quantum:
// the profiles would never end and the limits divide by T. The run is refused
// at its first node.
void RefuseRun(const PlanPara& pp) {
  char line[MSG_TEXT_MAX + 1];
  std::snprintf(line, sizeof line, "Planner: jerk %g or period %g not positive, run ended", pp.jerk, pp.period);
  std::printf("planner: %s\n", line);
  Msg_Append(1, line);
  gRunRefused = true;
  Plan_EndParse();
}

}  // namespace

bool Plan_RunRefused() { return gRunRefused.load(); }

const PlanPara& Plan_RunPara() { return gRunPara != nullptr ? *gRunPara : PlanPara_Current(); }

double Plan_ClampedStartSpeed(const PlanPara& pp, SegmentNode* n) {
  if (n->targetSpeed < pp.minSpeed) {
    n->targetSpeed = pp.minSpeed;
    return pp.minSpeed;
  }
  return std::min(n->targetSpeed, pp.startSpeed);
}

void Plan_ResetLookAhead() {
  gPlanCursor = nullptr;
  gPlanAnchor = nullptr;
  gPlanWindowCount = 0;
  gRunPara = nullptr;
  gRunRefused = false;
}

int32_t Plan_JunctionSpeed(SegmentNode* n, int32_t count, int32_t forceStop) {
  if (n == nullptr) return 1;
  const PlanPara& pp = Plan_RunPara();
  SegmentNode* m = n->next.load(std::memory_order_acquire);
  LimitArcTarget(pp, n);
  if (m != nullptr) LimitArcTarget(pp, m);

  // First node of a run or first motion node after a special node: nothing
  // has handed it an entry yet.
  if (n->entrySpeed == 0) n->entrySpeed = Plan_ClampedStartSpeed(pp, n);

  if (IsHardStop(n, m, forceStop)) {
    n->cornerAngle = 180;
    n->exitSpeed = Plan_ClampedStartSpeed(pp, n);
    if (n->prev.load(std::memory_order_acquire) == nullptr) n->entrySpeed = n->exitSpeed;
    return 1;
  }

  n->exitSpeed = std::min(n->targetSpeed, m->targetSpeed);
  // Two lines (nearly every junction) dot their directions as stored.
  const double c = SegNode_IsLine(n) && SegNode_IsLine(m) ? Dot(n->dirEnd, m->dirStart)
                                                          : Dot(MachineDir(n, n->dirEnd), MachineDir(m, m->dirStart));
  if (c < 1) {
    const double theta = c > -1 ? std::acos(c) : kPi;
    // polylineacc * T / 2 is the speed change a corner may take in half a
    // period; 90 degrees at 1000 units/s^2 and T 1 ms: 30 / sin 45 = 42.43.
    double v = pp.polylineacc * pp.period / 2.0 * 60.0 / std::sin(theta / 2.0);
    v = std::max(v, pp.startSpeed);
    n->cornerAngle = theta * 180.0 / kPi;
    n->exitSpeed = std::min(n->exitSpeed, v);
  } else {
    n->cornerAngle = 0;
  }
  n->exitSpeed = std::min(n->exitSpeed, n->targetSpeed);
  m->entrySpeed = n->exitSpeed;
  n->waitPeriods = 0;
  return (n->exitSpeed <= std::max(pp.minSpeed, pp.startSpeed) || count > pp.windowLength) ? 1 : 0;
}

int32_t Plan_LookAhead(SegmentNode* first, SegmentNode* end, int32_t forceStop) {
  if (first == nullptr) return 0;
  const PlanPara& pp = Plan_RunPara();
  if (!Plan_ProfileParamsValid(pp)) return -1;
  if (first->prev.load(std::memory_order_acquire) == nullptr) first->entrySpeed = Plan_ClampedStartSpeed(pp, first);

  if (forceStop == 0) {
    // Tolerance no smaller than what a corner at polylineacc deviates in
    // half a period.
    const double h = std::max(pp.pathTolerance, pp.polylineacc * pp.period * pp.period / 4.0);
    for (SegmentNode* n = first; n != nullptr && n != end; n = n->next.load(std::memory_order_acquire)) {
      if (IsArc(n)) LimitArcChord(pp, n, h);
      n->exitSpeed = std::min(n->exitSpeed, CoverableLength(pp, n, h) * 60.0 / pp.period);
      PassExitOn(pp, n, forceStop);
    }
  }

  // Below the speed gained in half a period a node runs at its target
  // throughout: no ramp would fit a single step.
  const double jumpable = pp.polylineacc * pp.period * 30.0;
  int32_t result = 0;
  for (SegmentNode* n = first; n != nullptr && n != end; n = n->next.load(std::memory_order_acquire)) {
    // Without the pass above the successor has no entry yet, and n's
    // profile would hold its exit to that 0.
    if (forceStop != 0) PassExitOn(pp, n, forceStop);
    if (n->targetSpeed < jumpable) {
      n->exitSpeed = n->entrySpeed = n->targetSpeed;
      SegmentNode* s = n->next.load(std::memory_order_acquire);
      if (s != nullptr && !SegNode_IsSpecial(s)) s->entrySpeed = std::min(n->targetSpeed, s->targetSpeed);
    }
    result = Plan_SegmentProfile(pp, n, 0);
  }
  return result;
}

void Plan_Advance(int32_t flush) {
  if (gRunRefused || SegQueue_Tail() == nullptr) return;

  if (gRunPendingStart.load(std::memory_order_acquire) == 1 && IsFirstNodeOfRun()) {
    const PlanPara& pp = PlanPara_Current();
    gRunPara = &pp;
    if (!Plan_ProfileParamsValid(pp)) {
      RefuseRun(pp);
      return;
    }
    if (gRunStarted.load(std::memory_order_acquire) == 0 && gStartLine.load(std::memory_order_acquire) > 1) {
      if (Plan_RunFromLineStart(*SegQueue_Tail()) != 0) return;
    }
    gStreamGo.store(1, std::memory_order_release);
    gRunPendingStart.store(0, std::memory_order_release);
    gPlanCursor = gPlanAnchor = SegQueue_Head();
  }

  const PlanPara& pp = Plan_RunPara();
  SegmentNode* end = flush != 0 ? nullptr : SegQueue_Tail();
  while (gPlanCursor != nullptr && gPlanCursor != end) {
    SegmentNode* n = gPlanCursor;
    SegmentNode* next = n->next.load(std::memory_order_acquire);
    if (SegNode_IsSpecial(n)) {
      SegQueue_SetReady(n);
      gPlanCursor = gPlanAnchor = next;
      continue;
    }
    ++gPlanWindowCount;
    if (Plan_JunctionSpeed(n, gPlanWindowCount, pp.forceStop) == 0) {
      gPlanCursor = next;
      continue;
    }
    gPlanWindowCount = 0;
    Plan_LookAhead(gPlanAnchor, next, pp.forceStop);
    for (SegmentNode* r = gPlanAnchor; r != nullptr && r != next; r = r->next.load(std::memory_order_acquire)) {
      SegQueue_SetReady(r);
    }
    gPlanCursor = gPlanAnchor = next;
  }
}

void Plan_FinalFlush() {
  if (SegQueue_Tail() != nullptr && gRunPendingStart.load(std::memory_order_acquire) == 0) Plan_Advance(1);
}
