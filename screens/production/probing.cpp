// Probing, centre finding and work zero: the probe, work-coordinate and
// centre-finding menus of the production screen. New offsets come from the
// machine position and go into the parameter table and, entry by entry, into
// the coordinate file; probing starts the machine builder's macro programs.
#include "screens/production/probing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/param_pages.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// Turns softkey presses into stored positions, work offsets and macro starts. The three key
// handlers read machine positions from the parameter table and write results back through it,
// while the active set in PARAM_WORK_SET decides which offsets change. Touched points, the armed
// multi-probe flag and the Z step live in gMainScr, so a procedure can span several presses.
// Handlers finish in Done, except when the centre page is switched. The circle calculation uses
// only its arguments.
constexpr const char* kProbeMacro = "/mnt/nand1-1/probe.nc";
constexpr const char* kMultiProbeMacro = "/mnt/nand1-1/mulprobe.nc";
constexpr int kSysProbeKind = 1502;
constexpr int kSysToolList = 1970;  // #1970..#1989
constexpr int kToolListSize = 20;
constexpr int kExtraTools = 20;      // tools n + 1 .. n + 20 of the second table
constexpr int kMachineCoords = 7;    // parameter 78: no work set
constexpr int kSetCount = 8;         // G92, G54..G59, local shift
constexpr int kProbeX = 135;         // probe position X, Y, Z
constexpr int kFirstPageFocus = 9;
constexpr int kLocalShiftZ = PARAM_LOCAL_SHIFT + 2;
constexpr double kEps = 1e-6;

enum TwoPoint { X1, X2, XMID, Y1, Y2, YMID };
enum ThreePoint { PX1, PY1, PX2, PY2, PX3, PY3, CX, CY };

// Answer 0 is agreement; with any other answer the callers skip the action.
bool Ok(int answer) { return answer == 0; }

float MachinePos(int a) { return static_cast<float>(Param_Get(PARAM_MACHINE_POS + a)); }

// Offset entry of axis a in the active set (the local shift under machine
// coordinates), or -1 when parameter 78 names no set.
int OffsetEntry(int set, int a) {
  // Set 7 passes here, so the local shift can be written. Sets lie five entries apart: set 2, axis
  // 1 gives PARAM_WORK_SETS + 11.
  if (set < 0 || set > kMachineCoords) return -1;
  return PARAM_WORK_SETS + 5 * set + a;
}

// Param_SaveOne gets only the number, so the value must be in the table first.
void SetEntry(int n, double v) {
  Param_Set(n, v);
  Param_SaveOne(n);
}

// The centre becomes the work zero of the active set; under machine
// coordinates only the page shows it.
void SetCentreOffset(int a, float v) {
  // The upper bound is strict, unlike in OffsetEntry: set 7 leaves the local shift alone.
  const int set = Param_Int(PARAM_WORK_SET);
  if (set >= 0 && set < kMachineCoords) SetEntry(PARAM_WORK_SETS + 5 * set + a, static_cast<double>(v));
}

// The flag is cleared before the tool panel is updated, and the encoder count is set to match the
// new focus.
void LeaveMultiProbe() {
  gMainScr.multiProbeArmed = 0;
  MainScr_ToolPanel();
  gMainScr.focus = kFirstPageFocus;
  gMainScr.editing = 0;
  Io_SetEncoderCount(kFirstPageFocus);
}

void Done() {
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}

// Keys 0 and 2 only store a first point. Keys 1 and 3 average the second with whatever first point
// is stored, so the order of presses matters: X1 = 10 and X2 = 30 make 20 the X offset.
void TwoPointKey(int key) {
  auto& p = gMainScr.centreTwoPoint;
  switch (key) {
    case 0: p[X1] = MachinePos(0); break;
    case 1:
      p[X2] = MachinePos(0);
      p[XMID] = (p[X1] + p[X2]) / 2.0f;
      SetCentreOffset(0, p[XMID]);
      break;
    case 2: p[Y1] = MachinePos(1); break;
    case 3:
      p[Y2] = MachinePos(1);
      p[YMID] = (p[Y1] + p[Y2]) / 2.0f;
      SetCentreOffset(1, p[YMID]);
      break;
    default: break;
  }
}

