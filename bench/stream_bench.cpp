// Segment generation speed: card records generated per second of wall time
// for a chain of planned lines and arcs, against the one record per
// interpolation period the card consumes. The simulated card runs in virtual
// time, so its FIFO waits cost no wall time but its record execution does.
// A second pass counts the FIFO level reads per record that the 5 us polls
// of the full-batch wait make at overrides up to 150 %: each is one driver
// request the streaming thread (RR 80) makes instead of yielding the core.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

#include "core/motion/axis_regs.h"
#include "core/motion/card_segment.h"
#include "core/motion/motion_device.h"
#include "core/machine/param_table.h"
#include "core/motion/seg_batch.h"
#include "core/motion/seg_generate.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "planner/speed_profile.h"
#include "platform/sim_card.h"
#include "platform/sim_records.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"

namespace {

void Configure(int feedOverride) {
  VirtualClock_Reset();
  SimCardConfig cfg;
  cfg.boardModel = BoardVariantC;
  SimCard_Reset(cfg);
  SimRecords_Install();
  for (auto& p : gParamTable) p.value = 0.0;
  PlanPara& pp = gFakePlanPara;
  pp.pulsesPerUnit.fill(1000);
  pp.period = 0.001;
  pp.jerk = 100000;
  pp.nodeAccel = pp.polylineacc = 1000;
  pp.recordFeed = 6000;
  pp.pathTolerance = 0.01;
  pp.startSpeed = 300;
  pp.minSpeed = PLAN_MIN_SPEED;
  pp.queueCapacity = SEGMENT_QUEUE_CAPACITY;
  gMotionFd = 0;
  Card_Open();
  Card_ReadBoardInfo();
  gFeedOverride = feedOverride;
  Card_StartInterpolator();
}

// Lines and arcs between 300 and 6000 units/min, planned one by one.
void Queue(int nodes, std::mt19937& rng) {
  std::uniform_real_distribution<double> u01(0, 1);
  const PlanPara& pp = gFakePlanPara;
  for (int i = 0; i < nodes; ++i) {
    SegmentNode* n = SegQueue_Append();
    n->accel = pp.nodeAccel;
    n->entrySpeed = n->exitSpeed = 300;
    n->targetSpeed = n->feed = 6000;
    n->cornerAngle = i % 3 == 0 ? 30 : 90;
    if (i % 4 == 3) {
      const int32_t plane = static_cast<int32_t>(rng() % 3), dir = static_cast<int32_t>(rng() & 1);
      const double r = 1 + 4 * u01(rng), a0 = u01(rng) * 2 * std::numbers::pi, sw = 0.5 + 2 * u01(rng);
      const double a1 = a0 + (dir ? sw : -sw);
      int32_t X0 = static_cast<int32_t>(std::lround(r * std::cos(a0) * 1000)), Y0 = static_cast<int32_t>(std::lround(r * std::sin(a0) * 1000));
      int32_t X1 = static_cast<int32_t>(std::lround(r * std::cos(a1) * 1000)), Y1 = static_cast<int32_t>(std::lround(r * std::sin(a1) * 1000));
      int32_t steps = 0;
      Geo_ArcOctantSteps(X0, Y0, X1, Y1, 1000, dir, steps);
      n->kindFlags = SegKind_WithAxis(dir ? SEG_KIND_ARC_CCW : 0, plane);
      n->delta = {X0 / 1000.0, Y0 / 1000.0, X1 / 1000.0, Y1 / 1000.0, 0.2, 0, 0};
      n->steps = steps;
      n->sweep = Geo_SweepDeg(n->delta[0], n->delta[1], n->delta[2], n->delta[3], dir) * std::numbers::pi / 180;
      n->radius = std::hypot(n->delta[0], n->delta[1]);
      n->arcLength = n->radius * n->sweep;
      n->length = std::hypot(n->arcLength, 0.2);
    } else {
      const double len = 0.5 + 10 * u01(rng), a = u01(rng) * 2 * std::numbers::pi;
      const std::array<double, 3> d{len * std::cos(a), len * std::sin(a), 0.1 * len};
      n->kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
      n->length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (size_t k = 0; k < 3; ++k) {
        n->delta[k] = std::round(d[k] * 1000) / 1000;
        n->dirStart[k] = n->dirEnd[k] = d[k] / n->length;
      }
    }
    Plan_SegmentProfile(pp, n, 1);
    SegQueue_SetReady(n);
  }
}

// Generates every queued node; false when generation stopped the run.
bool GenerateAll() {
  SegQueue_ResetCursor(1);
  double carry = 0;
  for (SegmentNode* n = SegQueue_Cursor(); n != nullptr; n = SegQueue_CursorNext()) {
    if (Stream_GenerateBlock(n, carry, &carry) != STREAM_GEN_DONE) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  std::mt19937 rng(11);

  // Speed: 1 ms polls (override 200 %), so the card's clock does the waiting.
  Configure(200);
  const int nodes = small ? 40 : 400;
  Queue(nodes, rng);
  const auto t0 = std::chrono::steady_clock::now();
  if (!GenerateAll()) {
    std::printf("stream_bench: generation stopped\n");
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double records = static_cast<double>(SimCard_RecordsReceived()) + gSegBatch.count;
  const double need = 1.0 / gFakePlanPara.period;
  std::printf("stream_bench: %d nodes, %.0f records in %.3f s wall: %.0f records/s, need %.0f/s (%.0fx)\n",
              nodes, records, wall, records / wall, need, records / wall / need);
  std::printf("stream_bench: card FIFO high-water %d of 511\n", SimCard_FifoHighWater());

  // Poll load at 100 %: level reads per record sent.
  SegQueue_Clear();
  gSegBatch = SegBatch{};
  Configure(100);
  Queue(small ? 5 : 20, rng);
  SimCard_ClearLog();
  const auto t1 = std::chrono::steady_clock::now();
  if (!GenerateAll()) return 1;
  const double wall1 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  const double sent = static_cast<double>(SimCard_RecordsReceived());
  const double requests = static_cast<double>(SimCard_Log().size() + static_cast<size_t>(SimCard_LogDropped()));
  std::printf("stream_bench: 5 us polls: %.0f level reads per record sent (%.2f us per request here)\n",
              (requests - sent) / sent, wall1 / requests * 1e6);
  return 0;
}
