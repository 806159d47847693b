// Run-from-line start of the look-ahead driver: before a run that starts at a
// later line streams its first node, the tool in the spindle is checked
// against the block's, and the machine is brought to the block's start with
// its spindle, coolant and clamp state.
#include "planner/run_from_line.h"

#include <array>
#include <string>

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/positioning.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/text_numbers.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/scanner.h"
#include "interp/run/breakpoints.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/lookahead.h"
#include "platform/convert.h"
#include "platform/fmt.h"

namespace {

constexpr int32_t BREAK_SLOT_PAUSE = 1;

// The block's tool differs from the one in the spindle: the operator is told,
// the run is called off with the first queued block saved as the pause
// breakpoint (so it can be resumed after the tool change) and the parse ends.
// A Stop key that closed the box stops the machine as well.
void RefuseToolMismatch(int32_t tool, int32_t current) {
  const std::string text = Fmt_Checked(Lang_Text(TEXT_TOOL_MISMATCH), tool, current);
  MacroVar_SetMsgText(text.c_str());
  // The program-run thread waits until it is closed.
  if (MacroVar_ShowMsgBox() == RunBoxAnswer::Stopped) MacroVar_BoxStopped();
  Run_ClearRequest();
  gRunResume.store(0, std::memory_order_release);
  gAuxRun.store(0, std::memory_order_release);
  if (const SegmentNode* head = SegQueue_Head()) Break_Save(head->block, BREAK_SLOT_PAUSE);
  Plan_EndParse();
}

}  // namespace

void Plan_EndParse() {
  GcLex_Seek(-1);
  GcLex_Reset();
}

int32_t Plan_RunFromLineStart(const SegmentNode& first) {
  const BlockState block = first.block;
  const int32_t tool = Conv_TruncI32(block.words[WORD_T]);
  const int32_t current = Param_Int(PARAM_TOOL);
  if (tool != current && Param_Get(PARAM_TOOL_CHECK) > 0 && tool != 0) {
    RefuseToolMismatch(tool, current);
    return 1;
  }

  Io_ApplySpindleCoolantClamp(block, 0);

  // The plane axes go to the block's compensated start point, the others to
  // its machine position; the sub-pulse part of each approach is carried
  // into the next move.
  int32_t plane = block.modalG[G_GROUP_PLANE] - 17;
  if (!Geo_PlaneValid(plane)) plane = PLANE_XY;
  const int first0 = Geo_PlaneAxis(plane, 0);
  const int first1 = Geo_PlaneAxis(plane, 1);
  const PlanPara& pp = Plan_RunPara();
  std::array<double, AXIS_MAX> distance{};
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Axis_Valid(a)) continue;
    const auto i = static_cast<size_t>(a);
    const double target = a == first0 ? block.compPoint[0] : a == first1 ? block.compPoint[1] : block.machinePos[i];
    distance[i] = target - Param_Get(PARAM_MACHINE_POS + a);
    const double ppu = pp.pulsesPerUnit[i];
    gPlanResidual[i] =
        ppu > 0 ? distance[i] - static_cast<double>(RoundHalfAway(distance[i] * ppu)) / ppu : 0.0;
  }
  // A block start the machine did not reach (a limit, an input, a stop) is
  // no place to cut from: the run ends there with the cause as its alarm.
  if (const int32_t r = Jog_MoveResumeChecked(distance); r != 0) {
    if (r != ALARM_STOPPED) Alarm_Raise(r, -1, 0, "");
    Plan_EndParse();
    return 1;
  }
  Jog_CoupleAxes();
  gRunStarted.store(1, std::memory_order_release);
  return 0;
}
