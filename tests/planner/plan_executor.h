// Test stand-in for the control loop: a thread that walks the queue's mark
// over ready nodes, as fast as it may, and frees the node behind the mark
// after passing it, so the last executed node stays queued.
#pragma once

#include <atomic>
#include <thread>

#include "planner/seg_queue.h"

class PlanExecutor {
 public:
  PlanExecutor() = default;
  PlanExecutor(const PlanExecutor&) = delete;
  PlanExecutor& operator=(const PlanExecutor&) = delete;
  ~PlanExecutor() { Stop(); }

  void Start() {
    quit_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Passed() const { return passed_.load(); }

 private:
  void Run() {
    const int32_t id = SegQueue_RegisterConsumer();
    while (!quit_.load()) {
      SegQueue_Quiescent(id);
      SegmentNode* m = SegQueue_Mark();
      if (m == nullptr) {
        SegmentNode* h = SegQueue_Head();
        if (h != nullptr && SegQueue_IsReady(h) && SegQueue_MarkHead() == 1) ++passed_;
      } else {
        SegmentNode* n = m->next.load(std::memory_order_acquire);
        if (n != nullptr && SegQueue_IsReady(n)) {
          SegQueue_MarkNext();
          SegQueue_Remove(m);
          ++passed_;
          continue;
        }
      }
      std::this_thread::yield();
    }
    SegQueue_UnregisterConsumer(id);
  }

  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<int> passed_{0};
};
