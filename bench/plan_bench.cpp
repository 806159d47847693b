// Planner throughput: two programs fed through move submission, line and arc
// planning, look-ahead and speed profiles, with a drain thread standing in for
// streaming and the control loop (it freezes each node as it starts it,
// replays its profile period by period and frees the node behind it).
//
// Per program it prints the moves, the nodes, planned nodes per second of
// planning (submission through the final flush, less the time the planner
// waited for queue room while the drain replayed), the peak memory of the
// process, the planned cycle time (sum of the replayed period durations), the
// frozen-node conflicts and the planner parameters.
//
//   plan_bench          100,000-move raster and 20,000 arcs and helices
//   plan_bench N        both programs cut to N moves (./test runs N = 1000)
//
// The queue's waits use the virtual clock; its sleep hook yields and counts
// the time spent there. Times are taken from the steady clock.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/machine/plan_para.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "planner/speed_profile.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/planner/plan_programs.h"

namespace {

using Steady = std::chrono::steady_clock;

// Time the planner spent in the queue's waits (program-run thread only).
double gWaitSeconds = 0;

// Walks the mark over ready nodes like the control loop; each node it reaches
// is frozen (as streaming starts it) and replayed from its snapshot.
class Drain {
 public:
  explicit Drain(const PlanPara& pp) : pp_(pp) {}
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits until the tail has been replayed.
  void WaitForTail() {
    while (last_.load() != SegQueue_Tail() || SegQueue_Tail() == nullptr) std::this_thread::yield();
  }
  int64_t Nodes() const { return nodes_; }
  double CycleSeconds() const { return cycle_; }
  int64_t ReplayFailures() const { return failures_; }

 private:
  void Execute(SegmentNode* n) {
    SegProfileSnapshot snap;
    SegQueue_BeginNode(n, &snap);
    ++nodes_;
    if (!SegNode_IsSpecial(n)) {
      double sum = 0;
      const int64_t periods = Plan_ReplayProfile(pp_, snap, [&](const ProfilePeriod& p) {
        sum += p.duration;
        return true;
      });
      if (periods < 0) ++failures_;
      cycle_ += sum;
    }
    last_.store(n);
  }

  void Run() {
    const int32_t id = SegQueue_RegisterConsumer();
    while (!quit_.load()) {
      SegQueue_Quiescent(id);
      SegmentNode* m = SegQueue_Mark();
      if (m == nullptr) {
        SegmentNode* h = SegQueue_Head();
        if (h != nullptr && SegQueue_IsReady(h) && SegQueue_MarkHead() == 1) {
          Execute(h);
          continue;
        }
      } else {
        SegmentNode* n = m->next.load(std::memory_order_acquire);
        if (n != nullptr && SegQueue_IsReady(n)) {
          SegQueue_MarkNext();
          SegQueue_Remove(m);
          Execute(n);
          continue;
        }
      }
      std::this_thread::yield();
    }
    SegQueue_UnregisterConsumer(id);
  }

  const PlanPara& pp_;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<SegmentNode*> last_{nullptr};
  int64_t nodes_ = 0;
  double cycle_ = 0;
  int64_t failures_ = 0;
};

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void RunProgram(const char* name, const std::vector<PlanMove>& moves) {
  PlanProgram_SetUp();
  const PlanPara& pp = PlanPara_Current();
  SegQueue_Clear();
  Plan_ResetLookAhead();
  gRunPendingStart = 1;
  gPlanFrozenConflicts = 0;

  Drain drain(pp);
  drain.Start();
  int errors = 0;
  gWaitSeconds = 0;
  const auto t0 = Steady::now();
  for (size_t i = 0; i < moves.size(); ++i) {
    if (PlanProgram_Submit(moves[i], static_cast<int32_t>(i + 1)) != 0) ++errors;
  }
  Plan_FinalFlush();
  const auto t1 = Steady::now();
  drain.WaitForTail();
  drain.Stop();

  const double seconds = std::chrono::duration<double>(t1 - t0).count() - gWaitSeconds;
  std::printf("%s: moves %zu, nodes %lld, planned %.0f nodes/s (planning %.3f s, waiting %.3f s), peak %ld KB, "
              "cycle %.3f s, frozen conflicts %lld, replay failures %lld, submit errors %d\n",
              name, moves.size(), static_cast<long long>(drain.Nodes()), drain.Nodes() / seconds, seconds,
              gWaitSeconds, PeakKb(),
              drain.CycleSeconds(), static_cast<long long>(gPlanFrozenConflicts.load()),
              static_cast<long long>(drain.ReplayFailures()), errors);
  std::printf("  T %g s, jerk %g, node accel %g, polylineacc %g, start speed %g, window %d, tolerance %g, "
              "q %g\n",
              pp.period, pp.jerk, pp.nodeAccel, pp.polylineacc, pp.startSpeed, pp.windowLength, pp.pathTolerance,
              Plan_SpeedQuantum(pp));
  std::fflush(stdout);
  SegQueue_Clear();
}

}  // namespace

int main(int argc, char** argv) {
  const int cut = argc > 1 ? std::atoi(argv[1]) : 0;
  VirtualClock_SetSleepHook([](int64_t) {
    const auto t = Steady::now();
    std::this_thread::yield();
    gWaitSeconds += std::chrono::duration<double>(Steady::now() - t).count();
  });
  RunProgram("raster", PlanProgram_Raster(cut > 0 ? cut : 100000));
  RunProgram("arcs", PlanProgram_Arcs(cut > 0 ? cut : 20000, 20261214u));
  return 0;
}
