// Start-line, parameter and work-coordinate pages of the production screen:
// the start-line input, the parameter page of one parameter group (with the
// picture of a teach instruction) and the work-coordinate table, whose rows
// the focus marking and the value inputs read.
#pragma once

#include <array>
#include <cstdint>

#include "platform/kit/GUI.h"

// ---- Start line.
// Text input callback of the start-line input: runs the current program
// from the typed line. Empty (or cancelled) starts nothing. GUI thread.
void MainScr_StartLineCb(int ok, const char* text, int = 0);

// ---- Parameter page (list view MAIN_ID_SETTING_LIST).
inline constexpr int PAGE_GROUP_STATION = 18;
inline constexpr int PAGE_GROUP_TEACH = 19;
inline constexpr int PAGE_GROUP_TEACH_TYPE = 20;  // + teach instruction type
inline constexpr int PARAM_PAGE_VALUE_SIZE = 20;

// One listed parameter of a parameter page.
struct ParamPageRow {
  char number[10];
  char name[80];
  char value[PARAM_PAGE_VALUE_SIZE];
  char unit[20];
  int editable;
  int param;
};
// Rows of the page shown, rebuilt by every MainScr_ParamPage: how many, and
// row `row` (null outside). GUI thread.
int MainScr_ParamRowsShown();
const ParamPageRow* MainScr_ParamRow(int row);

// Number of parameters of a group (0..999 searched for groups below 20,
// 1000..1499 from 20 up). Parameters of an axis above gAxisCount leave
// every group for the rest of the process (their group becomes 0).
int MainScr_ParamPageCount(int group);
// Fills the rows shown with the group's parameters in ascending
// order.
void MainScr_ParamPageFill(int group);
// Text input callback of a parameter row's value: a value inside the
// parameter's limits is stored, shown and saved. GUI thread.
void MainScr_ParamValueCb(int ok, const char* text, int = 0);
// The value text of parameter n by its kind (integer, option label or the
// number when no label belongs to it, "%.3f").
void MainScr_ParamValueText(int n, char (&out)[PARAM_PAGE_VALUE_SIZE]);

// ---- Picture of a teach instruction (button MAIN_ID_SETTING_PICTURE).
inline constexpr int PICTURE_WIDTH = 360;
inline constexpr int PICTURE_HEIGHT = 180;
inline constexpr int PICTURE_PIXELS = PICTURE_WIDTH * PICTURE_HEIGHT;
inline constexpr int PICTURE_DATA_OFFSET = 54;
inline constexpr int PICTURE_DATA_BYTES = PICTURE_PIXELS * 3;
// The picture shown last (RGB 565). GUI thread.
const std::array<uint16_t, PICTURE_PIXELS>& MainScr_Picture();

uint16_t Color_ToRgb565(int r, int g, int b);
// True when a BMP header (its first 54 bytes) describes a picture this page
// can show: 24 bits per pixel, at least 360 x 180, and a file of fileSize
// bytes holds every pixel the header claims.
bool Picture_HeaderOk(const uint8_t (&header)[PICTURE_DATA_OFFSET], int64_t fileSize);
// Converts 360 x 180 blue-green-red pixels, in file order, into out.
void Picture_Convert(const uint8_t* bgr, std::array<uint16_t, PICTURE_PIXELS>& out);
// Shows a picture file in the picture button at screen (x, y); a file that
// cannot be read or shown leaves the previous picture (debug line on
// standard output). GUI thread.
void MainScr_LoadPicture(const char* path, int x, int y);

// ---- Work-coordinate table (list view MAIN_ID_COORD_LIST).
// One row (axis) of the table: its letter, the seven value texts (G54..G59
// and the local shift) and their parameter numbers.
inline constexpr int COORD_TABLE_COLUMNS = 7;
struct CoordTableRow {
  char letter[10];
  char values[COORD_TABLE_COLUMNS][20];
  int params[COORD_TABLE_COLUMNS];
};
// Built once, the first time the table is shown, one row per axis then (0
// rows before): how many, and row `row` (null outside). GUI thread.
int MainScr_CoordRowCount();
const CoordTableRow* MainScr_CoordRow(int row);
// Forgets the rows, the coordinate table and the picture (as at start-up).
void ParamPages_ResetState();

void MainScr_CoordTableBuild();
// Rewrites letters, values and parameter numbers of every table row.
void MainScr_CoordTableFill();