void ThreePointKey(int key) {
  auto& p = gMainScr.centreThreePoint;
  if (key < 0 || key > 2) return;
  // Points are stored in pairs: key 2 writes indices 4 and 5, PX3 and PY3. That key also triggers
  // the calculation, so it comes last.
  p[PX1 + 2 * key] = MachinePos(0);
  p[PY1 + 2 * key] = MachinePos(1);
  if (key != 2) return;
  float cx = p[CX];
  float cy = p[CY];
  // On failure the previous centre and the offsets stay as they were, and the points remain
  // stored, so one can be touched again.
  if (Probe_CircleCentre(p[PX1], p[PY1], p[PX2], p[PY2], p[PX3], p[PY3], cx, cy) == 0) {
    Popup_MessageBox(TEXT_NO_CENTRE, 0);
    return;
  }
  p[CX] = cx;
  p[CY] = cy;
  SetCentreOffset(0, cx);
  SetCentreOffset(1, cy);
}

// |a - b| >= eps, the difference taken in single precision.
bool Apart(float a, float b) { return std::fabs(static_cast<double>(a - b)) >= kEps; }

// Perpendicular bisector of P and Q: y = m x + b, or vertical x = vx.
// False when P and Q coincide.
bool Bisector(float px, float py, float qx, float qy, bool& vertical, float& m, float& b, float& vx) {
  if (Apart(py, qy)) {
    vertical = false;
    // The slope is the negative reciprocal of PQ's, and b makes the line pass through the
    // midpoint. P (0,0) and Q (2,4) give m = -0.5 and b = 2.5. The y test above keeps the divisor
    // from being zero.
    m = (qx - px) / (py - qy);
    b = (py + qy) / 2.0f + ((px + qx) * m) / -2.0f;
    return true;
  }
  if (!Apart(px, qx)) return false;
  vertical = true;
  vx = (px + qx) / 2.0f;
  return true;
}

}  // namespace

// Intersects the bisectors of points 1-2 and 2-3. For (0,0), (4,0), (4,2) the first is vertical at
// x = 2 and the second is y = 1, so the centre is (2,1). If points 1 and 3 coincide, both
// bisectors are the same line and the parallel tests return 0.
int Probe_CircleCentre(float x1, float y1, float x2, float y2, float x3, float y3, float& cx, float& cy) {
  bool v1 = false;
  bool v2 = false;
  float m1 = 0, b1 = 0, vx1 = 0, m2 = 0, b2 = 0, vx2 = 0;
  if (!Bisector(x1, y1, x2, y2, v1, m1, b1, vx1) || !Bisector(x2, y2, x3, y3, v2, m2, b2, vx2)) return 0;
  float x = 0;
  float y = 0;
  if (v1 && v2) return 0;
  if (v1) {
    x = vx1;
    y = m2 * x + b2;
  } else if (v2) {
    x = vx2;
    y = m1 * x + b1;
  } else {
    // Slopes closer than kEps count as parallel; this also protects the division below.
    if (!Apart(m1, m2)) return 0;
    x = (b1 - b2) / (m2 - m1);
    y = m1 * x + b1;
  }
  cx = x;
  cy = y;
  return 1;
}

void Probe_Command(int key) {
  // Both keys start another procedure, so an armed multi-probe is dropped first, even if the
  // question that follows is declined.
  if ((key == 0 || key == 2) && gMainScr.multiProbeArmed == 1) LeaveMultiProbe();
  switch (key) {
    case 0:
      if (Ok(Popup_MessageBox(TEXT_PROBE_ASK, 1))) {
        SysVar_Set(kSysProbeKind, 0.0);
        if (Machine_IsReady()) {
          RunLog_RunAuxFile(kProbeMacro);
          Msg_Append(1, Lang_Text(TEXT_PROBE_STARTED));
        }
      }
      break;
    case 2:
      if (Machine_IsReady() && Param_Get(PARAM_TOOL_COUNT) != 0.0) {
        char tool[16];
        std::snprintf(tool, sizeof tool, "%d", Param_Int(PARAM_TOOL));
        Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_PROBE_TOOL_PROMPT, 0, tool, 3, &Probe_ToolNumberCb);
      }
      break;
    case 3:
      if (Param_Get(PARAM_TOOL_CHECK) == 0.0 || Param_Get(PARAM_TOOL_COUNT) == 0.0 || !Machine_IsReady()) break;
      // The first press only arms and updates the panel; the next one asks and starts the macro.
      // Declining leaves it armed.
      if (gMainScr.multiProbeArmed == 0) {
        gMainScr.multiProbeArmed = 1;
        MainScr_ToolPanel();
      } else if (Ok(Popup_MessageBox(TEXT_MULTI_PROBE_ASK, 1))) {
        RunLog_RunAuxFile(kMultiProbeMacro);
      }
      break;
    case 4:
      if (Ok(Popup_MessageBox(TEXT_PROBE_POSITION_XY, 1))) {
        SetEntry(kProbeX, Param_Get(PARAM_MACHINE_POS));
        SetEntry(kProbeX + 1, Param_Get(PARAM_MACHINE_POS + 1));
      }
      break;
    case 5:
      if (Ok(Popup_MessageBox(TEXT_PROBE_POSITION_Z, 1))) SetEntry(kProbeX + 2, Param_Get(PARAM_MACHINE_POS + 2));
      break;
    default: break;
  }
  Done();
}

