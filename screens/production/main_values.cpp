// Value entry of the production screen: the number input each value field
// opens (at the message bar or in place over the value it changes), its
// prompt, and what OK changes: parameters, counters, the jog step, tool
// changes, axis moves, work zeros and work-coordinate cells.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/control/jog_moves.h"
#include "core/control/manual_move.h"
#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/TEXT.h"
#include "screens/production/main_pages.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/param_pages.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr const char kAxisLetters[] = "XYZABC";
constexpr const char* kToolChangeFile = "/mnt/nand1-1/T.nc";
constexpr int kToolChangeVar = 1504;
constexpr double kAxisLimit = 9999.999;
constexpr int kBarWidth = 1024;
constexpr int kBarBesideInput = 789;
constexpr int kBarHeight = 44;

// Full layout: rows from y 99, pitch by axis count; compact (menu 16): 85.
constexpr int kFullTop = 99;
constexpr int kCompactTop = 85;
constexpr int kFullPitch[3] = {39, 49, 65};
constexpr int kCompactPitch[3] = {29, 36, 48};

struct NumberInput {
  int font = 0;
  int isFloat = 1;
  double value = 0, min = 0, max = 0;
  int cursor = 4, maxLen = 11;
  int x = 791, y = 509, w = 232, h = 44;  // at the bar unless placed
  int prompt = -1;                        // language text; -1: " "
  bool inPlace = false;
  int cellParam = -1;  // field 50: the cell's parameter, handed back to the callback
};

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

NumberInput AtBar(int isFloat, double value, double min, double max, int cursor, int prompt) {
  NumberInput in;
  in.isFloat = isFloat;
  in.value = value;
  in.min = min;
  in.max = max;
  in.cursor = cursor;
  in.prompt = prompt;
  return in;
}

NumberInput ParamAtBar(int n, int prompt) {
  const ParamRecord& p = gParamTable[static_cast<size_t>(n)];
  return AtBar(1, Param_Get(n), p.min, p.max, 4, prompt);
}

NumberInput Placed(int isFloat, double value, double min, double max, int cursor, int maxLen, int x, int y, int w,
                   int h) {
  NumberInput in;
  in.isFloat = isFloat;
  in.value = value;
  in.min = min;
  in.max = max;
  in.cursor = cursor;
  in.maxLen = maxLen;
  in.x = x;
  in.y = y;
  in.w = w;
  in.h = h;
  in.inPlace = true;
  return in;
}

// Over the position row of axis a: full layout, or compact on menu 16.
NumberInput OverAxisRow(int a) {
  const int axes = gAxisCount.load();
  const size_t pitchIndex = static_cast<size_t>(axes <= 3 ? 2 : axes == 4 ? 1 : 0);
  const bool compact = Softkey_GetMenu() == SOFTKEY_MENU_IO;
  const int top = compact ? kCompactTop : kFullTop;
  const int pitch = compact ? kCompactPitch[pitchIndex] : kFullPitch[pitchIndex];
  NumberInput in = Placed(1, 0.0, -kAxisLimit, kAxisLimit, 4, 9, compact ? 225 : 470, top + pitch * a,
                          compact ? 143 : 210, pitch);
  in.font = compact ? 0 : 42;
  return in;
}

std::optional<NumberInput> CoordCellInput() {
  const int rows = MainScr_CoordRowCount();
  if (rows <= 0) return std::nullopt;
  const int cell = gMainScr.focus - MAIN_PAGE_FIRST;
  const int col = cell / rows + 1;
  const int row = cell % rows;
  if (cell < 0 || col > COORD_TABLE_COLUMNS) return std::nullopt;
  const int param = MainScr_CoordRow(row)->params[col - 1];
  NumberInput in =
      Placed(1, Param_Get(param), -kAxisLimit, kAxisLimit, 4, 9, 22 + 101 * (col - 1), 334 + 24 * row, 115, 29);
  in.cellParam = param;
  return in;
}

