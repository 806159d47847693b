// Test fixture for segment generation and the streaming thread: the card
// fixture (five axes, virtual time, the simulated card with record
// execution), a planner record with round numbers, an empty segment queue,
// builders of line, arc and special nodes, and readers of the records the
// card received.
#pragma once

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/motion/card_segment.h"
#include "core/motion/seg_batch.h"
#include "core/motion/seg_generate.h"
#include "core/motion/seg_history.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"
#include "platform/sim_records.h"
#include "tests/core/card_fixture.h"
#include "tests/fakes/call_log.h"
#include "tests/support/run_words.h"

class StreamTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_EQ(SimRecords_Install(SimRecordsConfig{0.001}), 0);
    SegQueue_Clear();
    PlanPara& pp = gFakePlanPara;
    pp.pulsesPerUnit = {1000, 1000, 1000, 100, 100};
    pp.period = 0.001;
    pp.jerk = 1e6;  // one speed quantum per period = 1 unit/s = one pulse per period more
    pp.polylineacc = pp.nodeAccel = pp.arcAccel = 1000;
    pp.recordFeed = 6000;
    pp.pathTolerance = 0.01;
    pp.startSpeed = 60;
    pp.minSpeed = PLAN_MIN_SPEED;
    pp.queueCapacity = SEGMENT_QUEUE_CAPACITY;
    gSegBatch = SegBatch{};
    gStreamFirstBatch = 0;
    gStreamSkippedNodes = 0;
    Stream_ResetHistory();
    gStopRequest = 0;
    gRunAbort = 0;
    gStreamGo = 0;
    gProgramRunning = 0;
    gAuxRun = 0;
    gAuxProgramPath[0] = '\0';
    Test_SetRunState(RunState::Idle);
    Test_SetPauseRequest(PauseRequest::None);
    gFeedOverride = 100;
    gRapidOverride = 100;
    gSpindleOverride = 100;
    for (auto& e : gAxisEnabled) e = 1;
    gControlTick = 0;
    FakeCalls_Reset();
  }
  void TearDown() override {
    VirtualClock_SetSleepHook(nullptr);
    SegQueue_Clear();
    CardTest::TearDown();
  }

  static SegmentNode* Append() {
    SegmentNode* n = SegQueue_Append();
    n->block.line = n->seq + 1;
    n->block.offset = 10 * n->seq;
    n->accel = gFakePlanPara.nodeAccel;
    return n;
  }

  // A line at constant speed (units/min) unless a profile is given after.
  static SegmentNode* AddLine(std::array<double, AXIS_MAX> d, double speed, double corner = 180,
                              bool ready = true) {
    SegmentNode* n = Append();
    double len2 = 0;
    int dom = 0;
    int32_t most = -1;
    for (int a = 0; a < AXIS_MAX; ++a) {
      n->delta[a] = d[a];
      len2 += d[a] * d[a];
      const int32_t p = std::abs(RoundHalfAwayI32(d[a] * gFakePlanPara.pulsesPerUnit[a]));
      if (p > most) most = p, dom = a;
    }
    n->kindFlags = SegKind_WithAxis(SEG_KIND_LINE | SEG_KIND_FEED, dom);
    n->steps = most;
    n->length = std::sqrt(len2);
    for (int a = 0; a < AXIS_MAX; ++a) n->dirStart[a] = n->dirEnd[a] = n->length > 0 ? d[a] / n->length : 0;
    n->feed = n->targetSpeed = n->entrySpeed = n->exitSpeed = speed;
    n->profileCase = 3;
    n->cornerAngle = corner;
    if (ready) SegQueue_SetReady(n);
    return n;
  }

  // An arc about a centre: start at angle a0 (radians) of radius r (units),
  // sweeping sweep radians; the end is snapped as the planner snaps it.
  static SegmentNode* AddArc(int32_t plane, int32_t dir, double r, double a0, double sweep, double speed,
                             std::array<double, 3> companions = {}, double corner = 180, bool ready = true) {
    const double u = gFakePlanPara.pulsesPerUnit[static_cast<size_t>(Geo_PlaneAxis(plane, 0))];
    const double a1 = a0 + (dir == ARC_CCW ? sweep : -sweep);
    int32_t X0 = RoundHalfAwayI32(r * std::cos(a0) * u), Y0 = RoundHalfAwayI32(r * std::sin(a0) * u);
    int32_t X1 = RoundHalfAwayI32(r * std::cos(a1) * u), Y1 = RoundHalfAwayI32(r * std::sin(a1) * u);
    int32_t steps = 0;
    Geo_ArcOctantSteps(X0, Y0, X1, Y1, u, dir, steps);
    SegmentNode* n = Append();
    n->kindFlags = SegKind_WithAxis(dir == ARC_CCW ? SEG_KIND_ARC_CCW : 0, plane);
    n->delta[0] = X0 / u;
    n->delta[1] = Y0 / u;
    n->delta[2] = X1 / u;
    n->delta[3] = Y1 / u;
    double helix2 = 0;
    for (size_t j = 0; j < 3; ++j) {
      const double cu = gFakePlanPara.pulsesPerUnit[static_cast<size_t>(Geo_PlaneAxis(plane, static_cast<int>(j) + 2))];
      n->delta[j + 4] = RoundHalfAwayI32(companions[j] * cu) / cu;
      helix2 += n->delta[j + 4] * n->delta[j + 4];
    }
    n->steps = steps;
    n->sweep = Geo_SweepDeg(n->delta[0], n->delta[1], n->delta[2], n->delta[3], dir) * std::numbers::pi / 180.0;
    n->radius = std::hypot(n->delta[0], n->delta[1]);
    n->arcLength = n->radius * n->sweep;
    n->length = std::sqrt(n->arcLength * n->arcLength + helix2);
    n->feed = n->targetSpeed = n->entrySpeed = n->exitSpeed = speed;
    n->profileCase = 3;
    n->cornerAngle = corner;
    if (ready) SegQueue_SetReady(n);
    return n;
  }

  static SegmentNode* AddSpecial(uint8_t outputFlags, uint8_t waitFlags, bool ready = true) {
    SegmentNode* n = Append();
    n->specialFlags = SEG_SPECIAL;
    n->outputFlags = outputFlags;
    n->waitFlags = waitFlags;
    if (ready) SegQueue_SetReady(n);
    return n;
  }

  // Pulses a node moves each axis (the sum its records must make).
  static std::array<int64_t, AXIS_MAX> NodePulses(const SegmentNode* n) {
    std::array<int64_t, AXIS_MAX> out{};
    if (SegNode_IsSpecial(n)) return out;
    const auto& ppu = gFakePlanPara.pulsesPerUnit;
    if (SegNode_IsLine(n)) {
      for (int a = 0; a < AXIS_MAX; ++a) out[a] = RoundHalfAwayI32(n->delta[a] * ppu[a]);
      return out;
    }
    const int32_t plane = SegKind_Axis(n->kindFlags);
    const int p0 = Geo_PlaneAxis(plane, 0), p1 = Geo_PlaneAxis(plane, 1);
    out[p0] = RoundHalfAwayI32(n->delta[2] * ppu[p0]) - RoundHalfAwayI32(n->delta[0] * ppu[p0]);
    out[p1] = RoundHalfAwayI32(n->delta[3] * ppu[p1]) - RoundHalfAwayI32(n->delta[1] * ppu[p1]);
    for (int j = 0; j < 3; ++j) {
      const int c = Geo_PlaneAxis(plane, j + 2);
      out[c] = RoundHalfAwayI32(n->delta[j + 4] * ppu[c]);
    }
    return out;
  }

  // Records waiting in the card's FIFO, oldest first.
  static std::vector<CardSegment> Fifo() {
    std::vector<CardSegment> out;
    std::array<uint8_t, MOTION_RECORD_SIZE> bytes{};
    for (int i = 0; SimCard_FifoPeek(i, bytes); ++i) {
      CardSegment r;
      std::memcpy(&r, bytes.data(), sizeof r);
      out.push_back(r);
    }
    return out;
  }
  static std::vector<CardSegment> Staged() {
    return {gSegBatch.records.begin(), gSegBatch.records.begin() + gSegBatch.count};
  }
  // What the card holds and what is staged, in stream order.
  static std::vector<CardSegment> Emitted() {
    std::vector<CardSegment> all = Fifo();
    for (const CardSegment& r : Staged()) all.push_back(r);
    return all;
  }
  static std::array<int32_t, AXIS_MAX> Positions() {
    std::array<int32_t, AXIS_MAX> p{};
    for (int a = 0; a < AXIS_MAX; ++a) p[a] = Card_ReadAxisPosition(a);
    return p;
  }
  // Runs the card (virtual time) until its FIFO is empty.
  static void RunCardDry(int64_t limitUs = 60'000'000) {
    Card_StartInterpolator();
    for (int64_t t = 0; t < limitUs && (Card_FifoLevel() > 0 || (Card_ReadReg(0) & 0x3E) != 0); t += 1000) {
      VirtualClock_Advance(1000);
    }
  }
};
