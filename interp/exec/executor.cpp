// Statement executor: every statement of the execute pass passes here, so
// this is where a run honours stop and pause requests, captures the block
// state, runs the block pipeline and turns an error into a reported message
// that ends the parse. Also the modal state the blocks fold into.
#include "interp/exec/executor.h"

#include <string>

#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "interp/exec/block_pipeline.h"
#include "interp/exec/error_report.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/seg_queue.h"
#include "planner/special_segments.h"
#include "platform/clock.h"
#include "platform/convert.h"

std::array<double, WORD_COUNT> gModalWords{};
ModalG gPrevModalG = Modal_None<MODAL_G_GROUPS>();
ModalM gModalM = Modal_None<MODAL_M_GROUPS>();
std::atomic<int64_t> gInterpStatementsRun{0};
std::atomic<int64_t> gInterpMacroBlocksRun{0};

namespace {

constexpr int32_t YIELD_LINE_COUNT = 10000;
constexpr int BREAK_SLOT_PAUSE = 1;

void EndParse() {
  GcLex_Seek(-1);
  GcLex_Reset();
}

// A long program still being planned before anything streams (10001 lines
// and more) would otherwise keep the other threads of its priority off the
// processor.
void YieldWhilePlanningAhead() {
  if (gLineCount > YIELD_LINE_COUNT && gStreamGo.load(std::memory_order_relaxed) == 0 &&
      gStartLine.load(std::memory_order_relaxed) < gLineCount &&
      gMachineMode.load(std::memory_order_relaxed) != MODE_PREVIEW) {
    Clock_SleepUs(0);
  }
}

int32_t RecordCount() {
  int32_t n = 0;
  for (const ProgRecord* r = gProgList.head; r != nullptr; r = r->next) ++n;
  return n;
}

// A block read in a called file cannot be resumed by itself: the breakpoint
// points behind the outermost call that the run file made, e.g. run file ->
// O10 (library) -> O11 (library) gives O10's return offset and its caller
// line + 1. A resume by line starts behind the call too (its line count one
// past the calling block's): running the call again would repeat what came
// before the pause, and the M0 program, whose #1620 = 2 pauses here, would
// stop the run again at every resume. The walk follows saved callers, at
// most one step per record, so a frame chain with a loop cannot hold the
// thread.
void PointBreakIntoRunFile() {
  int32_t p = gCurrentProg;
  const int32_t steps = RecordCount();
  std::string callerFile;
  for (int32_t i = 0; i < steps && p != -1; ++i) {
    const int ret = GcProg_ReturnOffset(p, &callerFile);
    if (ret < 0) return;
    if (callerFile == gRunFilePath) {
      // Pointed already (the request's own wait did it): the line count
      // counts on from where it stands, so a second pointing would skip
      // the block after the call.
      if (gBlockState.offset != ret)
        Interp_SetBlockPosition(GcProg_CallerLine(p) + 1, ret, Conv_SatAddI32(gBlockState.lineCount, 1));
      return;
    }
    p = GcProg_Caller(p);
  }
}

// A run-file block: the next block's position, as its own capture will set
// it (the offset of the next block, its line, one line further on).
void PointBreakPastRunFileBlock() {
  if (gBlockState.offset == gNextBlockOffset) return;  // pointed already
  Interp_SetBlockPosition(Conv_SatAddI32(gDisplayLine.load(std::memory_order_relaxed), 1), gNextBlockOffset,
                          Conv_SatAddI32(gBlockState.lineCount, 1));
}

// A program stop that a called program asked for (M0 and M1 run as library
// programs) names the block that called it: its comment becomes the
// operator message, which the message line shows while the run is held. A
// program in a called file runs only as a call of this run, so its frame is
// this run's.
void NameTheProgramStop() {
  if (gBlockState.fromCalledFile != 1) return;
  const int32_t p = gCurrentProg;
  const int offset = GcProg_CallerBlock(p);
  std::string file;
  if (offset < 0 || GcProg_ReturnOffset(p, &file) < 0 || file.empty()) return;
  MacroVar_ShowStopComment(file.c_str(), offset);
}

// Pause request 2 takes hold at a block end once the queued motion has been
// executed. STEP_QUIET_END when the pause holds; STEP_DONE when it does not
// apply; else the wait's failure (ERR_NO_ROOM, ALARM_STOPPED), which is reported.
StepResult PauseAtBlockEnd() {
  if (Run_PauseInt() != Run_Value(PauseRequest::AtBlockEnd) || Run_StateInt() != Run_Value(RunState::Running)) {
    return STEP_DONE;
  }
  if (gBlockState.fromCalledFile == 1) PointBreakIntoRunFile();
  StepResult wait = STEP_DONE;
  if (SegQueue_Tail() != nullptr) wait = Plan_SyncWait();
  // STEP_NOTHING (a preview or a skipped block: nothing to wait for) holds
  // like STEP_DONE; a pause that the wait itself met ends quietly too.
  if (wait == STEP_DONE || wait == STEP_NOTHING || wait == STEP_QUIET_END) {
    NameTheProgramStop();
    gBreakSlot = BREAK_SLOT_PAUSE;
    MachineState_Request(ModeRequest::RunEnded);
    return STEP_QUIET_END;
  }
  return wait;
}

StepResult RunPipeline(StatementKind kind) {
  switch (kind) {
    case STMT_BLOCK:
    case STMT_MCODE_MACRO:
      return Interp_RunBlock();
    case STMT_MACRO_BLOCK:
      return Interp_PrepMacroBlock();
    case STMT_ASSIGN:
      return MacroVar_Write();
    default:
      // Headers, jumps, calls, returns and the program-control codes (M2,
      // M30, M47) move nothing themselves.
      return STEP_DONE;
  }
}

// One writer: a plain increment, no locked add per statement.
void Bump(std::atomic<int64_t>& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void CountStatement(StatementKind kind) {
  if (kind == STMT_SKIPPED) return;
  Bump(gInterpStatementsRun);
  if (kind == STMT_MACRO_BLOCK) Bump(gInterpMacroBlocksRun);
}

StepResult ReportAndEnd(StepResult result) {
  Interp_ReportError(result, gBlockLine, gBlockOffset, gLexFilePath);
  EndParse();
  return result;
}

StepResult QuietEnd() {
  EndParse();
  return STEP_QUIET_END;
}

}  // namespace

// Program-run thread; blocks in the pipeline's waits (full queue, motion
// sync, message boxes); allocates only the caller-file copies of a pause walk.
void Interp_PointBreakPastBlock() {
  if (gBlockState.fromCalledFile == 1)
    PointBreakIntoRunFile();
  else
    PointBreakPastRunFileBlock();
}

StepResult Interp_ExecStatement(StatementKind kind) {
  YieldWhilePlanningAhead();
  if (gStopRequest.load(std::memory_order_relaxed) == 1) return ReportAndEnd(StepError(ALARM_STOPPED));

  Interp_CaptureBlockState();

  // A hold asked for while a tapping block worked its holes takes effect
  // here, at the first statement after it.
  if (const StepResult t = Interp_HoldAfterTapping(); t != STEP_DONE) {
    return t == STEP_QUIET_END ? QuietEnd() : ReportAndEnd(t);
  }
  const StepResult pause = PauseAtBlockEnd();
  if (pause == STEP_QUIET_END) return QuietEnd();
  if (pause != STEP_DONE) return ReportAndEnd(pause);

  if (Run_StateInt() == Run_Value(RunState::Paused) && gAuxRun.load(std::memory_order_relaxed) == 0) {
    return QuietEnd();
  }

  CountStatement(kind);
  const StepResult result = RunPipeline(kind);
  if (result == STEP_DONE || result == STEP_NOTHING) {
    Interp_ResetBlockWords();
    return result;
  }
  if (result == STEP_QUIET_END) return QuietEnd();
  return ReportAndEnd(result);
}
