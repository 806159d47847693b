// Ramp counts and distances, the profile cases of a node, the case-2 walk
// back into a predecessor (also against a frozen one), and the replay.
#include "planner/speed_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/convert.h"
#include "tests/fakes/fake_plan_para.h"

namespace {

constexpr double kT = 0.001;
// jerk * T^2 * 60 = 1 unit/min: speeds below count in quanta.
constexpr double kJerkQ1 = 1.0 / (60.0 * kT * kT);

PlanPara Para(double jerk = kJerkQ1, double period = kT) {
  PlanPara p;
  p.jerk = jerk;
  p.period = period;
  p.minSpeed = PLAN_MIN_SPEED;
  p.queueCapacity = SEGMENT_QUEUE_CAPACITY;
  return p;
}

// Acceleration giving amax periods: amax = A / (jerk * T).
double AccelFor(const PlanPara& p, double amax) { return amax * p.jerk * p.period; }

std::vector<int64_t> Steps(const Ramp& r) {
  std::vector<int64_t> s;
  for (int64_t k = 0; k < Ramp_Periods(r); ++k) s.push_back(Ramp_Step(r, k));
  return s;
}

// Period sum of a ramp as the definition states it: speed after each step.
double PeriodSum(const PlanPara& p, double vin, const Ramp& r, bool rising) {
  if (r.a == 0) return vin * p.period / 60;
  double q = Plan_SpeedQuantum(p), v = vin, d = 0;
  for (int64_t s : Steps(r)) {
    v += (rising ? 1 : -1) * static_cast<double>(s) * q;
    d += v * p.period / 60;
  }
  return d;
}

std::vector<ProfilePeriod> Replay(const PlanPara& p, const SegProfileSnapshot& s) {
  std::vector<ProfilePeriod> out;
  EXPECT_GT(Plan_ReplayProfile(p, s, [&](const ProfilePeriod& pr) {
              out.push_back(pr);
              return true;
            }),
            0);
  return out;
}

SegProfileSnapshot SnapshotOfPlan(const ProfileInput& in, const ProfilePlan& plan) {
  SegProfileSnapshot s;
  s.entrySpeed = plan.entry;
  s.targetSpeed = plan.target;
  s.exitSpeed = plan.exit;
  s.length = in.length;
  s.decelDist = plan.decelDist;
  s.profileCase = plan.profileCase;
  Ramp_ToCounts(s.rampCounts, RAMP_ACCEL, plan.accelRamp);
  Ramp_ToCounts(s.rampCounts, RAMP_DECEL, plan.decelRamp);
  return s;
}

TEST(SpeedProfile, QuantumAndAccelPeriods) {
  PlanPara p = Para(20000, 0.002);
  EXPECT_DOUBLE_EQ(Plan_SpeedQuantum(p), 20000 * 0.002 * 0.002 * 60);  // 4.8 units/min
  EXPECT_EQ(Plan_AccelPeriods(p, 100), 3);   // 100 / 40 = 2.5 rounds away from zero
  EXPECT_EQ(Plan_AccelPeriods(p, 19), 0);    // below jerk * T / 2: no ramp at all
}

TEST(SpeedProfile, RampTable) {
  const PlanPara p = Para();
  ASSERT_DOUBLE_EQ(Plan_SpeedQuantum(p), 1.0);
  struct Case {
    double amax, vin, vout;
    Ramp want;
    std::vector<int64_t> steps;
  };
  const Case cases[] = {
      {1000, 100, 116, {4, 0, 0}, {0, 1, 2, 3, 4, 3, 2, 1}},
      {1000, 100, 117, {4, 0, 1}, {0, 1, 2, 3, 4, 3, 2, 1, 1}},
      {2, 100, 116, {2, 6, 0}, {0, 1, 2, 2, 2, 2, 2, 2, 2, 1}},
      {3, 200, 216, {3, 2, 1}, {0, 1, 2, 3, 3, 3, 2, 1, 1}},
      {1000, 119, 100, {4, 0, 3}, {0, 1, 2, 3, 4, 3, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vin << "->" << c.vout << " amax " << c.amax);
    Ramp r = Plan_RampPeriods(p, AccelFor(p, c.amax), c.vin, c.vout);
    EXPECT_EQ(r, c.want);
    EXPECT_EQ(Steps(r), c.steps);
    EXPECT_DOUBLE_EQ(Plan_RampEndSpeed(p, c.vin, r, c.vout >= c.vin), c.vout);
  }
}

TEST(SpeedProfile, RampGridProperties) {
  // Over accelerations, speeds, jerks and periods: the steps add up to N,
  // never exceed amax, change by at most one from period to period, and the
  // closed-form distance equals the period sum in both directions.
  const double accels[] = {5, 50, 300, 2000};
  const double speeds[] = {0, 1, 37.5, 300, 2999, 6000};
  const double jerks[] = {1000, 20000, 250000};
  const double periods[] = {0.0005, 0.001, 0.004};
  int checked = 0;
  for (double jerk : jerks) {
    for (double T : periods) {
      const PlanPara p = Para(jerk, T);
      const double q = Plan_SpeedQuantum(p);
      for (double A : accels) {
        const int64_t amax = Plan_AccelPeriods(p, A);
        for (double vin : speeds) {
          for (double vout : speeds) {
            SCOPED_TRACE(testing::Message() << "jerk " << jerk << " T " << T << " A " << A << " " << vin
                                            << "->" << vout);
            Ramp r = Plan_RampPeriods(p, A, vin, vout);
            const int64_t n = RoundHalfAway(std::fabs(vout - vin) / q);
            std::vector<int64_t> s = Steps(r);
            int64_t sum = 0, prev = 0;
            for (size_t k = 0; k < s.size(); ++k) {
              sum += s[k];
              EXPECT_LE(s[k], amax);
              if (k > 0) {
                EXPECT_LE(std::llabs(s[k] - prev), 1);
              }
              prev = s[k];
            }
            EXPECT_EQ(sum, Ramp_Quanta(r));
            if (r.a > 0) {
              EXPECT_EQ(sum, n);
              EXPECT_GE(r.c, 0);
              EXPECT_LT(r.c, r.a);
            } else {
              EXPECT_TRUE(n == 0 || amax == 0) << n;
            }
            for (bool rising : {true, false}) {
              double start = rising ? std::min(vin, vout) : std::max(vin, vout);
              double closed = Plan_RampDistance(p, start, r, rising);
              EXPECT_NEAR(closed, PeriodSum(p, start, r, rising), 1e-9 * (1 + closed));
            }
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(SpeedProfile, BadRecordPlansNothing) {
  for (PlanPara p : {Para(0, kT), Para(kJerkQ1, 0), Para(-5, kT), Para(NAN, kT), Para(kJerkQ1, -0.001)}) {
    EXPECT_FALSE(Plan_ProfileParamsValid(p));
    EXPECT_EQ(Plan_SpeedQuantum(p), 0);
    EXPECT_TRUE(Ramp_IsZero(Plan_RampPeriods(p, 100, 0, 3000)));
    Ramp up{9, 9, 9}, down{9, 9, 9};
    EXPECT_EQ(Plan_PeakProfileFit(p, 100, 1e9, 0, 0, up, down), 0);  // would never end with q = 0
    SegmentNode n;
    n.accel = 100, n.length = 10, n.entrySpeed = 300, n.targetSpeed = 3000, n.exitSpeed = 300;
    n.profileCase = 42;
    EXPECT_EQ(Plan_SegmentProfile(p, &n, 0), -1);
    EXPECT_EQ(n.profileCase, 42);
    EXPECT_EQ(Plan_ReplayProfile(p, n, [](const ProfilePeriod&) { return true; }), -1);
  }
}

TEST(SpeedProfile, ReachableSpeedAndDecelWalk) {
  const PlanPara p = Para();
  const Ramp r{4, 0, 0};  // 0 1 2 3 4 3 2 1
  // Shorter than one period: the speed of the first period (step 0).
  EXPECT_DOUBLE_EQ(Plan_ReachableSpeed(p, 1e-6, 100, r, true), 100);
  // Speeds 100 101 103 106 ...: the third period is the first to pass
  // 0.00501 units (304 * T / 60 = 0.0050667).
  EXPECT_DOUBLE_EQ(Plan_ReachableSpeed(p, 0.00501, 100, r, true), 103);
  EXPECT_DOUBLE_EQ(Plan_ReachableSpeed(p, 1, 100, r, true), 116);
  EXPECT_DOUBLE_EQ(Plan_ReachableSpeed(p, 1, 100, Ramp{}, true), 101);

  // Backwards from 100 with amax 2: 100, 101, 103, 105, 107 ... (units/min);
  // the first four periods cover 409 * T / 60.
  double len = 409 * kT / 60 + 1e-9, vin = 1000;
  int32_t decA = 0, decB = 0;
  double got = Plan_DecelEntrySpeed(p, AccelFor(p, 2), len, 100, vin, decA, decB);
  EXPECT_EQ(decA, 4);
  EXPECT_EQ(decB, 2);
  EXPECT_DOUBLE_EQ(vin, 105);
  EXPECT_NEAR(len, 409 * kT / 60, 1e-12);
  EXPECT_DOUBLE_EQ(got, 107);  // the candidate that no longer fitted

  // Capped by the entry: stops below 104 and returns the entry itself.
  len = 1, vin = 104;
  got = Plan_DecelEntrySpeed(p, AccelFor(p, 2), len, 100, vin, decA, decB);
  EXPECT_DOUBLE_EQ(vin, 103);
  EXPECT_DOUBLE_EQ(got, 104);
  // Not even one period fits: vout + q.
  len = 1e-9, vin = 1000;
  got = Plan_DecelEntrySpeed(p, AccelFor(p, 2), len, 100, vin, decA, decB);
  EXPECT_EQ(decA, 0);
  EXPECT_DOUBLE_EQ(got, 101);
}

// Replay end conditions shared by the case tests: the replay covers the
// length within one period and ends at the exit speed within q.
void ExpectReplayMatches(const PlanPara& p, const ProfileInput& in, const ProfilePlan& plan) {
  const double q = Plan_SpeedQuantum(p);
  std::vector<ProfilePeriod> periods = Replay(p, SnapshotOfPlan(in, plan));
  ASSERT_FALSE(periods.empty());
  double covered = 0;
  for (const ProfilePeriod& pr : periods) covered += pr.step;
  const ProfilePeriod& last = periods.back();
  EXPECT_GE(covered, in.length - 1e-12);
  EXPECT_LT(covered - in.length, last.step + 1e-12);
  EXPECT_NEAR(last.speed, plan.exit, q + 1e-9) << "case " << plan.profileCase;
  for (const ProfilePeriod& pr : periods) EXPECT_LE(pr.speed, plan.target + q + 1e-9);
}

TEST(SpeedProfile, ProfileCases) {
  const PlanPara p = Para();
  const double A = AccelFor(p, 6);  // amax 6
  auto ddir = [&](double vin, double vout) {
    return Plan_RampDistance(p, vin, Plan_RampPeriods(p, A, vin, vout), vout >= vin);
  };
  struct Case {
    int32_t want;
    double length, entry, target, exit;
  };
  const Case cases[] = {
      {0, ddir(600, 600) * 0.9, 600, 600, 600},     // equal speeds, shorter than a period
      {3, ddir(600, 600), 600, 600, 600},           // equal speeds, one period: zero ramps
      {1, ddir(300, 600) * 0.5, 300, 600, 600},     // cannot reach the exit
      {3, 100, 300, 600, 600},                      // accelerate to the exit = target
      {4, 100, 600, 600, 300},                      // decelerate only
      {5, ddir(300, 600) * 1.0001, 300, 900, 600},  // no room for a peak, rising
      {6, ddir(600, 300) * 1.0001, 600, 900, 300},  // no room for a peak, falling
      {7, ddir(300, 600) * 3, 300, 3000, 300},      // a lower peak fits
      {8, 100, 300, 900, 300},                      // accelerate, cruise, decelerate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "want case " << c.want);
    ProfileInput in;
    in.accel = A, in.length = c.length, in.entry = c.entry, in.target = c.target, in.exit = c.exit;
    ProfilePlan plan = Plan_ComputeProfile(p, in);
    ASSERT_EQ(plan.profileCase, c.want);
    ExpectReplayMatches(p, in, plan);
    if (c.want == 7 || c.want == 8) {
      double peak = c.want == 8 ? c.target : Plan_RampEndSpeed(p, c.entry, plan.accelRamp, true);
      double dA = Plan_RampDistance(p, c.entry, plan.accelRamp, true);
      double dD = Plan_RampDistance(p, peak, plan.decelRamp, false);
      EXPECT_LE(dA + dD, c.length);
      EXPECT_DOUBLE_EQ(plan.decelDist, dD);
      if (c.want == 7) {
        EXPECT_LT(peak, c.target);
      }
    }
  }

  // Equal speeds: zero ramps, case 3 at one period's length or more, 0 below.
  ProfileInput eq;
  eq.accel = A, eq.entry = eq.target = eq.exit = 1200, eq.length = 1200 * kT / 60;
  ProfilePlan plan = Plan_ComputeProfile(p, eq);
  EXPECT_EQ(plan.profileCase, 3);
  EXPECT_TRUE(Ramp_IsZero(plan.accelRamp) && Ramp_IsZero(plan.decelRamp));
  eq.length *= 0.999;
  EXPECT_EQ(Plan_ComputeProfile(p, eq).profileCase, 0);

  // Case 1 keeps its exit at or below the successor's entry.
  ProfileInput shortUp;
  shortUp.accel = A, shortUp.length = ddir(300, 600) * 0.5, shortUp.entry = 300;
  shortUp.target = shortUp.exit = 600;
  double free = Plan_ComputeProfile(p, shortUp).exit;
  shortUp.successorEntry = free - 3;
  plan = Plan_ComputeProfile(p, shortUp);
  EXPECT_DOUBLE_EQ(plan.exit, free - 3);
  EXPECT_DOUBLE_EQ(plan.target, free - 3);
}

// Plans are remembered per thread: a node planned again, or one that differs
// from the one before in a single input or record value, gets the plan a
// thread that never planned anything works out for it.
TEST(SpeedProfile, RepeatedAndNeighbouringNodesPlanAsFreshOnes) {
  const PlanPara p = Para();
  const double A = AccelFor(p, 6);
  struct Node {
    PlanPara p;
    ProfileInput in;
  };
  auto node = [&](double length, double entry, double target, double exit, double accel, const PlanPara& pp) {
    ProfileInput in;
    in.accel = accel, in.length = length, in.entry = entry, in.target = target, in.exit = exit;
    return Node{pp, in};
  };
  const double L7 = Plan_RampDistance(p, 300, Plan_RampPeriods(p, A, 300, 600), true) * 3;
  const std::vector<Node> nodes = {
      node(100, 300, 900, 300, A, p),          node(100.5, 300, 900, 300, A, p),  // case 8, another length
      node(100, 310, 900, 300, A, p),          node(100, 300, 900, 310, A, p),    // other entry, exit
      node(100, 300, 950, 300, A, p),          node(100, 300, 900, 300, A * 2, p),  // target, acceleration
      node(100, 300, 900, 300, A, Para(kJerkQ1 * 2)), node(100, 300, 900, 300, A, Para(kJerkQ1, kT * 2)),
      node(L7, 300, 3000, 300, A, p),          node(L7, 300, 3000, 330, A, p),    // case 7
      node(100, 600, 600, 300, A, p),          node(100, 300, 600, 600, A, p),    // cases 4 and 3
      // While nodes repeat they are looked up first: a short node (case 1)
      // and a new long one after a repeat.
      node(100, 300, 900, 300, A, p),          node(0.001, 300, 900, 600, A, p),
      node(100, 300, 900, 300, A, p),          node(101, 300, 900, 300, A, p),
  };
  auto same = [](const ProfilePlan& a, const ProfilePlan& b) {
    return a.profileCase == b.profileCase && a.accelRamp == b.accelRamp && a.decelRamp == b.decelRamp &&
           std::bit_cast<uint64_t>(a.decelDist) == std::bit_cast<uint64_t>(b.decelDist) && a.entry == b.entry &&
           a.target == b.target && a.exit == b.exit && a.exitMoved == b.exitMoved &&
           a.lowerPredecessor == b.lowerPredecessor;
  };
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      ProfilePlan fresh;
      std::thread([&] { fresh = Plan_ComputeProfile(nodes[i].p, nodes[i].in); }).join();
      const ProfilePlan here = Plan_ComputeProfile(nodes[i].p, nodes[i].in);
      EXPECT_TRUE(same(here, fresh)) << "round " << round << " node " << i << ": case " << here.profileCase
                                     << " decelDist " << here.decelDist << ", fresh case " << fresh.profileCase
                                     << " decelDist " << fresh.decelDist;
    }
  }
}

TEST(SpeedProfile, RandomNodesReplayWithinBounds) {
  // Random speeds and lengths (case 2 without its predecessor, so the entry
  // it asks for is the one replayed): the replay stays within q of the plan.
  const PlanPara p = Para(20000, 0.001);
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  int seen[9] = {};
  for (int i = 0; i < 3000; ++i) {
    ProfileInput in;
    in.accel = 50 + 2000 * rnd();
    in.target = 60 + 6000 * rnd();
    in.entry = rnd() < 0.2 ? in.target : in.target * rnd();
    in.exit = rnd() < 0.2 ? in.target : in.target * rnd();
    in.length = std::pow(10.0, -3 + 4 * rnd());
    ProfilePlan plan = Plan_ComputeProfile(p, in);
    ASSERT_GE(plan.profileCase, 0);
    ASSERT_LE(plan.profileCase, 8);
    ++seen[plan.profileCase];
    SCOPED_TRACE(testing::Message() << "case " << plan.profileCase << " A " << in.accel << " L " << in.length
                                    << " " << in.entry << "/" << in.target << "/" << in.exit);
    ExpectReplayMatches(p, in, plan);
    if (plan.profileCase == 7 || plan.profileCase == 8) {
      double peak = plan.profileCase == 8 ? in.target : Plan_RampEndSpeed(p, in.entry, plan.accelRamp, true);
      EXPECT_LE(Plan_RampDistance(p, in.entry, plan.accelRamp, true) + plan.decelDist, in.length);
      EXPECT_DOUBLE_EQ(plan.decelDist, Plan_RampDistance(p, peak, plan.decelRamp, false));
    }
    // Inside the ramps speeds move by whole quanta within amax.
    const int64_t amax = Plan_AccelPeriods(p, in.accel);
    std::vector<ProfilePeriod> periods = Replay(p, SnapshotOfPlan(in, plan));
    for (const ProfilePeriod& pr : periods) EXPECT_LE(std::llabs(pr.speedStep), amax);
  }
  for (int c = 1; c <= 8; ++c) EXPECT_GT(seen[c], 0) << "case " << c << " never drawn";
}

// The peak search as first written: raise the peak one quantum at a time and
// keep the last pair of ramps that fits. The planner's search must agree with
// it exactly.
int32_t LinearPeakFit(const PlanPara& pp, double accel, double length, double vin, double vout, Ramp& accelRamp,
                      Ramp& decelRamp) {
  double q = Plan_SpeedQuantum(pp);
  if (q <= 0) return 0;
  const bool canRise = Plan_AccelPeriods(pp, accel) > 0;
  int32_t found = 0;
  for (double p = std::max(vin, vout);; p += q) {
    Ramp up = Plan_RampPeriods(pp, accel, vin, p);
    double peak = Plan_RampEndSpeed(pp, vin, up, true);
    Ramp down = Plan_RampPeriods(pp, accel, peak, vout);
    double d = Plan_RampDistance(pp, vin, up, true) + Plan_RampDistance(pp, peak, down, false);
    if (d > length) break;
    accelRamp = up;
    decelRamp = down;
    found = 1;
    if (!canRise || Ramp_Quanta(up) >= (int64_t{1} << 30) || p + q == p) break;
  }
  return found;
}

TEST(SpeedProfile, PeakSearchAgreesWithTheLinearWalk) {
  // Seeded random nodes over periods, jerks, accelerations down to a single
  // acceleration period, lengths from a fraction of a period to long moves,
  // and speeds with the awkward spots of the quantisation: start at rest, an
  // exit just above zero, equal speeds, and speed differences of a whole
  // number of quanta plus a half (where the rounding of the peak sum decides).
  uint64_t seed = 0x5eed;
  auto rnd = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed >> 11) / static_cast<double>(uint64_t{1} << 53);
  };
  constexpr int kNodes = 120000;
  int fitted = 0, capped = 0;
  for (int i = 0; i < kNodes; ++i) {
    const PlanPara p = Para(500 + 30000 * rnd(), 0.0005 + 0.002 * rnd());
    const double q = Plan_SpeedQuantum(p);
    const double tick = p.jerk * p.period;  // acceleration of one period
    const double pick = rnd();
    const double accel = pick < 0.1 ? tick * (1 + std::floor(3 * rnd())) : pick < 0.15 ? tick * 0.3 : 20 + 3000 * rnd();
    double vin = 3000 * rnd(), vout = 3000 * rnd();
    switch (static_cast<int>(8 * rnd())) {
      case 0: vin = 0; break;
      case 1: vout = q * 0.4 * rnd(); break;
      case 2: vout = vin; break;
      case 3: vout = vin + (std::floor(40 * rnd()) + 0.5) * q; break;
      case 4: vin = vout + (std::floor(40 * rnd()) + 0.5) * q; break;
      default: break;
    }
    const double length = std::pow(10.0, -3 + 4 * rnd());
    Ramp upL{-1, -1, -1}, downL{-1, -1, -1}, upF{-1, -1, -1}, downF{-1, -1, -1};
    const int32_t linear = LinearPeakFit(p, accel, length, vin, vout, upL, downL);
    const int32_t fast = Plan_PeakProfileFit(p, accel, length, vin, vout, upF, downF);
    ASSERT_EQ(fast, linear) << "node " << i;
    ASSERT_EQ(upF, upL) << "node " << i << " A " << accel << " L " << length << " " << vin << " -> " << vout;
    ASSERT_EQ(downF, downL) << "node " << i << " A " << accel << " L " << length << " " << vin << " -> " << vout;
    fitted += linear;
    capped += linear == 1 && Plan_AccelPeriods(p, accel) <= 3;
  }
  EXPECT_GT(fitted, kNodes / 4);
  EXPECT_GT(capped, kNodes / 100);
}

// Questions asked again, and questions that differ from the one before in a
// single argument or record value (the search's answers are remembered), each
// agree with the walk; one that finds no peak writes nothing.
TEST(SpeedProfile, RepeatedAndNeighbouringPeakQuestionsAgreeWithTheWalk) {
  struct Question {
    PlanPara p;
    double accel, length, vin, vout;
  };
  const PlanPara base = Para(6000, 0.001);
  auto with = [&](double jerk, double period) { return Para(jerk, period); };
  const std::vector<Question> table = {
      {base, 500, 2.0, 0, 0},         {with(6100, 0.001), 500, 2.0, 0, 0}, {with(6000, 0.0011), 500, 2.0, 0, 0},
      {base, 400, 2.0, 0, 0},         {base, 500, 2.5, 0, 0},              {base, 500, 2.0, 30, 30},
      {base, 500, 2.0, 0, 60},        {base, 500, 2.0, 60, 0},             {base, 500, 1e-6, 600, 600},
      {base, 500, 2.0, 0, 0},
  };
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < table.size(); ++i) {
      const Question& t = table[i];
      Ramp upL{-1, -1, -1}, downL{-1, -1, -1}, upF{-1, -1, -1}, downF{-1, -1, -1};
      const int32_t linear = LinearPeakFit(t.p, t.accel, t.length, t.vin, t.vout, upL, downL);
      const int32_t fast = Plan_PeakProfileFit(t.p, t.accel, t.length, t.vin, t.vout, upF, downF);
      ASSERT_EQ(fast, linear) << "round " << round << " question " << i;
      EXPECT_EQ(upF, upL) << "round " << round << " question " << i;
      EXPECT_EQ(downF, downL) << "round " << round << " question " << i;
    }
  }
}

TEST(SpeedProfile, RestToRestPeakAgreesWithTheLinearWalk) {
  // A move that starts and ends at rest (the start speed, or any equal end
  // speeds) gets its peak in closed form; it must give the walk's ramps to
  // the count. Seeded lengths: random, exactly the walk's distance of a peak
  // and one unit in the last place either side (the switch points from one
  // peak to the next), the peaks where the rise first reaches the full
  // acceleration (amax^2 quanta) and either side of it, and lengths about the
  // lowest candidate's (two periods at rest). Rest is 0, the shipped start
  // speed 120, a fraction of a quantum or any speed.
  uint64_t seed = 0x7e57;
  auto rnd = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed >> 11) / static_cast<double>(uint64_t{1} << 53);
  };
  // The walk's distance of the peak k quanta above v0.
  auto peakDistance = [](const PlanPara& p, double accel, double v0, int64_t k) {
    const double q = Plan_SpeedQuantum(p);
    double peak = v0;
    for (int64_t i = 0; i < k; ++i) peak += q;
    const Ramp up = Plan_RampPeriods(p, accel, v0, peak);
    const double top = Plan_RampEndSpeed(p, v0, up, true);
    return Plan_RampDistance(p, v0, up, true) + Plan_RampDistance(p, top, Plan_RampPeriods(p, accel, top, v0), false);
  };
  constexpr int kNodes = 30000;
  int capped = 0, uncapped = 0, onSwitch = 0, none = 0;
  for (int i = 0; i < kNodes; ++i) {
    const PlanPara p = Para(500 + 30000 * rnd(), 0.0005 + 0.002 * rnd());
    const double q = Plan_SpeedQuantum(p);
    const double tick = p.jerk * p.period;
    const double pick = rnd();
    const double accel = pick < 0.15 ? tick * (1 + std::floor(6 * rnd())) : pick < 0.2 ? tick * 0.3 : 20 + 3000 * rnd();
    const int64_t amax = Plan_AccelPeriods(p, accel);
    const double rest = rnd();
    const double v0 = rest < 0.3 ? 0 : rest < 0.6 ? 120 : rest < 0.7 ? q * rnd() : 3000 * rnd();
    double length = std::pow(10.0, -4 + 3.5 * rnd());
    const int64_t k = amax * amax + static_cast<int64_t>(std::floor(3 * rnd())) - 1;  // amax^2 - 1 .. + 1
    switch (static_cast<int>(7 * rnd())) {
      case 0: length = peakDistance(p, accel, v0, 1 + static_cast<int64_t>(400 * rnd())); break;
      case 1: length = std::nextafter(peakDistance(p, accel, v0, 1 + static_cast<int64_t>(400 * rnd())), 0.0); break;
      case 2: length = std::nextafter(peakDistance(p, accel, v0, 1 + static_cast<int64_t>(400 * rnd())), 1e9); break;
      case 3:
        if (k > 0 && k < 4000) length = peakDistance(p, accel, v0, k) * (rnd() < 0.5 ? 1 : 1 + 1e-12);
        break;
      case 4: length = peakDistance(p, accel, v0, 0) * (0.5 + rnd()); break;
      default: break;
    }
    Ramp upL{-1, -1, -1}, downL{-1, -1, -1}, upF{-1, -1, -1}, downF{-1, -1, -1};
    const int32_t linear = LinearPeakFit(p, accel, length, v0, v0, upL, downL);
    const int32_t fast = Plan_PeakProfileFit(p, accel, length, v0, v0, upF, downF);
    ASSERT_EQ(fast, linear) << "node " << i;
    if (linear == 0) {
      ++none;
      continue;
    }
    ASSERT_EQ(upF, upL) << "node " << i << " A " << accel << " L " << length << " v0 " << v0 << " amax " << amax;
    ASSERT_EQ(downF, downL) << "node " << i << " A " << accel << " L " << length << " v0 " << v0 << " amax " << amax;
    capped += upL.a == amax && upL.b + upL.c > 0;
    uncapped += upL.a > 0 && upL.a < amax;
    onSwitch += length == peakDistance(p, accel, v0, Ramp_Quanta(upL));
  }
  EXPECT_GT(capped, kNodes / 20);
  EXPECT_GT(uncapped, kNodes / 5);
  EXPECT_GT(onSwitch, kNodes / 20);
  EXPECT_GT(none, kNodes / 100);
}

class SpeedProfileQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    gFakePlanPara = Para();
    SegQueue_Clear();
    gPlanFrozenConflicts = 0;
  }
  void TearDown() override { SegQueue_Clear(); }

  SegmentNode* Line(double length, double entry, double target, double exit, double accel) {
    SegmentNode* n = SegQueue_Append();
    n->kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
    n->length = length;
    n->entrySpeed = entry;
    n->targetSpeed = target;
    n->exitSpeed = exit;
    n->accel = accel;
    return n;
  }
};

TEST_F(SpeedProfileQueue, ShortDecelerationLowersAndReplansPredecessor) {
  // T 1 ms, q 1.2 units/min, amax 8: a 3000 -> 300 fall needs about 4.4
  // units; the node is 0.2 units long.
  PlanPara p = Para(20000, 0.001);
  const double A = AccelFor(p, 8);
  SegmentNode* before = Line(50, 300, 3000, 3000, A);
  SegmentNode* node = Line(0.2, 3000, 3000, 300, A);
  ASSERT_EQ(Plan_SegmentProfile(p, before, 0), 3);
  SegQueue_SetReady(before);  // an earlier window

  EXPECT_EQ(Plan_SegmentProfile(p, node, 0), 2);
  EXPECT_LT(node->entrySpeed, 3000);
  EXPECT_GT(node->entrySpeed, 300);
  EXPECT_DOUBLE_EQ(node->exitSpeed, 300);
  // The predecessor now ends where the node starts (within one step) and was
  // planned again as accelerate-cruise-decelerate.
  EXPECT_LE(before->exitSpeed, node->entrySpeed + AccelFor(p, 8) / (p.jerk * p.period) * Plan_SpeedQuantum(p));
  EXPECT_GE(before->exitSpeed, node->entrySpeed);
  EXPECT_EQ(before->profileCase, 8);
  EXPECT_EQ(gPlanFrozenConflicts.load(), 0);
  // The stored fall: the walk's counts, and the c of the full fall from the
  // planned speed to the exit, which the record carries though the replay
  // of case 2 steps by a and b alone.
  const Ramp fall = Ramp_FromCounts(node->rampCounts, RAMP_DECEL);
  const Ramp full = Plan_RampPeriods(p, A, 3000, 300);
  ASSERT_NE(full.c, 0);
  EXPECT_EQ(fall.c, full.c);
  EXPECT_GT(fall.a, 0);
  EXPECT_LE(fall.b, 8);

  for (SegmentNode* n : {before, node}) {
    std::vector<ProfilePeriod> periods;
    Plan_ReplayProfile(p, *n, [&](const ProfilePeriod& pr) {
      periods.push_back(pr);
      return true;
    });
    ASSERT_FALSE(periods.empty());
    EXPECT_NEAR(periods.front().speed, n->entrySpeed, Plan_SpeedQuantum(p) * 8 + 1e-9);
    EXPECT_NEAR(periods.back().speed, n->exitSpeed, Plan_SpeedQuantum(p) + 1e-9);
  }
}

