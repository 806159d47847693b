// Resuming an interrupted run from its breakpoint record: the tool check, the
// return move to the block's start in today's offsets (with spindle, coolant
// and clamp on again and backlash on reversing axes), then the interpreter
// state and the run request; or, with parameter 76, a fresh run from the
// record's line.
#include "interp/run/break_resume.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/positioning.h"
#include "core/machine/param_table.h"
#include "core/machine/msg_ring.h"
#include "core/machine/plan_para.h"
#include "core/machine/text_numbers.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/offsets.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/breakpoints.h"
#include "interp/run/run_thread.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"
#include "platform/fmt.h"

namespace {

size_t Ix(int a) { return static_cast<size_t>(a); }

// Integer part of the T word of the last queued node, 0 with an empty queue.
int32_t QueuedToolWord() {
  auto lock = SegQueue_Lock();
  const SegmentNode* tail = SegQueue_Tail();
  return tail != nullptr ? Conv_TruncI32(tail->block.words[WORD_T]) : 0;
}

// Backlash on the axes whose return move reverses them.
void AddBacklash(std::array<int32_t, AXIS_MAX>& pulses, const PlanPara& pp, int n) {
  for (int a = 0; a < n; ++a) {
    int32_t& p = pulses[Ix(a)];
    const bool positive = p > 0;
    if (p == 0 || positive == (gLastAxisDir[Ix(a)].load() != 0)) continue;
    if (Param_Int(PARAM_BACKLASH_ON + a) != 1) continue;
    const int32_t b = RoundHalfAwayI32(Param_Get(PARAM_BACKLASH + a) * pp.pulsesPerUnit[Ix(a)]);
    p = positive ? Conv_SatAddI32(p, b) : Conv_SatAddI32(p, -b);
    gLastAxisDir[Ix(a)] = p > 0 ? 1 : 0;
  }
}

// Parameter 76 >= 1: a fresh run that skips everything before the line.
int32_t RequestRunFromLine(const BlockState& saved) {
  Jog_CoupleAxes();
  // The re-run does not rewrite the program's extent file; the mode stays.
  Run_Request({.resetRunState = true,
               .resume = 0,
               .startLine = Conv_SatAddI32(saved.lineCount, 1),
               .posFileUpdate = 0});
  return 0;
}

// The breakpoint file's fault, if it has one, as its line of the list.
void LogDamaged(int32_t slot, const std::string& fault) {
  if (fault.empty()) return;
  const std::string line = Fmt_Checked(Lang_Text(TEXT_BREAK_DAMAGED), Break_FilePath(slot), fault);
  Msg_AppendMarked(1, line.substr(0, MSG_TEXT_MAX).c_str(), 1);
}

}  // namespace

int32_t Break_Resumable(int32_t slot) {
  BreakRecord record;
  char stored[PATH_TEXT_SIZE];
  std::string fault;
  if (Break_ReadFile(slot, record, stored, &fault) != 0) return 1;
  LogDamaged(slot, fault);
  // The operator's reason, not the file the controller looked in (a
  // damaged one is named above).
  const std::string line = Lang_Text(TEXT_NOTHING_TO_RESUME);
  Msg_Append(1, line.substr(0, MSG_TEXT_MAX).c_str());
  MachineState_SetIdleNote(line);
  return 0;
}

// Streaming thread while the run is paused; blocks for file reads, a message
// box and the return move; allocates the file buffer and texts.
int32_t Break_Resume(int32_t slot) {
  BreakRecord record;
  char stored[PATH_TEXT_SIZE];
  std::string fault;
  if (Break_ReadFile(slot, record, stored, &fault) == 0) {
    LogDamaged(slot, fault);
    return ERR_OPEN_PROGRAM;
  }
  char found[PATH_TEXT_SIZE];
  if (GcProg_FindInSearchDirs(stored, found) != 0) Run_SetProgramPath(found);

  BlockState saved{};
  BlockState_DeserialisePrefix(record.block, saved);
  const PlanPara& pp = PlanPara_Current();
  if (pp.resumeMode >= 1) return RequestRunFromLine(saved);

  const int32_t savedTool = Conv_TruncI32(saved.words[WORD_T]);
  const int32_t currentTool = Param_Int(PARAM_TOOL);
  if (savedTool != currentTool && Param_Int(PARAM_TOOL_CHECK) > 0 && QueuedToolWord() != 0) {
    const std::string text = Fmt_Checked(Lang_Text(TEXT_TOOL_MISMATCH), savedTool, currentTool);
    MacroVar_SetMsgText(text.c_str());
    if (MacroVar_ShowMsgBox() == RunBoxAnswer::Stopped) return MacroVar_BoxStopped();
    return ERR_TOOL_MISMATCH;
  }

  std::array<int32_t, AXIS_MAX> order{};
  if (Break_PlaneOrder(saved.prevG[G_GROUP_PLANE], order) != 0) return ERR_BAD_PLANE;
  std::array<int32_t, AXIS_MAX> pulses{};
  if (const int32_t r = Break_ApproachPulses(saved, order, record.programPos, record.compOffset, pulses); r != 0)
    return r;

  // Spindle, coolant and clamp of the block are on again before the tool
  // moves back into the work.
  Io_ApplySpindleCoolantClamp(saved, 0);
  const int n = std::clamp(gAxisCount.load(), 0, AXIS_MAX);
  AddBacklash(pulses, pp, n);
  std::array<double, AXIS_MAX> distance{};
  for (int a = 0; a < n; ++a) {
    const double ppu = pp.pulsesPerUnit[Ix(a)];
    distance[Ix(a)] = ppu > 0 && std::isfinite(ppu) ? pulses[Ix(a)] / ppu : 0.0;
  }
  // Only a return move that reached the block start lets the program go on.
  if (const int32_t r = Jog_MoveResumeChecked(distance); r != 0) return r;

  Jog_CoupleAxes();
  // A tool selection on the GUI thread ends before the restore or, after
  // it, sees the request and is left to the run thread.
  const std::unique_lock tables = Offsets_LockTables();
  Break_RestoreInterpreter(saved);
  Run_Request({.resume = 1});  // the interrupted run's path, mode and start line stay
  return 0;
}
