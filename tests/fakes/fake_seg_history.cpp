// Recording fake of the segment history: only the reset the planner calls.
#include <atomic>

#include "core/motion/seg_history.h"
#include "tests/fakes/call_log.h"

// Counted atomically as well: a test may reset from one thread and read
// from another.
std::atomic<int> gFakeHistoryResets{0};

void Stream_ResetHistory() {
  ++gFakeHistoryResets;
  FakeCalls_Record("Stream_ResetHistory");
}