TEST_F(SpeedProfileQueue, WalkStopsAtMissingAndSpecialPredecessors) {
  PlanPara p = Para(20000, 0.001);
  const double A = AccelFor(p, 8);
  SegmentNode* first = Line(0.2, 3000, 3000, 300, A);  // no predecessor
  EXPECT_EQ(Plan_SegmentProfile(p, first, 0), 2);
  EXPECT_LT(first->entrySpeed, 3000);

  SegmentNode* marker = SegQueue_Append();
  marker->specialFlags = SEG_SPECIAL;
  marker->exitSpeed = 777;
  SegmentNode* after = Line(0.2, 3000, 3000, 300, A);
  EXPECT_EQ(Plan_SegmentProfile(p, after, 0), 2);
  EXPECT_DOUBLE_EQ(marker->exitSpeed, 777);  // a special node has no profile
  EXPECT_EQ(Plan_SegmentProfile(p, marker, 0), -1);
}

TEST_F(SpeedProfileQueue, FrozenPredecessorKeepsItsExit) {
  PlanPara p = Para(20000, 0.001);
  const double A = AccelFor(p, 8);
  SegmentNode* streaming = Line(50, 300, 3000, 3000, A);
  Plan_SegmentProfile(p, streaming, 0);
  SegQueue_SetReady(streaming);
  SegProfileSnapshot snap;
  SegQueue_BeginNode(streaming, &snap);
  SegmentNode* middle = Line(6, 3000, 3000, 2000, A);
  SegmentNode* last = Line(0.2, 2000, 3000, 300, A);
  SegmentNode* next = Line(10, 300, 3000, 300, A);
  ASSERT_EQ(Plan_SegmentProfile(p, middle, 0), 4);  // 3000 -> 2000 fits in its 6 units

  // last must enter lower, middle cannot absorb it, streaming is frozen.
  Plan_SegmentProfile(p, last, 0);
  EXPECT_EQ(gPlanFrozenConflicts.load(), 1);
  // The frozen node is untouched.
  EXPECT_EQ(streaming->exitSpeed, snap.exitSpeed);
  EXPECT_EQ(streaming->decelDist, snap.decelDist);
  EXPECT_EQ(streaming->rampCounts, snap.rampCounts);
  // The chain after it starts at its exit and slows down as far as it can.
  EXPECT_DOUBLE_EQ(middle->entrySpeed, snap.exitSpeed);
  EXPECT_DOUBLE_EQ(last->entrySpeed, middle->exitSpeed);
  EXPECT_LT(last->exitSpeed, last->entrySpeed);
  EXPECT_GT(last->exitSpeed, 300);
  EXPECT_DOUBLE_EQ(next->entrySpeed, last->exitSpeed);
  for (SegmentNode* n : {middle, last}) {
    std::vector<ProfilePeriod> periods;
    Plan_ReplayProfile(p, *n, [&](const ProfilePeriod& pr) {
      periods.push_back(pr);
      return true;
    });
    EXPECT_NEAR(periods.back().speed, n->exitSpeed, Plan_SpeedQuantum(p) + 1e-9);
  }
}

TEST_F(SpeedProfileQueue, ReplayStopsWhenTheVisitorSaysSo) {
  PlanPara p = Para();
  SegmentNode* n = Line(1.005, 600, 600, 600, 0);
  Plan_SegmentProfile(p, n, 0);
  int calls = 0;
  EXPECT_EQ(Plan_ReplayProfile(p, *n, [&](const ProfilePeriod&) { return ++calls < 3; }), 3);
  EXPECT_EQ(calls, 3);
  // At a constant 600 units/min, 0.01 units a period: 99 periods leave 0.015,
  // which the last period covers whole.
  EXPECT_EQ(Plan_ReplayProfile(p, *n, [](const ProfilePeriod&) { return true; }), 100);
}

}  // namespace
