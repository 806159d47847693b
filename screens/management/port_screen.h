// The I/O port screen (screen 3): one list row per port function (a triple
// of parameters: port, enable, polarity), a cell cursor over the three
// settings, and lamps of the general inputs, the handwheel selector and the
// general outputs. GUI thread only.
#pragma once

#include <atomic>
#include <vector>

#include "platform/kit/WM.h"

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
extern std::atomic<int> gPortsSubState;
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
extern std::vector<PortRow> gPortRows;
extern int gPortRowCount;
extern int gPortRowsBuilt;
extern int gPortCursor;         // row x 3 + cell
extern int gPortSelectedRow;    // -1 none; from gPortRowCount on an output lamp
extern int gPortLastCursor;
extern int gPortSelectionRange;  // rows and output lamps
extern WM_HWIN gPortScrWindow;
extern std::vector<WM_HWIN> gPortInputLamps;
extern std::vector<WM_HWIN> gPortAuxLamps;
extern std::vector<WM_HWIN> gPortOutputLamps;
extern WM_HWIN gPortPulsesText;
extern WM_HWIN gPortEncoderText;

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
void PortScr_PortChoiceCb(int ok, int index);
void PortScr_PasswordCb(int ok, const char* text);
// The next PortScr_PollLamps redraws every row colour and lamp.
void PortScr_RequestFullRedraw();
