// Left or Enter on the production screen: acts on the focused element, an
// override edit, a choice list, a value input or the action of the page
// element. Operator actions that need an idle machine are refused silently
// while it is busy.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "platform/fmt.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WM.h"
#include "screens/management/file_ops.h"
#include "screens/production/homing.h"
#include "screens/production/main_pages.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/param_pages.h"
#include "screens/production/teach.h"
#include "ui/KeyCodes.h"
#include "ui/keypad.h"
#include "ui/kit_keys.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr const char* kExtButtonFile = "/mnt/nand1-1/ext_button.nc";
// Carries the button's code to the macro: 250..263 from key page 0 and 270..281 from key page 1,
// so one file can tell both pages apart.
constexpr int kExtButtonVar = 1996;
constexpr int kKey0ButtonCode = 250;
constexpr int kKey1ButtonCode = 270;
constexpr int kToolListVar = 1970;  // #1970..#1989: the tools of the multi-tool probe
constexpr int kToolListLen = 20;
constexpr int kValueInputTitle = 937;
constexpr int kValueInputLen = 11;
constexpr int kLineInputLen = 80;

bool Busy() { return Machine_IsBusy() != 0; }
// Busy: the key is refused, and the message line says why.
bool Refused() {
  if (!Busy()) return false;
  Alarm_RefuseBusy();
  return true;
}

// Called before an action, not after it: an action that needs a sub-state of its own sets it
// afterwards and would lose it to a later Done.
void Done() { gMainScr.subState = MAIN_SUB_IDLE; }

// The field number is stored first, so it is in place once the value entry is requested.
void RequestValue(int field) {
  MainScr_SetValueField(field);
  gMainScr.subState = MAIN_SUB_VALUE_ENTRY;
}

int OverrideOf(int field) {
  switch (field) {
    case 0: return gFeedOverride.load();
    case 1: return gSpindleOverride.load();
    default: return gRapidOverride.load();
  }
}

// Enter on an override starts its live edit from the current percentage; a
// second Enter ends it with the count back on the field.
void ToggleOverrideEdit(int field) {
  const WM_HWIN value = WM_GetDialogItem(gMainScr.window, MainScr_OverrideValueId(field));
  if (gMainScr.editing != 1) {
    gMainScr.editing = 1;
    TEXT_SetTextColor(value, GUI_BLUE);
    // The count takes over the present percentage, so turning continues from there. For field 1 at
    // 80 percent the first Enter sets the count to 80 and the second sets it back to 1.
    Io_SetEncoderCount(OverrideOf(field));
    gMainScr.subState = MAIN_SUB_LIVE_EDIT;
  } else {
    gMainScr.editing = 0;
    TEXT_SetTextColor(value, GUI_WHITE);
    Io_SetEncoderCount(field);
    Done();
  }
}

void ActivateField(int f) {
  // In step mode this field offers choice list 7 in place of the rapid override, so the test has
  // to come before the override branch.
  if (f == 2 && gMachineModeAfterRun.load() == MODE_STEP) {
    MainScr_OpenChoice(7);
    return;
  }
  // Handled ahead of the busy check, so overrides can be changed while the machine runs.
  if (f < MAIN_OVERRIDE_FIELDS) {
    ToggleOverrideEdit(f);
    return;
  }
  // Idle is set before the refusal test, so a refused key leaves no old request behind, and before
  // the switch, where RequestValue sets a new one.
  Done();
  if (Refused()) return;
  switch (f) {
    case 3: MainScr_OpenChoice(0); break;
    case 4: MainScr_OpenChoice(Param_Int(PARAM_SPINDLE_MODE) == 1 ? 2 : 1); break;
    // Value field numbers do not follow the focus numbers: focus 5 asks for field 8, while 6, 7
    // and 8 ask for 5, 6 and 7.
    case 5: RequestValue(8); break;
    case 6: RequestValue(5); break;
    case 7: RequestValue(6); break;
    case 8: RequestValue(7); break;
    default: break;
  }
}

