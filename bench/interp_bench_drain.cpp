// interp_plan_bench's back end: the real planner behind the interpreter and
// a drain thread that frees planned nodes as streaming and the control loop
// would (see bench/interp_bench.cpp).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/interp_bench.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"

namespace {

// Walks the mark over ready nodes like the control loop, freezing each node
// as streaming starts it, and frees the node behind. It keeps kLag nodes
// queued until the run has ended, as the card's FIFO keeps streaming a few
// hundred milliseconds behind the planner: a node begun the moment it is
// ready would leave the look-ahead no node to slow down for.
class Drain {
 public:
  static constexpr int32_t kLag = 1000;
  void RunEnded() { Wake(ended_); }
  void Flush() { Wake(flush_); }
  void Poke() { Wake(poked_); }  // a full queue: free down to the lag now
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    Wake(quit_);
    if (thread_.joinable()) thread_.join();
  }
  int64_t Nodes() const { return nodes_.load(); }

 private:
  // Sets the word and wakes the drain at once: a waiting run (or the end of
  // one) is not left to spin until the next poll.
  void Wake(std::atomic<bool>& word) {
    {
      std::lock_guard lock(wakeLock_);
      word = true;
      woken_ = true;
    }
    wake_.notify_one();
  }

  void Run() {
    const int32_t id = SegQueue_RegisterConsumer();
    while (!quit_.load()) {
      // Polls every millisecond as the streaming thread does, and at once
      // when woken. Each poll is a wake-up of its own: polled every 200 us it
      // cost a twelfth of the whole process on the 100,000-block raster, and
      // without pause it would fight the planner for the queue's lock.
      {
        std::unique_lock lock(wakeLock_);
        wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return woken_; });
        woken_ = false;
      }
      SegQueue_Quiescent(id);
      // A run that waits with no more than the lag queued waits for the card
      // to execute what is planned (M30's program, a system variable):
      // without the flush it never returned.
      const bool flush = flush_.exchange(false);
      while ((ended_.load() || flush || SegQueue_Count() > kLag) && BeginNext()) {
      }
    }
    SegQueue_UnregisterConsumer(id);
  }

  // Begins the node after the mark when it is ready (and frees the mark).
  bool BeginNext() {
    SegmentNode* m = SegQueue_Mark();
    SegmentNode* n = nullptr;
    if (m == nullptr) {
      SegmentNode* h = SegQueue_Head();
      if (h != nullptr && SegQueue_IsReady(h) && SegQueue_MarkHead() == 1) n = h;
    } else {
      SegmentNode* next = m->next.load(std::memory_order_acquire);
      if (next != nullptr && SegQueue_IsReady(next)) {
        SegQueue_MarkNext();
        SegQueue_Remove(m);
        n = next;
      }
    }
    if (n == nullptr) return false;
    SegProfileSnapshot snap;
    SegQueue_BeginNode(n, &snap);
    nodes_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }

  std::thread thread_;
  std::mutex wakeLock_;
  std::condition_variable wake_;
  bool woken_ = false;  // guarded by wakeLock_
  std::atomic<bool> quit_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> flush_{false};
  std::atomic<bool> poked_{false};
  std::atomic<int64_t> nodes_{0};
};

std::unique_ptr<Drain> gDrain;

}  // namespace

const char* InterpBench_Title() { return "interpreter and planner (program-run thread), drain thread freeing nodes"; }
const char* InterpBench_OutName() { return "nodes"; }
bool InterpBench_WithPlanner() { return true; }

void InterpBench_BeginRun() {
  SegQueue_Clear();
  Plan_ResetLookAhead();
  gDrain = std::make_unique<Drain>();
  gDrain->Start();
}

void InterpBench_RunWaits() {
  if (!gDrain) return;
  // A wait for room finds the queue full: nothing to flush for it, but the
  // drain frees what is above the lag at once instead of at its next poll.
  if (SegQueue_Count() <= Drain::kLag) gDrain->Flush();
  else gDrain->Poke();
}

int64_t InterpBench_EndRun() {
  // The drain frees everything but the last node once the run has ended.
  gDrain->RunEnded();
  while (gDrain->Nodes() < gSegmentQueue.nextSeq && SegQueue_Count() > 1) std::this_thread::yield();
  gDrain->Stop();
  const int64_t nodes = gDrain->Nodes();
  gDrain.reset();
  SegQueue_Clear();
  return nodes;
}
