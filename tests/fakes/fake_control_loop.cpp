// Stand-in for the control loop module in tests of its readers: only the
// words other modules read; tests set them directly.
#include "core/control/control_loop.h"

std::atomic<double> gMeasuredFeed{0.0};
SegmentNode gExecSnapshot;
std::mutex gSnapshotMutex;
uint32_t gExecSnapshotRun = 0;
std::atomic<int> gExecNodeCount{0};
std::atomic<int> gFeedShown{0};
std::atomic<int> gExecToolLenNumber{0};
std::atomic<int> gExecToolLenMode{49};

std::atomic<int> gWorkListRunning{0};

// The machine thread's body: ends at once (tests start it to see it made).
void* Status_ControlLoop(void*) { return nullptr; }

void Control_SetScreenHooks(const ControlScreenHooks&) {}