std::optional<NumberInput> ProbeValueInput() {
  const int e = gMainScr.focus - MAIN_PAGE_FIRST;
  const int toolMax = Param_Int(PARAM_TOOL_COUNT) + 20;
  switch (e) {
    case 0: {
      const int set = Param_Int(PARAM_WORK_SET);
      if (set == 0 || set == 7) return std::nullopt;  // G92 and machine coordinates are not chosen here
      return Placed(0, set + 53, 54, 59, 1, 2, 160, 309, 120, 29);
    }
    case 1: return Placed(0, Param_Get(PARAM_TOOL), 0, toolMax, 0, 3, 160, 338, 120, 29);
    case 2: {
      const ParamRecord& p = gParamTable[PARAM_PROBE_SETTING];
      return Placed(1, Param_Get(PARAM_PROBE_SETTING), p.min, p.max, 4, 9, 160, 367, 120, 29);
    }
    case 3:
    case 4:
    case 5: {
      const int n = 132 + e;
      const ParamRecord& p = gParamTable[static_cast<size_t>(n)];
      return Placed(1, Param_Get(n), p.min, p.max, 4, 9, 530, 222 + 29 * e, 120, 29);
    }
    default: return std::nullopt;
  }
}

std::optional<NumberInput> InputOf(int field) {
  switch (field) {
    case 1: return ParamAtBar(PARAM_FIXED_FEED, 201);
    case 3: return ParamAtBar(PARAM_SPINDLE_FIXED_SPEED, 222);
    case 4: return AtBar(1, 0.0, 0.0, 1000000.0, 6, 244);
    case 5: return AtBar(0, 0.0, 0.0, 9999999.0, 6, 887);
    case 6: return AtBar(0, 0.0, 0.0, 9999999.0, 6, 886);
    case 7: return AtBar(0, 0.0, 0.0, 9999999.0, 6, 885);
    case 8: return AtBar(0, Param_Get(PARAM_TOOL), 0.0, Param_Int(PARAM_TOOL_COUNT) + 20.0, 9, 883);
    case 50: return CoordCellInput();
    case 51: return ProbeValueInput();
    default: break;
  }
  if (field >= 20 && field < 20 + AXIS_MAX) return OverAxisRow(field - 20);
  if (field >= 40 && field < 40 + AXIS_MAX) return OverAxisRow(field - 40);
  return std::nullopt;
}

// Parameters 201 and 202 live in the EEPROM image, the others in their file.
void SaveParam(int n) {
  if (n == PARAM_COUNTER_201 || n == PARAM_PIECES) {
    const int32_t v = Param_Int(n);
    Eeprom_Write(&v, n == PARAM_PIECES ? EEPROM_PARAM_202_OFFSET : EEPROM_PARAM_201_OFFSET, sizeof v);
    return;
  }
  Param_SaveOne(n);
}

void SetAndSave(int n, double v) {
  Param_Set(n, v);
  SaveParam(n);
}

void ToolChangeRun(double tool) {
  if (Popup_MessageBox(TEXT_TOOL_CHANGE_ASK, 1) != 0) return;
  SysVar_Set(kToolChangeVar, tool);
  RunLog_RunAuxFile(kToolChangeFile);
}

// Without the tool check the number the operator enters is the tool now in
// the spindle, taken as entered: tool 1 in its place would make a later T1
// change look done while another tool is in.
void TakeEnteredTool(double tool) { Param_Set(PARAM_TOOL, std::trunc(tool)); }

// From the tool field: the same tool changes nothing.
void ToolChangeA(double tool) {
  if (Conv_TruncI32(tool) == Param_Int(PARAM_TOOL)) return;
  if (Param_Int(PARAM_TOOL_CHECK) == 0) {
    TakeEnteredTool(tool);
  } else {
    ToolChangeRun(tool);
  }
}

// From the probe page's tool value.
void ToolChangeB(double tool) {
  if (Param_Int(PARAM_TOOL_CHECK) == 0) {
    TakeEnteredTool(tool);
  } else if (tool != Param_Get(PARAM_TOOL)) {
    ToolChangeRun(tool);
  }
}

void LogAxis(int a, int text) {
  const std::string line = Fmt_Checked("%c%s", kAxisLetters[a], Lang_Text(text));
  Msg_Append(1, line.c_str());
}

