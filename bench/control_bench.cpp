// Cost of one status poll and of one control tick (idle, and following one
// executed node per tick) against the simulated card in real time: mean and
// worst microseconds per call. The card's work inside each request counts, as
// the driver's does on the board. "--small" runs a few thousand of each, as
// the test run does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/control/control_loop.h"
#include "core/machine/machine_state.h"
#include "core/machine/run_owner.h"
#include "core/motion/motion_device.h"
#include "core/machine/param_table.h"
#include "core/control/status_poll.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_spindle.h"
#include "planner/seg_queue.h"
#include "tests/fakes/fake_plan_para.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

struct Cost {
  double meanUs = 0;
  double worstUs = 0;
};

template <class Fn>
Cost Measure(int n, Fn&& fn) {
  Cost c;
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn(i);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    total += us;
    c.worstUs = std::max(c.worstUs, us);
  }
  c.meanUs = total / n;
  return c;
}

void Print(const char* what, int n, const Cost& c) {
  std::printf("%-34s %8d calls  mean %8.2f us  worst %9.2f us\n", what, n, c.meanUs, c.worstUs);
}

void SetBegun(uint32_t begun) {
  SimCard_Update([=](SimCardState& s) {
    Sim_ReadWord(s, -1, 0) = 1;  // interpolator running
    Sim_SetRead32(s, -1, 16, begun);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const int n = small ? 2000 : 20000;

  SimCardConfig cfg;
  cfg.boardModel = BoardVariantC;  // five axes: the longest poll
  cfg.time = SimTime::Real;
  SimCard_Reset(cfg);
  SimIo_Install();
  SimSpindle_Install();
  gFakePlanPara.pulsesPerUnit = {800, 1000, 400, 100, 100};
  gFakePlanPara.queueCapacity = SEGMENT_QUEUE_CAPACITY;
  if (Card_Open() != 0) {
    std::printf("motion card did not open\n");
    return 1;
  }
  Card_ReadBoardInfo();
  for (auto& e : gAxisEnabled) e = 1;
  gParamTable[82].value = 24000;
  RunOwner_Event(RunEvent::CutOff);  // idle, no hold

  Print("status poll", n, Measure(n, [](int) { Status_Poll(); }));

  ControlLoopState st;
  Print("control tick, idle", n, Measure(n, [&st](int) { Status_ControlTick(st); }));

  // A run whose card begins one more node before every tick.
  const int nodes = std::min(n, SEGMENT_QUEUE_CAPACITY - 1);
  for (int i = 0; i < nodes; ++i) {
    SegmentNode* node = SegQueue_Append();
    node->kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
    node->feed = 1000;
    node->block.line = i + 1;
    node->block.modalG[G_GROUP_WORK_SET] = 54;
    SegQueue_SetReady(node);
  }
  SegQueue_MarkHead();
  gExecNodeCount = 0;
  gProgramRunning = 1;
  RunOwner_Event(RunEvent::Start);
  Cost follow;
  double total = 0;
  for (int i = 0; i < nodes; ++i) {
    SetBegun(static_cast<uint32_t>(i + 1));
    const auto t0 = std::chrono::steady_clock::now();
    Status_ControlTick(st);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    total += us;
    follow.worstUs = std::max(follow.worstUs, us);
  }
  follow.meanUs = total / nodes;
  Print("control tick, one node followed", nodes, follow);
  std::printf("followed %d of %d nodes; the tick period is %lld ms\n", gExecNodeCount.load(), nodes,
              static_cast<long long>(CONTROL_TICK_MS));
  return gExecNodeCount.load() == nodes ? 0 : 1;
}
