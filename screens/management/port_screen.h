// The I/O port screen (screen 3): one list row per port function (a triple
// of parameters: port, enable, polarity), a cell cursor over the three
// settings, and lamps of the general inputs, the handwheel selector and the
// general outputs. GUI thread only.
#pragma once

#include <vector>

#include "platform/kit/WM.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

struct PortRow {
  char kindGlyph[10];  // 0xD1BD input function, 0xC5B6 output function
  char name[80];
  char enableGlyph[10];  // 0xB0A1 enabled, 0xB0A2 not
  char portText[10];
  char polarityGlyph[10];
  int param;     // k: port in k, enable in k+1, polarity in k+2
  int isInput;   // 1 group 16, 0 group 17
  int enabled;
  int polarity;
  int port;  // inputs from 1 (0 none), outputs from 0
};

enum PortsSubState : int {
  PORTS_SUB_IDLE = 0,
  PORTS_SUB_LEFT = 1,
  PORTS_SUB_RIGHT = 2,
  PORTS_SUB_UP = 3,
  PORTS_SUB_DOWN = 4,
  PORTS_SUB_ENTER = 5,
  PORTS_SUB_ACTION = 6,
  PORTS_SUB_FORCE_ON = 8,
  PORTS_SUB_FORCE_OFF = 9,
  PORTS_SUB_TOGGLE_POLARITY = 10,
};
// Request s of the screen, acted on in its next update (the arrows
// request 1..4).
void PortScr_SetSubState(int s);
// Per pass while shown and no pop-up is open; requests from
// PORTS_SUB_ACTION on wait while the machine is busy.
void PortScr_Update();
// The lamps and counters, every main-loop pass while the screen is shown.
void PortScr_PollLamps();

inline constexpr int PORT_ID_LIST = 2049;
inline constexpr int PORT_CELLS = 3;  // enable, port, polarity (list columns 2..4)
inline constexpr int PORT_CHOICE_MAX = 30;

// Screen 3 as before its rows were built: no rows, cursor on the first
// cell, nothing selected, no request. The window and its lamps stay
// (PortScr_Create makes them anew).
void PortScr_ResetState();
// What the screen holds, for its callers and tests.
int PortScr_SubState();
int PortScr_RowCount();
const PortRow* PortScr_Row(int row);  // null outside the rows
int PortScr_Cursor();                  // row x 3 + cell
int PortScr_SelectedRow();             // -1 none; from the row count on an output lamp
int PortScr_SelectionRange();          // rows and output lamps
WM_HWIN PortScr_Window();
const std::vector<WM_HWIN>& PortScr_InputLamps();
const std::vector<WM_HWIN>& PortScr_AuxLamps();  // the handwheel selector
const std::vector<WM_HWIN>& PortScr_OutputLamps();
WM_HWIN PortScr_PulsesText();
WM_HWIN PortScr_EncoderText();

// Builds screen 3 with its lamps, hidden (start-up, after gInputCount and
// gOutputCount are set).
WM_HWIN PortScr_Create();
void PortScr_DialogProc(WM_MESSAGE* msg);
WM_HWIN PortScr_List();
// The rows, once (start-up after the parameter list; later calls do nothing).
void PortScr_BuildRows();
int PortScr_CountPortParams();
void PortScr_FillRows();
// A row's port, enable and polarity from its parameters, and its texts.
void PortScr_LoadRow(PortRow& row);
void PortScr_SetRowTexts(PortRow& row);
// Writes every row's triple into the table and saves the setting file.
void PortScr_SaveToSetting();
void PortScr_PortChoiceCb(int ok, int index, int = 0);
void PortScr_PasswordCb(int ok, const char* text, int = 0);
// The next PortScr_PollLamps redraws every row colour and lamp.
void PortScr_RequestFullRedraw();

// Its place among the screens: its own menu on every switch, the production
// screen next; chosen by its panel key too.
inline constexpr ScreenPlace PORTS_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_PORTS,
    .choiceKey = 3,
    .nextScreen = SCREEN_MAIN,
    .screenKey = KEY_SCREEN_PORTS,
};