// The cell's parameter, the rotary axes' entries zeroed in memory, then the
// cell alone written to the coordinate file (its value now, 0 when the cell
// itself is a rotary entry).
void SetCoordCell(int n, double v) {
  if (n < PARAM_COORD_FIRST || n >= PARAM_COORD_FIRST + PARAM_COORD_COUNT) return;
  Param_Set(n, v);
  for (int axis = 3; axis < AXIS_MAX; ++axis) {
    if (Param_Int(PARAM_ROTARY + axis) != 1) continue;
    for (int k = 0; k < 8; ++k) Param_Set(PARAM_WORK_SETS + 5 * k + axis, 0.0);
  }
  Param_SaveOne(n);  // a missing file leaves the value in memory, silently
}

void ApplyProbeValue(double v) {
  const int e = gMainScr.focus - MAIN_PAGE_FIRST;
  switch (e) {
    case 0: SetAndSave(PARAM_WORK_SET, v - 53); break;
    case 1: ToolChangeB(v); break;
    case 2: SetAndSave(PARAM_PROBE_SETTING, v); break;
    case 3:
    case 4:
    case 5: SetAndSave(132 + e, v); break;
    default: break;
  }
}

void SetJogCustomStep(double v) {
  float step = static_cast<float>(v);
  if (!(step >= 0.001f)) step = 0.001f;
  gJogCustomStep = step;
  if (gJogStepIndex.load() == 4) {
    TEXT_SetText(Item(MAIN_ID_JOG_VALUE), Fmt_Checked("%.3f", static_cast<double>(step)).c_str());
  }
}

void Apply(int field, double v, int cellParam) {
  switch (field) {
    case 1: SetAndSave(PARAM_FIXED_FEED, v); return;
    case 3: SetAndSave(PARAM_SPINDLE_FIXED_SPEED, v); return;
    case 4: SetJogCustomStep(v); return;
    case 5: SetAndSave(PARAM_COUNTER_201, v); return;
    case 6: SetAndSave(PARAM_PIECES, v); return;
    case 7:
      Param_Set(PARAM_PIECE_TARGET, v);
      if (Conv_TruncI32(v) < Param_Int(PARAM_PIECES)) SetAndSave(PARAM_PIECES, 0.0);
      SaveParam(PARAM_PIECE_TARGET);
      return;
    case 8: ToolChangeA(v); return;
    case 50: SetCoordCell(cellParam, v); return;
    case 51: ApplyProbeValue(v); return;
    default: break;
  }
  if (field >= 20 && field < 20 + AXIS_MAX) {
    Jog_RequestAxisMove(field - 20, v, 1);
    LogAxis(field - 20, 117);
  } else if (field >= 40 && field < 40 + AXIS_MAX) {
    Jog_SetAxisWorkZero(field - 40, v, 1);
    LogAxis(field - 40, 118);
    MachineState_Request(ModeRequest::WorkZeroSet);
  }
}

void SetBar(int align, int width, const char* text) {
  const WM_HWIN bar = Item(MAIN_ID_MESSAGE_BAR);
  TEXT_SetTextAlign(bar, align | GUI_TA_VCENTER);
  WM_SetSize(bar, width, kBarHeight);
  TEXT_SetText(bar, text);
}

}  // namespace

void MainScr_ValueEntry() {
  gMainScr.subState = MAIN_SUB_IDLE;
  const std::optional<NumberInput> in = InputOf(gMainScr.valueField);
  if (!in) return;
  if (gMainScr.editing == 1 && gMainScr.focus >= 0 && gMainScr.focus < MAIN_OVERRIDE_FIELDS) {
    TEXT_SetTextColor(Item(MainScr_OverrideValueId(gMainScr.focus)), GUI_WHITE);
  }
  MainScr_DrawUnfocused();
  Popup_OpenNumber(in->font, in->isFloat, in->value, in->min, in->max, in->cursor, in->maxLen, in->x, in->y, in->w,
                   in->h, MainScr_ValueEntryCb, in->cellParam);
  SetBar(GUI_TA_RIGHT, in->inPlace ? kBarWidth : kBarBesideInput, in->prompt < 0 ? " " : Lang_Text(in->prompt));
}

void MainScr_ValueEntryCb(int ok, double value, int cellParam) {
  if (ok != 0) Apply(gMainScr.valueField, value, cellParam);
  SetBar(GUI_TA_LEFT, kBarWidth, "");
  Io_SetEncoderCount(gMainScr.focus);
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}