// The numbers of the selected tool buttons, ascending, into #1970.., the
// rest of the list 0.
void WriteToolList() {
  // With tools 2 and 5 selected, #1970 becomes 2, #1971 becomes 5 and #1972..#1989 become 0.
  // MAIN_TOOL_BUTTONS must not exceed kToolListLen, or the first loop could write beyond the list.
  int at = 0;
  for (int k = 0; k < MAIN_TOOL_BUTTONS; ++k) {
    if (gMainScr.toolSelected[static_cast<size_t>(k)] != 0) SysVar_Set(kToolListVar + at++, k + 1);
  }
  // Clears what a longer earlier selection left behind.
  for (; at < kToolListLen; ++at) SysVar_Set(kToolListVar + at, 0.0);
}

void ActivateProbePage(int f) {
  if (f < MAIN_PROBE_FIRST_TOOL) {
    RequestValue(51);
    return;
  }
  const int k = f - MAIN_PROBE_FIRST_TOOL;
  // Focus positions beyond the tools in use have no button to toggle.
  if (k >= MainScr_ProbeToolCount()) return;
  int& selected = gMainScr.toolSelected[static_cast<size_t>(k)];
  selected = selected != 0 ? 0 : 1;
  // The list is rewritten on each toggle, so the variables match the buttons without a separate
  // confirm step.
  WriteToolList();
  MainScr_Refresh();
}

void RunExtButton(int code) {
  // The code must be in its variable before the macro is run, since the file name is the same for
  // all buttons.
  SysVar_Set(kExtButtonVar, code);
  RunLog_RunAuxFile(kExtButtonFile);
}

void ActivateKeyPage0(int f) {
  if (f >= MAIN_GRID_FIRST && f < MAIN_GRID_FIRST + MAIN_GRID_CELLS) {
    const int row = (f - MAIN_GRID_FIRST) / MAIN_GRID_COLUMNS;
    const int col = (f - MAIN_GRID_FIRST) % MAIN_GRID_COLUMNS;
    // Column 0 stands for all axes, which the Homing functions expect as gAxisCount; column c
    // stands for axis c - 1. Row 1, column 2 therefore sets the work zero of axis 1, the Y axis.
    const int arg = col == 0 ? gAxisCount.load() : col - 1;
    if (row == 0) {
      Homing_RunAxis(arg);
    } else if (row == 1) {
      // Setting the zero of all axes subtracts the tool offset from the machine position, so a
      // tool has to be chosen first.
      if (Param_Int(PARAM_TOOL) < 1) {
        Popup_MessageBox(TEXT_NO_TOOL, 0);
      } else {
        Homing_SetWorkZeroAll(arg);
      }
    } else {
      Homing_GoToZero(arg);
    }
  } else if (f >= MAIN_KEY0_FIRST_BUTTON && f < MAIN_KEY0_FIRST_BUTTON + 14) {
    // The third button, for example, sends 252.
    RunExtButton(kKey0ButtonCode + f - MAIN_KEY0_FIRST_BUTTON);
  }
}

void ActivateSlotPage(int f) {
  const int k = f - MAIN_PAGE_FIRST;
  if (k >= 0 && k < QUICK_SLOT_COUNT) {
    // The input opens at its slot's place, 50 pixels further down per slot: slot 2 at y 345. The
    // slot number k goes along with the callback.
    Popup_OpenText(32, "", kLineInputLen, 100, 245 + 50 * k, 630, 55, MainScr_QuickSlotCb, k);
    GUI_StoreKeyMsg(KEY_CODE_READER, 1);  // a code read now fills the input
  } else if (k == QUICK_SLOT_COUNT) {
    FileMgr_ClearLocal();
  } else if (k == QUICK_SLOT_COUNT + 1) {
    FileMgr_ImportUsbNc();
  }
}

// The value input of the selected editable parameter row.
void ActivateParamRow() {
  // The list's selected row decides which parameter is edited, not the focus number. Rows without
  // a parameter and rows that are not editable are passed over without a message.
  const int row = LISTVIEW_GetSel(WM_GetDialogItem(gMainScr.window, MAIN_ID_SETTING_LIST));
  const ParamPageRow* shown = MainScr_ParamRow(row);
  if (shown == nullptr) return;
  const ParamPageRow& r = *shown;
  if (r.editable == 0) return;
  char name[sizeof r.name];
  // strnlen stops at the field's end, because a name that fills the field may have no terminator.
  Fmt_CopyTo(name, sizeof name, std::string_view(r.name, strnlen(r.name, sizeof r.name)));
  Popup_OpenTitledTextPrompt(kValueInputTitle, Fmt_Checked("%s:", name).c_str(), 0, "", kValueInputLen,
                             MainScr_ParamValueCb);
}

