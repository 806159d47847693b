// The execute pass over one file, the run entry's second half: it resets the
// interpreter for a fresh run, clears the segment queue, parses the file in
// place, and ends a run that streamed nothing or was only a preview.
#include "interp/run/run_file.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/control/control_loop.h"
#include "core/machine/eeprom.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "interp/exec/block_pipeline.h"
#include "interp/exec/block_state.h"
#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/exec/modal_groups.h"
#include "interp/exec/offsets.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "platform/fmt.h"

char gRunFilePath[PATH_TEXT_SIZE] = {};

namespace {

constexpr int32_t REPEAT_LIMIT_START = 50000;

constexpr int32_t TOOL_LENGTH_OFF = 49;
constexpr int32_t TOOL_H_MAX = 16;

std::mutex sRunFilePathLock;

void SetRunFilePath(const char* path) {
  std::lock_guard lock(sRunFilePathLock);
  Fmt_CopyTo(gRunFilePath, sizeof gRunFilePath, path != nullptr ? path : "");
}

// Work set of an auxiliary run from the machine's current set (parameter
// 78): 0 -> G92, 1..6 -> G54..G59, anything else (7 and above, negative) G54.
int32_t AuxWorkSetCode(int32_t set) {
  if (set == 0) return 92;
  if (set >= 1 && set <= 6) return 53 + set;
  return 54;
}

void ResetModalState(bool aux) {
  gModalWords.fill(0.0);
  gBlockWordSet.fill(0);
  gModalWords[WORD_F] = Param_Get(PARAM_FIXED_FEED);
  gModalG = Modal_RunStartG();
  if (aux) {
    // An auxiliary run (homing, tool change, pause program) continues in the
    // work set and tool length of the block the machine executed last.
    gModalG[G_GROUP_WORK_SET] = AuxWorkSetCode(Param_Int(PARAM_WORK_SET));
    const int h = gExecToolLenNumber.load(std::memory_order_relaxed);
    if (h >= 1 && h <= TOOL_H_MAX) {
      gModalG[G_GROUP_TOOL_LENGTH] = gExecToolLenMode.load(std::memory_order_relaxed);
      gModalWords[WORD_H] = h;
    } else {
      gModalG[G_GROUP_TOOL_LENGTH] = TOOL_LENGTH_OFF;
    }
  }
  gPrevModalG = gModalG;
  gBlockM.fill(-1);
  gModalM.fill(-1);
}

// Everything a fresh run starts from; a resumed run keeps what the
// breakpoint restored.
void ResetRunState(bool aux) {
  gPlanResidual.fill(0.0);
  gRunStarted = 0;
  gLineCount = 0;
  gBlockLine = 0;
  gDisplayLine = 0;
  gBlockOffset = 0;
  gNextBlockOffset = 0;
  gCountDisplayLines = 1;
  Interp_InitModalGroupTables();
  ResetModalState(aux);
  Interp_ResetCycleSeries(aux);
  if (!aux) Interp_ResetTapHold();
  Offsets_LoadFromParams(1);
  gRepeatLimit = REPEAT_LIMIT_START;
  gRepeatCount = 1;
  if (!aux) {
    for (int a = 0; a < AXIS_MAX; ++a) {
      gProgExtentMax[static_cast<size_t>(a)] = -PROG_EXTENT_START;
      gProgExtentMin[static_cast<size_t>(a)] = PROG_EXTENT_START;
    }
  }
}

// A run that streamed nothing has no end-of-program record for the control
// loop to see, so it is ended here.
void EndRunWithoutMotion(bool aux) {
  if (aux) {
    Position_AuxRunEnded();
    gAuxRun = 0;
    MachineState_Request(ModeRequest::RunEnded);
  } else {
    RunOwner_Event(RunEvent::End);
  }
}

// Where a fresh run starts, from what its index pass found. Parameter 77's
// program (0: the text before the first header) when it holds a block; else
// the file's first program that holds one, named in a ring line: a file that
// opens with "%" and "O1001", as nearly every post writes it, ran nothing
// and reported no fault. False when the file holds no block at all.
bool ChooseStartProgram() {
  if (gIndexRun == 0 || GcParse_IndexedStartBlocks() > 0) return true;
  const int32_t first = GcParse_FirstProgramWithBlock();
  if (first < 0) return false;
  const std::string line = Fmt_Checked(Lang_Text(TEXT_RUN_FIRST_PROGRAM), first, gSelectedProg);
  Msg_Append(1, line.substr(0, MSG_TEXT_MAX).c_str());
  gSelectedProg = first;  // the text before its header stays parameter 77's, which holds nothing
  return true;
}

// A main run that found no block to run is an alarm, never a run that
// "started" and did nothing. An index pass that an alarm stopped found none
// because it stopped: that alarm alone says why.
void RefuseEmptyFile(bool aux) {
  if (gStopRequest.load() != 1) Interp_ReportError(ERR_NO_BLOCK_TO_RUN, -1, -1, nullptr);
  EndRunWithoutMotion(aux);
}

void EndPreview() {
  GcProg_WritePosFile(gRunFilePath);
  const std::string line = Run_ProgramPath() + Lang_Text(TEXT_PREVIEW_DONE);
  Msg_Append(1, line.c_str());
  RunOwner_Event(RunEvent::End);
}

}  // namespace

