// The 10 ms control loop thread: status poll, control tick, handwheel, and,
// while a program runs, following the card's execution through the segment
// queue (freeing executed nodes, spindle values, the executing block's copy
// and listing), the pause deceleration and hold, and the end of a run.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "core/machine/machine_state.h"
#include "planner/seg_queue.h"

// Measured path speed in units per minute, written by the status poll on the
// control-loop thread and read by other threads (the Modbus slave's status
// registers).
extern std::atomic<double> gMeasuredFeed;

// Copy of the segment node being executed, replaced by the control loop under
// gSnapshotMutex (its next/prev links are cleared: the nodes they pointed at
// are freed later); the EEPROM saver, breakpoint saving and the alarm
// reporter read its block state under the same mutex.
extern SegmentNode gExecSnapshot;
extern std::mutex gSnapshotMutex;
// The main run (gEepromRunId) the snapshot's block belongs to, 0 none; set
// with the snapshot under gSnapshotMutex.
extern uint32_t gExecSnapshotRun;

// Nodes of the current run whose execution the loop has followed (the
// streaming thread zeroes it when a run starts).
extern std::atomic<int> gExecNodeCount;
extern std::atomic<int> gFeedShown;          // F of the executing block, or parameter 61
extern std::atomic<int> gExecToolLenNumber;  // H of the executing block
extern std::atomic<int> gExecToolLenMode;    // its group-8 G code (43, 44, 49)
extern std::atomic<int> gWorkListRunning;    // 1 while a work list runs
// Holds taken (a pause or an M0/M1 held): counted once the hold is whole
// (breakpoint saved, the pause program requested or its absence logged),
// so an answer that follows one (the batch runner's cycle start) never
// lands in the middle of taking it.
extern std::atomic<int> gHoldsTaken;

// Bytes of a work-list path as the work list hands it out: more than a
// program path holds, so that a row's path too long for gProgramPath arrives
// whole and is refused rather than cut into another file's name.
inline constexpr size_t WORKLIST_PATH_BUFFER_SIZE = 256;

// What the loop asks of the operator interface and the production screen,
// registered at start-up before the loop's thread starts; each null does
// nothing (no work list: none next). Called on the control-loop thread:
// none may block on the kit or allocate.
struct ControlScreenHooks {
  void (*listingChanged)() = nullptr;      // the executing block's listing was rebuilt
  void (*drawSegment)(const SegmentNode* node) = nullptr;  // an executed node, for the tool path view
  // The work list's program to run next into path (terminated): 1, or 0 when
  // the list is finished; counts the finished run.
  int (*nextWorkListProgram)(char (&path)[WORKLIST_PATH_BUFFER_SIZE]) = nullptr;
};
void Control_SetScreenHooks(const ControlScreenHooks& hooks);

inline constexpr int64_t CONTROL_TICK_MS = 10;
inline constexpr const char* PAUSE_PROGRAM_PATH = "/mnt/nand1-1/pause.nc";
inline constexpr double GUIDED_FEED_MIN = 0.006;  // handwheel-guided feed fraction floor

// What the loop keeps from one tick to the next. Owned by the thread running
// the ticks; the destructor closes the listing file and gives the queue
// consumer slot back.
struct ControlLoopState {
  ControlLoopState() = default;
  ~ControlLoopState();
  ControlLoopState(const ControlLoopState&) = delete;
  ControlLoopState& operator=(const ControlLoopState&) = delete;

  int prevMode = -1;  // machine mode of the previous tick, -1 none yet
  int prevStep = -1;  // handwheel step and axis of the previous tick
  int prevAxis = -2;
  double handwheelScale = 0;  // pulses per handwheel count
  int wheelCount = 0;         // handwheel-guided feed: this tick's count,
  int wheelPrev = 0;          // the last tick's,
  int wheelStart = 0;         // and where the wheel began to move
  double feedFraction = 1.0;  // 1.0 = the programmed feed
  int pauseDecel = -1;        // tenths of a percent; -1 none under way
  // The node followed last: compared by identity only, never read after the
  // tick that followed it (its copy is gExecSnapshot).
  const SegmentNode* lastNode = nullptr;
  int32_t followedCount = 0;  // gExecNodeCount after the last follow
  bool nodeFollowed = false;  // a node was followed in this run
  std::FILE* listing = nullptr;
  bool listingTried = false;  // the run file is opened once per run
  int32_t consumerId = -1;    // segment queue consumer slot
};

// One tick: poll, tick flag, handwheel, following, snapshot, pause, end of
// run. Control-loop thread (tests drive it directly in virtual time). Blocks
// on the poll, a 20 ms decelerating stop, file work at a pause or end of run
// and the listing rebuild; allocates only in the messages it logs.
void Status_ControlTick(ControlLoopState& st);

// Thread bodies (argument ignored, never return): the ticks every 10 ms, each
// followed by the status outputs' due steps (MachineState_StatusPass), and a
// loop that only sleeps 10 ms.
void* Status_ControlLoop(void* arg);
void* Status_IdleLoop(void* arg);

// Pure helpers of the handwheel steps (control-loop thread; no lock, no
// allocation); the selector's decoding, Status_HandwheelSelection, is the
// status poll's (core/control/status_poll.h).
// Target feed fraction of d handwheel counts in one tick: 0.006 up to 2,
// rising linearly to 1.0 at 12 and above.
double Status_GuidedFeedTarget(int d);