void ActivateIoPage(int f) {
  if (Refused()) return;
  // The selected softkey cell tells which page is shown; cell 2 has two pages, told apart by
  // pageKind.
  switch (Softkey_GetSelected()) {
    case 0: ActivateKeyPage0(f); break;
    case 1:
      if (f >= MAIN_PAGE_FIRST && f < MAIN_PAGE_FIRST + 12) RunExtButton(kKey1ButtonCode + f - MAIN_PAGE_FIRST);
      break;
    case 2:
      if (gMainScr.pageKind == 1) {
        ActivateParamRow();
      } else {
        ActivateSlotPage(f);
      }
      break;
    default: break;
  }
}

void ActivateMdiLine(int f) {
  const int k = f - MAIN_PAGE_FIRST;
  if (k < 0 || k >= MDI_LINE_COUNT) return;
  char line[MDI_LINE_SIZE];
  // The input starts with the line's present text, so the operator edits the block instead of
  // typing it anew.
  Fmt_CopyTo(line, sizeof line, std::string_view(gMainScr.mdiBlocks[k], strnlen(gMainScr.mdiBlocks[k], MDI_LINE_SIZE)));
  Keypad_Show();
  Popup_OpenText(0, line, kLineInputLen, 50, 307 + 28 * k, 690, 29, MainScr_MdiLineCb, k);
}

// The busy check is made per menu: history and the two teach menus for files and steps work during
// a run, while the pages that change values or start a macro refuse it.
void ActivatePage(int f) {
  const int menu = Softkey_GetMenu();
  switch (menu) {
    case SOFTKEY_MENU_PROBE:
      if (!Refused()) ActivateProbePage(f);
      break;
    case SOFTKEY_MENU_IO: ActivateIoPage(f); break;
    case SOFTKEY_MENU_WCS:
      if (!Refused()) RequestValue(50);
      break;
    case SOFTKEY_MENU_MDI:
      if (!Refused()) ActivateMdiLine(f);
      break;
    case SOFTKEY_MENU_HISTORY: gMainScr.subState = MAIN_SUB_LIVE_EDIT; break;
    case SOFTKEY_MENU_TEACH_FILES:
      Softkey_SetMenu(SOFTKEY_MENU_TEACH_STEPS, -1);
      gMainScr.subState = MAIN_SUB_TEACH_STEPS;
      break;
    case SOFTKEY_MENU_TEACH_STEPS:
      // The parameter page opens only when loading returns 0; otherwise the menu stays and the
      // sub-state remains idle.
      if (Teach_LoadInstrParams() == 0) {
        Softkey_SetMenu(SOFTKEY_MENU_TEACH_PARAMS, -1);
        gMainScr.teachEditMode = 2;
        gMainScr.subState = MAIN_SUB_TEACH_PARAMS;
      }
      break;
    case SOFTKEY_MENU_TEACH_PARAMS:
    case SOFTKEY_MENU_TEACH_PARAMS2:
      if (!Refused()) ActivateParamRow();
      break;
    default: break;
  }
}

}  // namespace

// Focus numbers below MAIN_FIELD_COUNT are the fixed fields, those from MAIN_PAGE_FIRST belong to
// the page of the current menu. A focus in neither range just sets the screen idle.
void MainScr_Activate() {
  const int f = gMainScr.focus;
  if (f >= 0 && f < MAIN_FIELD_COUNT) {
    ActivateField(f);
    return;
  }
  // Not done for the fixed fields, because ToggleOverrideEdit manages the sub-state itself. Here
  // it comes first, so that ActivatePage can replace idle with the page's own request.
  Done();
  if (f >= MAIN_PAGE_FIRST) ActivatePage(f);
}
