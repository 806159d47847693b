// The planner benchmark's programs and their submission (see
// plan_programs.h).
#include "tests/planner/plan_programs.h"

#include <cmath>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/move_submit.h"
#include "planner/seg_plan.h"
#include "tests/fakes/fake_plan_para.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The 32-bit state wraps modulo 2^32, so a seed gives the same sequence on every run and platform.
struct Lcg {
  uint32_t s;
  double U() {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits, which repeat soonest with a power-of-two modulus. The 24 bits left fit
    // a double exactly, so the result can be 0 but never reaches 1.
    return (s >> 8) / double(1 << 24);
  }
  double In(double lo, double hi) { return lo + (hi - lo) * U(); }
};

double Surface(double x, double y) { return 2 * std::sin(x / 10) * std::cos(y / 15); }

// Machine position -> plane order and back.
std::array<double, 5> ToPlane(const std::array<double, 5>& m, int32_t plane) {
  // The copy carries entries 3 and 4 over unchanged; only the first three are permuted.
  std::array<double, 5> p = m;
  for (int k = 0; k < 3; ++k) p[static_cast<size_t>(k)] = m[static_cast<size_t>(Geo_PlaneAxis(plane, k))];
  return p;
}

}  // namespace

std::vector<PlanMove> PlanProgram_Raster(int moves) {
  std::vector<PlanMove> out;
  std::array<double, 5> at{0, 0, 5, 0, 0};
  // Starts each move at the end of the one before, so the chain has no gaps.
  auto lineTo = [&](const std::array<double, 5>& to, int motion, double feed) {
    PlanMove m;
    m.motion = motion;
    m.start = at;
    m.end = to;
    m.feed = feed;
    out.push_back(m);
    at = to;
  };
  // This rapid counts towards moves and is queued even when moves is 0.
  lineTo({0, 0, Surface(0, 0), 0, 0}, 0, 20000);
  const int perRow = 200;  // 40 units
  int row = 0;
  while (static_cast<int>(out.size()) < moves) {
    const double y = row;
    for (int i = 1; i <= perRow && static_cast<int>(out.size()) < moves; ++i) {
      // Even rows run x from 0.2 to 40, odd rows from 39.8 back to 0. The point where a row begins
      // is already the end of the joining step, so no move has zero length.
      const double x = (row % 2 == 0 ? i : perRow - i) * 0.2;
      lineTo({x, y, Surface(x, y), 0, 0}, 1, 3000);
    }
    ++row;
    const double next = row;
    if (static_cast<int>(out.size()) < moves) lineTo({at[0], next, Surface(at[0], next), 0, 0}, 1, 3000);
  }
  return out;
}

std::vector<PlanMove> PlanProgram_Arcs(int moves, uint32_t seed) {
  std::vector<PlanMove> out;
  Lcg rng{seed};
  std::array<double, 5> at{};  // machine order
  for (int i = 0; i < moves; ++i) {
    PlanMove m;
    m.kind = 2;
    m.plane = static_cast<int32_t>(rng.U() * 3) % 3;
    m.motion = rng.U() < 0.5 ? 0 : 1;
    m.feed = rng.In(500, 8000);
    m.chords = rng.U() < 0.5 ? 1 : 0;
    // U() of 0 gives 0.5, 0.5 gives about 15.8, and values near 1 approach 500. Adding, dropping
    // or reordering a draw in this loop changes all later arcs of a seed.
    const double r = 0.5 * std::pow(1000.0, rng.U());
    const double a0 = rng.In(0, 2 * kPi);
    const double sweep = rng.In(10, 350) * kPi / 180;
    const double a1 = a0 + (m.motion == 1 ? sweep : -sweep);
    const double rise = i % 3 == 0 ? rng.In(-5, 5) : 0;
    m.start = ToPlane(at, m.plane);
    // Works back from the start point, placing the centre so that the start lies on the circle at
    // angle a0.
    m.centre = {m.start[0] - r * std::cos(a0), m.start[1] - r * std::sin(a0)};
    m.end = m.start;
    m.end[0] = m.centre[0] + r * std::cos(a1);
    m.end[1] = m.centre[1] + r * std::sin(a1);
    m.end[2] = m.start[2] + rise;
    out.push_back(m);
    // Undoes ToPlane, because the next arc may lie in another plane.
    for (int k = 0; k < 3; ++k) at[static_cast<size_t>(Geo_PlaneAxis(m.plane, k))] = m.end[static_cast<size_t>(k)];
  }
  return out;
}

void PlanProgram_SetUp() {
  for (auto& p : gParamTable) p.value = 0;
  for (int p : {PARAM_LIMIT_Z_UP, PARAM_LIMIT_Z_DOWN, PARAM_LIMIT_X, PARAM_LIMIT_Y, PARAM_LIMIT_AXIS4,
                PARAM_LIMIT_AXIS5}) {
    Param_Set(p, 15000);
  }
  Param_Set(PARAM_CHORD_TOLERANCE, 0.01);
  PlanPara& pp = gFakePlanPara;
  // Resets to the defaults first, so nothing set by an earlier test survives in fields not listed
  // below.
  pp = PlanPara{};
  pp.pulsesPerUnit.fill(1000);
  pp.startSpeed = 300;
  pp.minSpeed = PLAN_MIN_SPEED;
  pp.nodeAccel = 1000;
  pp.polylineacc = 1000;
  pp.jerk = 100000;
  pp.period = 0.001;
  pp.pathTolerance = 0.01;
  pp.windowLength = 100;
  pp.queueCapacity = 3000;
  gAxisCount = 5;
  gMachineMode = 8;
  gStopRequest = 0;
  gAuxRun = 0;
  gStartLine = 0;
  gRunStarted = 0;
  gPlanResidual.fill(0);
  for (auto& d : gLastAxisDir) d = 1;
  gCompOutCount = 0;
}

int32_t PlanProgram_Submit(const PlanMove& m, int32_t line) {
  // Chord mode is a global parameter, not part of the segment, so it is written before every
  // submission.
  Param_Set(PARAM_ARC_CHORDS, m.chords);
  CompSegment& s = gCompOut[0];
  s = CompSegment{};
  s.kind = m.kind;
  s.motion = m.motion;
  s.plane = m.plane;
  s.start = m.start;
  s.end = m.end;
  s.centre = m.centre;
  s.feed = m.feed;
  s.state.line = line;
  gCompOutCount = 1;
  return Plan_SubmitMoves();
}

// Gives net displacement, not path length. For an arc in the XZ plane, the rise in entry 2 lands
// on Y.
std::array<double, 5> PlanProgram_Travel(const PlanMove& m) {
  std::array<double, 5> d{};
  for (int k = 0; k < 5; ++k) {
    d[static_cast<size_t>(k < 3 ? Geo_PlaneAxis(m.plane, k) : k)] = m.end[static_cast<size_t>(k)] - m.start[static_cast<size_t>(k)];
  }
  return d;
}