// Continues key 2 of Probe_Command. Text that is no number reads as 0 and is rejected by the range
// test; with a tool count of 10, 1 to 30 pass.
void Probe_ToolNumberCb(int ok, const char* text, int) {
  if (ok != 0 && text != nullptr && text[0] != '\0') {
    const double v = std::strtod(text, nullptr);
    // Tools 1 .. n + 20; 0, negative and non-finite numbers name none.
    const bool valid = std::isfinite(v) && v >= 1.0 && v <= Param_Get(PARAM_TOOL_COUNT) + kExtraTools;
    // The current tool needs no confirmation, because the first match skips the question.
    if (valid && (Conv_TruncI64(v) == Conv_TruncI64(Param_Get(PARAM_TOOL)) ||
                  Ok(Popup_MessageBox(TEXT_PROBE_OTHER_TOOL, 1)))) {
      // The whole list is zeroed first so that no tool from an earlier list remains beside this
      // one.
      for (int i = 0; i < kToolListSize; ++i) SysVar_Set(kSysToolList + i, 0.0);
      SysVar_Set(kSysToolList, v);
      if (Machine_IsReady()) RunLog_RunAuxFile(kMultiProbeMacro);
    }
  }
  Io_SetEncoderCount(gMainScr.focus);
  Done();
}

void Probe_CentreFind(int key) {
  const int menu = Softkey_GetMenu();
  if (key == 5 && (menu == SOFTKEY_MENU_CENTRE2 || menu == SOFTKEY_MENU_CENTRE3)) {
    // This branch returns without Done, which would overwrite the centre-page state with idle.
    Softkey_SetMenu(menu == SOFTKEY_MENU_CENTRE2 ? SOFTKEY_MENU_CENTRE3 : SOFTKEY_MENU_CENTRE2, SOFTKEY_KEY_NONE);
    gMainScr.subState = MAIN_SUB_CENTRE_PAGE;
    MainScr_Refresh();
    return;
  }
  if (menu == SOFTKEY_MENU_CENTRE2) TwoPointKey(key);
  if (menu == SOFTKEY_MENU_CENTRE3) ThreePointKey(key);
  Done();
}

void MainScr_SetWorkZero(int key) {
  const int set = Param_Int(PARAM_WORK_SET);
  if (key == 0) {
    const int cell = gMainScr.focus - kFirstPageFocus;
    const int rows = MainScr_CoordRowCount();
    if (rows > 0 && cell >= 0) {
      // Cells run down each column. With 4 rows, focus 14 is cell 5, giving set 2. The local shift
      // column gives 7 and selects nothing.
      const int s = cell / rows + 1;
      if (s < kMachineCoords) MainScr_WorkSetChoiceCb(1, s);
    }
  } else if (key >= 1 && key <= 3) {
    const int a = key - 1;
    const int n = OffsetEntry(set, a);
    if (n >= 0) {
      Param_Set(n, Param_Get(PARAM_MACHINE_POS + a));
      // Rotary offsets restart from zero in memory; the file keeps them.
      for (int axis : {3, 4}) {
        if (Param_Int(PARAM_ROTARY + axis) != 1) continue;
        // Zeroes this axis in all eight sets, not just the active one. The entry n belongs to X, Y
        // or Z, so the loop cannot overwrite it.
        for (int k = 0; k < kSetCount; ++k) Param_Set(PARAM_WORK_SETS + 5 * k + axis, 0.0);
      }
      Param_SaveOne(n);
    }
  } else if (key == 4) {
    // Steps through indices 0 to 4, then back to 0.
    gMainScr.zFineStep = gMainScr.zFineStep >= static_cast<int>(ZFineSteps.size()) - 1 ? 0 : gMainScr.zFineStep + 1;
  } else if (key == 5 || key == 6) {
    const double step = static_cast<double>(ZFineSteps[static_cast<size_t>(gMainScr.zFineStep)]);
    // Moves the local shift whichever set is active; key 6 raises it, key 5 lowers it.
    SetEntry(kLocalShiftZ, Param_Get(kLocalShiftZ) + (key == 6 ? step : -step));
  } else if (key == 7 || key == 8) {
    // Keys 7 and 8 address axes 3 and 4, without the rotary reset above.
    const int a = key - 4;
    const int n = OffsetEntry(set, a);
    if (n >= 0) SetEntry(n, Param_Get(PARAM_MACHINE_POS + a));
  }
  Done();
}
