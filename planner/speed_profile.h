// Period-quantised jerk-limited speed profiles: ramp counts and distances,
// the nine profile cases of a node, and a per-period replay of a planned node
// (for tests, the benchmark and the segment generator).
//
// Speeds change only at period boundaries and by whole multiples of the
// quantum q = jerk * T^2 * 60 (units per minute; jerk in units/s^3, T the
// interpolation period in seconds). A ramp (a, b, c) steps 0, 1, ..., a-1,
// then a for b+1 periods, then a-1, ..., 1 with one extra period of step c
// after the first falling period whose step is c; it changes the speed by
// (a(a+b)+c) q in 2a+b periods (one more when c > 0).
//
// Everything here takes the run's planner record explicitly, so one run plans
// with one consistent copy. With jerk or T not positive (q = 0) nothing is
// planned: the functions return zero ramps and Plan_SegmentProfile refuses;
// the look-ahead checks Plan_ProfileParamsValid at the run's first node.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/machine/plan_para.h"
#include "planner/seg_queue.h"

struct Ramp {
  int32_t a = 0, b = 0, c = 0;
  friend bool operator==(const Ramp&, const Ramp&) = default;
};

// a(a+b)+c: the speed change in quanta.
inline int64_t Ramp_Quanta(const Ramp& r) {
  return int64_t{r.a} * (int64_t{r.a} + r.b) + r.c;
}
// 2a+b, plus 1 when c > 0.
inline int64_t Ramp_Periods(const Ramp& r) { return 2 * int64_t{r.a} + r.b + (r.c > 0 ? 1 : 0); }
inline bool Ramp_IsZero(const Ramp& r) { return r.a == 0 && r.b == 0 && r.c == 0; }

// Step (in quanta) of period k of the ramp, 0 <= k < Ramp_Periods.
int64_t Ramp_Step(const Ramp& r, int64_t k);

inline Ramp Ramp_FromCounts(const RampCounts& rc, int which) {
  return Ramp{rc[0][static_cast<size_t>(which)], rc[1][static_cast<size_t>(which)],
              rc[2][static_cast<size_t>(which)]};
}
inline void Ramp_ToCounts(RampCounts& rc, int which, const Ramp& r) {
  rc[0][static_cast<size_t>(which)] = r.a;
  rc[1][static_cast<size_t>(which)] = r.b;
  rc[2][static_cast<size_t>(which)] = r.c;
}

// Jerk and period both positive and finite. Inline: every node's plan asks.
inline bool Plan_ProfileParamsValid(const PlanPara& pp) {
  return std::isfinite(pp.jerk) && std::isfinite(pp.period) && pp.jerk > 0 && pp.period > 0;
}
// q = jerk * T^2 * 60 (units/min); 0 when the record is not valid. The
// segment generator's per-period step in units/s is q / 60.
double Plan_SpeedQuantum(const PlanPara& pp);
// amax = round(A / (jerk * T)): periods to build up the acceleration A.
int64_t Plan_AccelPeriods(const PlanPara& pp, double accel);

// Counts of a ramp from vin to vout (either direction).
Ramp Plan_RampPeriods(const PlanPara& pp, double accel, double vin, double vout);
// Distance of the ramp starting at vin (sum over its periods of speed*T/60;
// a zero ramp is one period at vin).
double Plan_RampDistance(const PlanPara& pp, double vin, const Ramp& r, bool rising);
// vin +- (a(a+b)+c) q.
double Plan_RampEndSpeed(const PlanPara& pp, double vin, const Ramp& r, bool rising);
// 1 and the ramps of the highest peak (above max(vin, vout), in steps of q)
// whose rise from vin and fall to vout fit in length; 0 when none fits.
int32_t Plan_PeakProfileFit(const PlanPara& pp, double accel, double length, double vin, double vout,
                            Ramp& accelRamp, Ramp& decelRamp);
// Speed of the first period of the ramp walk from vin at which the distance
// run exceeds length, or the speed after the last period (periods below
// minSpeed run at minSpeed). A zero ramp gives vin + q.
double Plan_ReachableSpeed(const PlanPara& pp, double length, double vin, const Ramp& r, bool rising);
// Walks back from vout with steps 0, 1, 2, ... (capped at amax) while the
// periods fit in length and stay at or below vin. Out: decA periods that fit,
// decB = min(decA, amax), length := their distance, vin := the lowered entry
// speed. Result: vout + q when none fits, else the original vin when the
// stopping candidate exceeded it, else the stopping candidate.
double Plan_DecelEntrySpeed(const PlanPara& pp, double accel, double& length, double vout, double& vin,
                            int32_t& decA, int32_t& decB);

