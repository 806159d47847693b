// The parameter screen (screen 2): the stored parameters as one list grouped
// under header rows, a detail panel and group buttons; moving by handwheel,
// arrows, group list and go-to prompt; changing a value under its access
// level and importing setting files: its changed rows go to the parameter
// exchange's commit, and its rows show the table again after an import.
// GUI thread only.
#pragma once

#include <cstdint>

#include "core/machine/param_exchange.h"
#include "platform/kit/WM.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

// One row of the list.
inline constexpr int PARAM_ROW_VALUE_SIZE = PARAM_VALUE_TEXT_SIZE;
struct ParamListRow {
  char number[10];  // "%04d" of the parameter; "---" on a group header
  char name[80];
  char value[PARAM_ROW_VALUE_SIZE];  // the value text shown in column 2
  char unit[20];
  int32_t isParam;       // 1 parameter row, 0 group header
  int32_t prevGroupRow;  // row selected by Left
  int32_t nextGroupRow;  // row selected by Right
  int32_t param;         // parameter number (parameter rows)
  int32_t changed;       // 1 once the operator set edit; the commit takes and clears it
  double edit;           // the value the commit takes into the table
};

// The rows, built once, the first time the screen is entered (0 and null
// before that).
int ParamScr_RowCount();
const ParamListRow* ParamScr_Row(int row);  // null outside the rows
// The row the cursor is on (kept across visits).
int ParamScr_CursorRow();
// Screen 2 as at start-up: no rows (freed), no groups, cursor on row 0, no
// detail shown, no request. The window stays (ParamScr_Create makes it).
void ParamScr_ResetState();

// Shows text in the value column (column 2) of list line `row`.
void ParamScr_SetValueText(int row, const char* text);

// ---- requests (acted on by the next ParamScr_Update) ----------------------------------------
enum ParamsSubState : int {
  PARAMS_SUB_IDLE = 0,
  PARAMS_SUB_PREV_GROUP = 1,
  PARAMS_SUB_NEXT_GROUP = 2,
  PARAMS_SUB_UP = 3,
  PARAMS_SUB_DOWN = 4,
  PARAMS_SUB_ENTER = 5,
  PARAMS_SUB_EDIT = 6,
  PARAMS_SUB_GROUP_LIST = 7,
  PARAMS_SUB_IMPORT_MENU = 8,
};
int ParamScr_SubState();
void ParamScr_SetSubState(int s);
void ParamScr_Update();

// ---- window ------------------------------------------------------------------------------
inline constexpr int PARAMSCR_GROUPS = 15;        // listed groups 1..15
inline constexpr int PARAMSCR_GROUP_BUTTONS = 13;
inline constexpr int PARAMSCR_GROUP_NAME_SIZE = 30;
inline constexpr int PARAMSCR_ID_LIST = 2049;
inline constexpr int PARAMSCR_ID_RANGE = 2069;
inline constexpr int PARAMSCR_ID_EFFECT = 2071;
inline constexpr int PARAMSCR_ID_LEVEL = 2097;
inline constexpr int PARAMSCR_ID_DESC_0 = 2073;   // three lines
inline constexpr int PARAMSCR_ID_BUTTON_0 = 2076;  // 13 group buttons
inline constexpr int PARAMSCR_DIALOG_ROWS = 28;
WM_HWIN ParamScr_Window();
// Builds screen 2, hidden (start-up).
WM_HWIN ParamScr_Create();
void ParamScr_DialogProc(WM_MESSAGE* msg);
WM_HWIN ParamScr_List();

// ---- rows and groups ---------------------------------------------------------------------
// Listed parameters plus one header per non-empty group; a parameter of an
// axis beyond gAxisCount first loses its group for good.
int ParamScr_CountRows();
void ParamScr_BuildRows(ParamListRow* rows);
void ParamScr_BuildList();

// ---- movement and detail -----------------------------------------------------------------
void ParamScr_Enter();
void ParamScr_ShowDetail();
void ParamScr_TrackSelection();
void ParamScr_RowUp();
void ParamScr_RowDown();
void ParamScr_PrevGroup();
void ParamScr_NextGroup();
// which: -1 the group list, -2 the import menu, else a row's option list.
inline constexpr int PARAMSCR_CHOICE_GROUPS = -1;
inline constexpr int PARAMSCR_CHOICE_IMPORT = -2;
void ParamScr_OpenChoice(int which, int y);
void ParamScr_GroupCb(int ok, int item, int = 0);
// Asks for a parameter number and shows its row (softkey 1 of menu 7).
void ParamScr_AskGotoNumber();
void ParamScr_GotoNumberCb(int ok, const char* text, int = 0);

// ---- changes and import (param_edit.cpp) -------------------------------------------------
void ParamScr_Edit();
// Option list of a row's option parameter, below or above its line at y.
void ParamScr_OpenEditChoice(int row, int y);
// Sub-state PARAMS_SUB_IMPORT_MENU: factory copy or USB disk.
void ParamScr_OpenImportMenu();
void ParamScr_ChoiceCb(int ok, int item, int = 0);
void ParamScr_ValueCb(int ok, const char* text, int = 0);
void ParamScr_PasswordCb(int ok, const char* text, int = 0);
void ParamScr_ImportCb(int ok, int item, int = 0);
// The rows the operator changed into the table (every row's mark cleared),
// which the parameter exchange saves and derives from.
void ParamScr_CommitEdits();
// The next-screen key leaves the screen: its edits committed and the
// parameters pushed to the card.
void ParamScr_Leave();
// Every parameter row edits and shows its parameter's value in the table
// again, unmarked (after an import).
void ParamScr_ShowTableValues();
// The screen y of list row r (for placing a pop-up beside it).
int ParamScr_RowY(int row);
// Texts read as a parameter value: the whole text a finite decimal number.
bool ParamScr_ReadNumber(const char* text, double& v);

// Its place among the screens: its own menu on every switch, the message
// screen next (its edits committed on the way), and its second softkey
// accepts an open message box as Enter does; chosen only while idle, also by
// its panel key.
inline constexpr ScreenPlace PARAMS_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_PARAMS,
    .choiceKey = 2,
    .nextScreen = SCREEN_MESSAGES,
    .boxAcceptKey = KEY_SOFT2,
    .idleOnly = true,
    .screenKey = KEY_SCREEN_PARAMS,
};