void GcProg_CopyRunFilePath(char (&out)[PATH_TEXT_SIZE]) {
  std::lock_guard lock(sRunFilePathLock);
  std::memcpy(out, gRunFilePath, sizeof out);
}

// Program-run thread; blocks for the whole run (planner waits, motion syncs,
// message boxes); allocates the index's records and path copies.
void GcProg_RunFile(const char* path) {
  SetRunFilePath(path);
  gRunPendingStart = 1;
  const bool resume = gRunResume.load() != 0;
  const bool aux = gAuxRun.load() != 0;
  bool blocks = true;
  if (!resume) {
    ResetRunState(aux);
    // The index pass left the text of its last program current; the execute
    // pass starts in the program the run starts in.
    gCurrentProg = gSelectedProg;
    blocks = aux || ChooseStartProgram();
    gRunStartProg = gSelectedProg;
  } else {
    gRunStartProg = PlanPara_Current().startProg;
  }
  gPassFlag = 1;
  SegQueue_Clear();
  Plan_ResetLookAhead();
  GcProg_ResetCalls(gRunStartProg);

  if (!blocks) {
    RefuseEmptyFile(aux);
  } else if (GcLex_Open(gRunFilePath) == 0) {
    Interp_ReportError(ERR_OPEN_PROGRAM, -1, -1, nullptr);
    EndRunWithoutMotion(aux);
  } else if (!GcProg_TextHolds(gRunFilePath, GcProg_ReportFileChanged)) {
    // Changed since this run's index pass: its programs and labels stand
    // elsewhere now.
    GcProg_ReportFileChanged();
    GcLex_Close();
    EndRunWithoutMotion(aux);
  } else {
    GcLex_Reset();
    GcLex_Seek(resume ? gNextBlockOffset : 0);
    GcParse_Parse();
    // The parse may have ended inside a called file: close whatever the
    // scanner holds now, once.
    GcLex_Close();
    GcProg_LogCompDropped();
    // Without an index pass the file's content shows only now. An auxiliary
    // program may hold nothing (the shipped pause program is comments only).
    if (!aux && !resume && GcParse_RunStatements() == 0 && gStopRequest.load() != 1) {
      Interp_ReportError(ERR_NO_BLOCK_TO_RUN, -1, -1, nullptr);
    }

    const bool preview = gMachineMode.load() == MODE_PREVIEW;
    if (!preview && gRunPendingStart.load() == 1) EndRunWithoutMotion(aux);
    if (gStopRequest.load() != 1) {
      if (SegQueue_Tail() != nullptr && gRunPendingStart.load() == 0) Plan_Advance(1);
      if (preview) EndPreview();
    }
  }
  GcProg_ForgetRunFileVersion();
  Run_ClearRequest();
  gRunResume = 0;
}
