// Homing and go-to-zero: the machine builder's macro programs for homing
// and for going to the work zero of all axes, the work zero of all axes
// computed here, and the value entries of one axis opened on the screen.
#include "screens/production/homing.h"

#include <cstdio>

#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "interp/parse/lang_texts.h"
#include "screens/production/main_screen.h"

namespace {

constexpr const char kAxisLetters[] = "XYZABC";
constexpr const char* kHomeAllMacro = "/mnt/nand1-1/fndzero.nc";
constexpr const char* kHomeAxisMacro = "/mnt/nand1-1/fnd%c.nc";
constexpr const char* kGoToZeroMacro = "/mnt/nand1-1/gotozero.nc";
constexpr int kMachineCoords = 7;  // parameter 78: no work set
constexpr int kSetCount = 8;       // G92, G54..G59, local shift
constexpr int kSpindleAsAxis = 1;  // parameter 79
constexpr int kValueGoTo = 20;     // + a: value field moving axis a to a work position
constexpr int kValueSetZero = 40;  // + a: value field setting axis a's work position

bool InRange(int n) { return n >= 0 && n <= gAxisCount.load() && n < AXIS_MAX + 1; }

bool SpindleAxis(int n) {
  return Param_Int(PARAM_SPINDLE_MODE) == kSpindleAsAxis && n == gSpindleAxis.load();
}

void LogAxis(int n, int text) {
  char line[MSG_TEXT_MAX + 1];
  std::snprintf(line, sizeof line, "%c%s", kAxisLetters[n], Lang_Text(text));
  Msg_Append(1, line);
}

// One axis: the screen's value entry of field base + n.
void OpenAxisEntry(int n, int base) {
  if (SpindleAxis(n)) return;
  if (Machine_IsBusy() != 0) {
    Alarm_RefuseBusy();
    return;
  }
  MainScr_SetValueField(base + n);
  MainScr_SetSubState(MAIN_SUB_VALUE_ENTRY);
}

}  // namespace

void Homing_RunAxis(int n) {
  if (!InRange(n) || Param_Int(PARAM_AXIS_RUN_LOCK) != 0 || SpindleAxis(n)) return;
  if (Machine_IsBusy() != 0 || !Machine_IsReady()) {
    Alarm_RefuseBusy();
    return;
  }
  if (n == gAxisCount.load()) {
    if (RunLog_RunHomingFile(kHomeAllMacro, ~0u) == 1) Msg_Append(1, Lang_Text(TEXT_HOMED_ALL));
    return;
  }
  char path[PATH_TEXT_SIZE];
  std::snprintf(path, sizeof path, kHomeAxisMacro, kAxisLetters[n]);
  if (RunLog_RunHomingFile(path, 1u << n) == 1) LogAxis(n, TEXT_HOMED_AXIS);
}

void Homing_GoToZero(int n) {
  if (!InRange(n)) return;
  if (n < gAxisCount.load()) {
    OpenAxisEntry(n, kValueGoTo);
    return;
  }
  if (RunLog_RunAuxFile(kGoToZeroMacro) == 1) Msg_Append(1, Lang_Text(TEXT_GOTO_ZERO_ALL));
}

void Homing_SetWorkZeroAll(int n) {
  if (!InRange(n)) return;
  const int axes = gAxisCount.load();
  if (n < axes) {
    OpenAxisEntry(n, kValueSetZero);
    return;
  }
  const int set = Param_Int(PARAM_WORK_SET);
  if (set >= 0 && set < kMachineCoords) {
    for (int a = 0; a < axes; ++a) {
      Param_Set(PARAM_WORK_SETS + 5 * set + a,
                Param_Get(PARAM_MACHINE_POS + a) - Param_Get(PARAM_TOOL_OFFSET + a));
    }
    for (int axis : {3, 4}) {
      if (Param_Int(PARAM_ROTARY + axis) != 1) continue;
      for (int k = 0; k < kSetCount; ++k) Param_Set(PARAM_WORK_SETS + 5 * k + axis, 0.0);
      Io_PresetAxisUnits(axis, 0.0);
      Position_Confirm(1u << axis);  // the operator said where the rotary axis stands
    }
    Param_SaveCoordinateFile();
  } else if (set >= kMachineCoords) {
    for (int a = 0; a < axes; ++a) Card_PresetAxisPosition(a, 0);
    Position_Confirm(~0u);  // the operator said the machine stands at its zero
  }
  MachineState_Request(ModeRequest::WorkZeroSet);
  Msg_Append(1, Lang_Text(TEXT_WORK_ZERO_ALL));
}
