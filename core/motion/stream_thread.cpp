// The streaming thread (see stream_thread.h): walks the segment queue's
// cursor over ready nodes, stages their records, sends them while the card
// has room, and resumes paused programs between runs.
#include "core/motion/stream_thread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/positioning.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/seg_batch.h"
#include "core/motion/seg_generate.h"
#include "core/motion/seg_history.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/break_resume.h"
#include "interp/run/breakpoints.h"
#include "planner/seg_queue.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/threads.h"

std::atomic<int> gStreamThreadExit{0};

namespace {

constexpr int kStreamPriority = 80;
constexpr int64_t kPassSleepMs = 10;
constexpr int64_t kIdleSleepMs = 100;
constexpr int64_t kPollMs = 1;
constexpr int64_t kSyncPollMs = 20;

std::atomic<int32_t> gConsumer{-1};

bool Stopped() { return gStopRequest.load(std::memory_order_acquire) == 1; }
bool Aborted() { return gRunAbort.load(std::memory_order_acquire) != 0; }

void DropStaged() {
  gSegBatch.count = 0;
  gSegBatch.records[0] = CardSegment{};
}

// Stages one record and sends at once when the batch is full.
int32_t Stage(const CardSegment& r) {
  Stream_Stage(r);
  if (gSegBatch.count >= SEG_BATCH_SIZE) return Stream_SendStaged();
  return STREAM_GEN_DONE;
}

void SetRunFeedPeriods() {
  if (Jog_HandwheelRunActive() == 0) {
    Card_SetFeedPeriod(Card_PeriodOfPercent(gFeedOverride.load()));
    Card_SetAllFeedPeriods(Card_PeriodOfPercent(gRapidOverride.load()));
    Card_SetReg54(0);
  } else if (!Stream_PauseProgramRuns()) {
    // The handwheel drives the feed from a hold.
    Card_SetFeedPeriod(CARD_HOLD_PERIOD);
    Card_SetAllFeedPeriods(CARD_HOLD_PERIOD);
    Card_SetReg54(1);
  }
}

bool FollowsRecords(int a) {
  return gAxisEnabled[static_cast<size_t>(a)].load() != 0 && !Card_IsSpindleAxis(a);
}

bool AxesIdle() {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (Card_AxisBusy(a) != 0 && FollowsRecords(a)) return false;
  }
  return true;
}

// After the synchronisation record: wait until the independently moved axes
// have stopped, then couple the axes to the records again. A pause meanwhile
// stops them and leaves them independent. False on a stop.
bool SyncWait() {
  gControlTick.store(0);
  bool paused = false;
  for (;;) {
    Clock_SleepMs(kSyncPollMs);
    if (Stopped()) return false;
    if (gControlTick.load() != 0 && AxesIdle()) break;
    if (Run_StateIs(RunState::Paused) && gAuxRun.load() == 0) {
      paused = true;
      break;
    }
  }
  const int axes = gAxisCount.load();
  if (paused) {
    for (int a = 0; a < axes && a < AXIS_MAX; ++a) {
      if (FollowsRecords(a)) Card_DecelStopAxis(a);
    }
    for (int a = 0; a < axes && a < AXIS_MAX; ++a) {
      if (!FollowsRecords(a)) continue;
      gControlTick.store(0);
      for (;;) {
        Clock_SleepMs(kSyncPollMs);
        if (Stopped()) return false;
        if (gControlTick.load() != 0 && Card_AxisBusy(a) == 0) break;
      }
    }
    Card_PulseClear();
  }
  if (Run_StateIs(RunState::Running) || gAuxRun.load() != 0) {
    for (int a = 0; a < axes && a < AXIS_MAX; ++a) {
      if (FollowsRecords(a)) Card_SetAxisIndependent(a, 0);
    }
  }
  return true;
}

// Waits for the planner to mark node ready, flushing what is staged so the
// card keeps running meanwhile. False on a stop or abort.
bool WaitReady(const SegmentNode* node) {
  while (!SegQueue_IsReady(node)) {
    if (Stopped() || Aborted()) return false;
    if (gSegBatch.count != 0 && Stream_SendStaged() != STREAM_GEN_DONE) return false;
    Clock_SleepMs(kPollMs);
  }
  return !Stopped() && !Aborted();
}

