// Frozen nodes: a streaming stand-in freezes every node as soon as it is
// ready (and the next one, as a corner blend would), while short nodes make
// the planner re-plan backwards into earlier windows. Frozen nodes must never
// change, the walk must stop at them, and every conflict must be counted.
// Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/speed_profile.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/planner/plan_chain.h"

namespace {

struct Frozen {
  SegmentNode* node;
  SegProfileSnapshot snapshot;
};

bool Same(const SegProfileSnapshot& a, const SegProfileSnapshot& b) {
  return a.targetSpeed == b.targetSpeed && a.entrySpeed == b.entrySpeed && a.exitSpeed == b.exitSpeed &&
         a.length == b.length && a.decelDist == b.decelDist && a.cornerAngle == b.cornerAngle &&
         a.profileCase == b.profileCase && a.waitPeriods == b.waitPeriods && a.rampCounts == b.rampCounts;
}

// Walks the cursor like the streaming thread: freezes the cursor's node once
// it is ready, and its ready successor with it; re-checks the frozen nodes
// against their snapshots under the queue lock as it goes.
class Streamer {
 public:
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int FrozenCount() const { return frozenCount_.load(); }
  int Changed() const { return changed_.load(); }
  std::vector<Frozen> Take() {
    std::lock_guard lock(mutex_);
    return frozen_;
  }

 private:
  void Freeze(SegmentNode* n) {
    if (n->frozen.load() != 0) return;
    Frozen f{n, {}};
    SegQueue_BeginNode(n, &f.snapshot);
    std::lock_guard lock(mutex_);
    frozen_.push_back(f);
    ++frozenCount_;
  }

  void Recheck() {
    std::lock_guard lock(mutex_);
    std::unique_lock<std::mutex> queueLock = SegQueue_Lock();
    for (const Frozen& f : frozen_) {
      if (!Same(SegQueue_SnapshotOf(*f.node), f.snapshot)) ++changed_;
    }
  }

  void Run() {
    int passes = 0;
    while (!quit_.load()) {
      SegmentNode* c = SegQueue_Cursor();
      if (c != nullptr && SegQueue_IsReady(c)) {
        Freeze(c);
        SegmentNode* next = c->next.load(std::memory_order_acquire);
        if (next != nullptr && SegQueue_IsReady(next)) Freeze(next);
        if (next != nullptr) {
          SegQueue_CursorNext();
          continue;
        }
      }
      if (++passes % 64 == 0) Recheck();
      std::this_thread::yield();
    }
    Recheck();
  }

  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<int> frozenCount_{0};
  std::atomic<int> changed_{0};
  std::mutex mutex_;
  std::vector<Frozen> frozen_;
};

int ReadyCount() {
  int n = 0;
  for (SegmentNode* s = SegQueue_Head(); s != nullptr; s = s->next.load()) n += SegQueue_IsReady(s) ? 1 : 0;
  return n;
}

TEST(LookAheadThreaded, FrozenNodesNeverChange) {
  VirtualClock_Reset();
  gFakePlanPara = ChainPara();
  gFakePlanPara.windowLength = 1;  // windows close every other junction
  gFakePlanPara.arcAccel = 1e9;
  gFakePlanPara.startSpeed = 30;
  gAxisCount = 5;
  gStopRequest = 0;
  gMachineMode = 8;
  gStartLine = 0;
  gPlanFrozenConflicts = 0;
  SegQueue_Clear();
  Plan_ResetLookAhead();
  gRunPendingStart = 1;

  Streamer streamer;
  streamer.Start();
  ChainBuilder b(gFakePlanPara);
  for (int i = 0; i < 120; ++i) {
    // Fast, then a node too short to brake from that speed to the corner
    // after it: its entry must come down, inside the previous window.
    b.Line({20, 0, 0, 0, 0}, 6000);
    b.Line({0.02, 0, 0, 0, 0}, 6000);
    b.Line({0, 5, 0, 0, 0}, 6000);
    if (i % 4 == 0) b.Arc(PLANE_XY, ARC_CCW, 0.6, 0, 90, 0, 50000);
    b.Line({-20, -5, 0, 0, 0}, 6000);
    // Streaming catches up with the planner before the next move.
    const int ready = ReadyCount();
    while (streamer.FrozenCount() < ready) std::this_thread::yield();
  }
  Plan_FinalFlush();
  const int ready = ReadyCount();
  while (streamer.FrozenCount() < ready) std::this_thread::yield();
  streamer.Stop();

  EXPECT_EQ(streamer.Changed(), 0);
  const std::vector<Frozen> frozen = streamer.Take();
  EXPECT_EQ(static_cast<int>(frozen.size()), SegQueue_Count());
  for (const Frozen& f : frozen) EXPECT_TRUE(Same(SegQueue_SnapshotOf(*f.node), f.snapshot)) << f.node->seq;
  EXPECT_GT(gPlanFrozenConflicts.load(), 0);
  SegQueue_Clear();
  Plan_ResetLookAhead();
  gRunPendingStart = 0;
}

}  // namespace
