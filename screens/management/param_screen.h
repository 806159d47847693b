// The parameter screen (screen 2): its list rows, which the parameter commit
// and import read and write, and the list refresh they call.
#pragma once

#include <cstdint>

inline constexpr int PARAM_ROW_VALUE_SIZE = 20;

struct ParamListRow {
  char number[10];  // "%04d" of the parameter; "---" on a group header
  char name[80];
  char value[PARAM_ROW_VALUE_SIZE];  // the value text shown in column 2
  char unit[20];
  int32_t isParam;       // 1 parameter row, 0 group header
  int32_t prevGroupRow;  // row selected by Left
  int32_t nextGroupRow;  // row selected by Right
  int32_t param;         // parameter number (parameter rows)
  double edit;           // the value the commit takes into the table
};

// Built once, the first time the screen is entered; null/0 before that.
// GUI thread only.
extern ParamListRow* gParamRows;
extern int gParamRowCount;

// Shows text in the value column (column 2) of list line `row`. GUI thread.
void ParamScr_SetValueText(int row, const char* text);

// Requests of the parameter screen, acted on in its next update.
inline constexpr int PARAMS_SUB_ENTER = 5;
inline constexpr int PARAMS_SUB_EDIT = 6;
inline constexpr int PARAMS_SUB_GROUP_LIST = 7;
inline constexpr int PARAMS_SUB_IMPORT_MENU = 8;
void ParamScr_SetSubState(int s);
void ParamScr_Update();
// Asks for a parameter number and shows its row. GUI thread.
void ParamScr_AskGotoNumber();
