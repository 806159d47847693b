// Start-line, parameter and work-coordinate pages of the production screen:
// the rows the pages list, which the focus marking and the value inputs read.
#pragma once

// One listed parameter of a parameter page.
struct ParamPageRow {
  char number[10];
  char name[80];
  char value[20];
  char unit[20];
  int editable;
  int param;
};
extern ParamPageRow* gParamPageRows;
extern int gParamPageCount;

// One row (axis) of the work-coordinate table: its letter, the seven value
// texts (G54..G59 and the local shift) and their parameter numbers.
inline constexpr int COORD_TABLE_COLUMNS = 7;
struct CoordTableRow {
  char letter[10];
  char values[COORD_TABLE_COLUMNS][20];
  int params[COORD_TABLE_COLUMNS];
};
extern CoordTableRow* gCoordRows;
extern int gCoordRowCount;

// Rewrites letters, values and parameter numbers of every table row.
void MainScr_CoordTableFill();

// Text-input callbacks of the start line and of a parameter row's value.
void MainScr_StartLineCb(int ok, const char* text);
void MainScr_ParamValueCb(int ok, const char* text);