// ---- profile cases ----------------------------------------------------------
// 0 constant speed, 1 accelerate as far as the length allows, 2 decelerate
// from a lowered entry, 3 accelerate only, 4 decelerate only, 5 accelerate
// only (a peak does not fit), 6 decelerate only (a peak does not fit), 7
// accelerate to a lower peak and decelerate, 8 accelerate, cruise, decelerate.
struct ProfileInput {
  double accel = 0;
  double length = 0;
  double entry = 0;
  double target = 0;
  double exit = 0;
  // Entry speed of the successor (case 1 keeps its exit at or below it);
  // NaN when there is no successor.
  double successorEntry = std::numeric_limits<double>::quiet_NaN();
};

struct ProfilePlan {
  int32_t profileCase = 0;
  Ramp accelRamp;
  Ramp decelRamp;
  double decelDist = 0;
  double entry = 0;   // the node's speeds after planning
  double target = 0;
  double exit = 0;
  // Case 2: the predecessor's exit must come down to at most this.
  bool lowerPredecessor = false;
  double predecessorExit = 0;
  // Cases 0 and 1 moved the exit: the successor's entry follows it (when the
  // node is not planned on behalf of its successor).
  bool exitMoved = false;
};

// The plan of one node from its speeds and length alone (no node touched).
ProfilePlan Plan_ComputeProfile(const PlanPara& pp, const ProfileInput& in);
// The plan of a node that may not lower its entry (its predecessor is already
// being streamed): keep the entry, decelerate from the start over the whole
// length toward the exit and take the speed reached as the exit.
ProfilePlan Plan_DecelWholeLength(const PlanPara& pp, const ProfileInput& in);

// Plans the node in place: ramps, case, decelDist and the speeds the case
// changes. Case 2 lowers the predecessor's exit and plans it again, walking
// back while predecessors need it; the walk stops at a missing or special
// predecessor, and at a frozen one (already being streamed): then the node
// keeps that predecessor's exit as its entry, decelerates over its whole
// length, and the nodes after it up to the first are planned forward again;
// such a conflict is logged and counted. Nodes that are already ready are
// written only under the queue lock. Result: the node's case, or -1 when
// nothing was planned (invalid record, no node, a special node).
// Program-run thread; may take the queue lock; no heap.
int32_t Plan_SegmentProfile(const PlanPara& pp, SegmentNode* node, int32_t fromSuccessor);

// Frozen-predecessor conflicts since start (see Plan_SegmentProfile).
extern std::atomic<int64_t> gPlanFrozenConflicts;

// ---- replay -------------------------------------------------------------------
struct ProfilePeriod {
  int64_t index = 0;      // 0-based period of the node
  double speed = 0;       // units/min during the period
  double step = 0;        // distance covered, units
  double duration = 0;    // seconds (T, or less for a stretched last step)
  double remaining = 0;   // distance left after the period (<= 0 at the end)
  int64_t speedStep = 0;  // speed change at the period start, quanta (+ up, - down)
  bool decelerating = false;
};

// Calls the visitor once per period; it returns false to end the replay
// early (the generator does so when every pulse is out).
class ProfileVisitorRef {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ProfileVisitorRef>>>
  ProfileVisitorRef(F&& f)  // NOLINT: implicit by design
      : ctx_(const_cast<void*>(static_cast<const void*>(&f))),
        fn_([](void* c, const ProfilePeriod& p) -> bool {
          return (*static_cast<std::remove_reference_t<F>*>(c))(p);
        }) {}
  bool operator()(const ProfilePeriod& p) const { return fn_(ctx_, p); }

 private:
  void* ctx_;
  bool (*fn_)(void*, const ProfilePeriod&);
};

// Where a replay starts: at the node start, or startDistance into the node
// after a corner blend (moved: pulses of the node were already sent there).
struct ReplayStart {
  double startDistance = 0;
  bool moved = false;
};

// Replays the profile one interpolation period at a time as the segment
// generator executes it: the ramps' speed steps, cruising, the deceleration
// from decelDist with its late-start catch-up, the exit clamps and the
// stretched period that ends the cruise exactly at decelDist. Result: the
// number of periods, or -1 when the record is invalid or the node cannot
// progress (a zero speed it never leaves). Pure; any thread; no heap.
int64_t Plan_ReplayProfile(const PlanPara& pp, const SegProfileSnapshot& profile, ProfileVisitorRef visitor,
                           const ReplayStart& start = {});
// The same from a node's own fields (tests and the benchmark, which read
// nodes nobody re-plans meanwhile).
int64_t Plan_ReplayProfile(const PlanPara& pp, const SegmentNode& node, ProfileVisitorRef visitor);