// Marker, outputs, dwell and synchronisation records. False ends the walk.
bool StreamSpecial(SegmentNode* node) {
  SegQueue_BeginNode(node, nullptr);
  const uint8_t wait = node->waitFlags & SEG_WAIT_NIBBLE_MASK;
  if (wait != 0 && wait != SEG_WAIT_IDLE) {
    // Nothing is sent; the next node-start record counts it, so the control
    // loop's mark does not fall behind.
    gStreamSkippedNodes.fetch_add(1);
    return true;
  }
  CardSegment r;
  CardSeg_SetHeader(r, node->kindFlags, node->specialFlags, node->outputFlags, node->waitFlags);
  Stream_MarkNodeStart(&r);
  if (wait == SEG_WAIT_IDLE) {
    Stream_Stage(r);
    if (Stream_SendStaged() != STREAM_GEN_DONE) return false;
    return SyncWait();
  }
  if ((r.control & CSEG_CTRL_OUTPUTS) != 0) {
    r.counts[0] = static_cast<uint32_t>(node->outValues);
    r.counts[1] = Stream_SpindleValue(node->spindleSpeed);
    r.counts[2] = static_cast<uint32_t>(node->outMask);
  }
  if ((r.control & CSEG_CTRL_DWELL) != 0) {
    r.period = CARD_DWELL_TICKS;
    r.total = node->steps > 0 ? static_cast<uint32_t>(node->steps) : 0;
  }
  return Stage(r) == STREAM_GEN_DONE;
}

void StreamRun() {
  SegQueue_MarkHead();
  SegmentNode* node = SegQueue_Cursor();
  DropStaged();
  Stream_ResetHistory();
  gStreamSkippedNodes.store(0);
  double carry = 0;
  SetRunFeedPeriods();
  Card_PulseClear();
  // The start's control word would lift the card's stop bit: a run stopped
  // before its start (an alarm the parser found ahead of the motion) is not
  // started, and a stop raised while the start was written sets the bit
  // again, so the stop stays shown until the reset.
  if (!Stopped()) {
    Card_StartInterpolator();
    if (Stopped()) Alarm_CardStop();
  }
  gExecNodeCount.store(0);
  gProgramRunning.store(1);
  gSpindleSpeedShown.store(Conv_TruncI32(gSpindleSpeed.load()));

  while (node != nullptr && !Stopped() && !Aborted()) {
    if (!WaitReady(node)) break;
    if (!SegNode_IsSpecial(node)) {
      SegProfileSnapshot used;
      if (Stream_GenerateBlock(node, carry, &carry, &used) != STREAM_GEN_DONE) break;
      if (used.waitPeriods > 0) {
        CardSegment dwell;
        dwell.flags = CSEG_FLAG_NO_MOTION;
        dwell.control = CSEG_CTRL_DWELL;
        dwell.period = CARD_DWELL_TICKS;
        dwell.total = static_cast<uint32_t>(used.waitPeriods);
        if (Stage(dwell) != STREAM_GEN_DONE) break;
      }
    } else if (!StreamSpecial(node)) {
      break;
    }
    node = SegQueue_CursorNext();
  }
  if (!Aborted() && !Stopped()) {
    CardSegment end;
    end.flags = CSEG_FLAG_NO_MOTION;
    end.control = CSEG_CTRL_END;
    // Trailing nodes without a record of their own still count as begun.
    if (const int32_t skipped = gStreamSkippedNodes.exchange(0); skipped > 0) {
      CardSeg_SetNodeStart(end, std::min(skipped, CSEG_MAX_NODE_COUNT));
    }
    Stream_Stage(end);
    Stream_SendStaged();
  }
  if (Aborted()) DropStaged();
}

void LogResume() {
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  const int slot = gBreakSlot.load();
  const int text = slot == 1 ? TEXT_RESUMED_PAUSE : (slot == 0 ? TEXT_RESUMED_POWER_FAIL : TEXT_RESUMED_BREAK);
  char line[MSG_TEXT_MAX + 1];  // a longer line is cut, not dropped
  std::snprintf(line, sizeof line, "%s %s", name, Lang_Text(text));
  Msg_Append(1, line);
}

// Nothing kept to resume (a fresh machine, a damaged file): refused before
// anything moves or starts, and the machine is idle again.
void RefuseResume() {
  gResumeRefused = 1;
  RunOwner_Event(RunEvent::ResumeRefused);
}

// A resume while a position is not known: its lift and return move would be
// measured from it. The breakpoint stays for a resume after homing.
void RefuseResumeForPosition() { RunOwner_Event(RunEvent::ResumeUnplaced); }

void Resume() {
  if (Position_MoveRefused(~0u)) {
    RefuseResumeForPosition();
    return;
  }
  if (Break_Resumable(gBreakSlot.load()) == 0) {
    RefuseResume();
    return;
  }
  // A held run the operator gave up meanwhile (another program chosen)
  // is not taken up.
  if (!RunOwner_Event(RunEvent::ResumeStarted)) return;
  RunLog_Timer(1);  // the cut time goes on from where the hold stopped it
  Card_SetFeedPeriod(Card_PeriodOfPercent(gFeedOverride.load()));
  Card_SetReg54(0);
  Card_SetAllFeedPeriods(Card_PeriodOfPercent(gRapidOverride.load()));
  Card_SetReg55(0);
  gStreamFirstBatch.store(1);
  gRunAbort.store(0);
  std::array<double, AXIS_MAX> lift{};
  if (Param_Int(PARAM_SAFE_LIFT) == 1) {
    lift[2] = std::fmax(0.0, Param_Get(PARAM_SAFE_HEIGHT) - Param_Get(PARAM_CURRENT_POS + 2));
  }
  Jog_MoveResume(lift);
  // Only a resume that took place is logged as one.
  if (const int32_t result = Break_Resume(gBreakSlot.load()); result != 0) {
    Alarm_Raise(result, -1, 0, "");
    return;
  }
  LogResume();
}

void IdleStep() {
  if (Stopped()) {
    RunOwner_Event(RunEvent::Stop);  // a stopped run leaves nothing to resume
    gProgramRunning.store(0);
    gRunAbort.store(0);
  }
  if (Run_StateIs(RunState::Paused) && Run_PauseIs(PauseRequest::None) && gAuxRun.load() == 0) Resume();
}

}  // namespace

void Stream_SetFirstBatchFlag(int32_t value) { gStreamFirstBatch.store(value); }

int Stream_ProgramActive() {
  return Run_StateIs(RunState::Running) && gProgramRunning.load() != 0 && gAuxRun.load() == 0 ? 1 : 0;
}

int32_t Stream_SendStaged() {
  while (Card_FifoLevel() > CARD_FIFO_LIMIT) {
    Clock_SleepMs(kPollMs);
    if (Stopped()) return ALARM_STOPPED;
    if (Aborted()) break;
  }
  if (Aborted()) {
    DropStaged();
    return STREAM_GEN_ABORTED;
  }
  const int32_t n = gSegBatch.count;
  if (n > 0) {
    Card_WriteSegments(gSegBatch.records.data(), n);
    Stream_LogSent(n);
  }
  DropStaged();
  return STREAM_GEN_DONE;
}

void Stream_ThreadPass() {
  if (gConsumer.load() < 0) gConsumer.store(SegQueue_RegisterConsumer());
  Clock_SleepMs(kPassSleepMs);
  SegQueue_Quiescent(gConsumer.load());
  if (gStreamGo.load(std::memory_order_acquire) == 0) {
    IdleStep();
    Clock_SleepMs(kIdleSleepMs);
    return;
  }
  if (SegQueue_ResetCursor(1) == 0) return;  // the run's first node is not queued yet
  StreamRun();
  if (Stopped()) {
    RunOwner_Event(RunEvent::Stop);
    gProgramRunning.store(0);
  }
  gRunAbort.store(0);
  gStreamGo.store(0);
  Clock_SleepMs(kPassSleepMs);
}

void* Stream_Thread(void*) {
  while (gStreamThreadExit.load() == 0) Stream_ThreadPass();
  return nullptr;
}

int Stream_StartThread() {
  return Thread_Start("stream", Stream_Thread, nullptr, SCHED_RR, kStreamPriority, true);
}
