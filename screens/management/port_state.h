// The port screen's state (screen 3) in one record, shared by its files
// inside screens/management only; other modules use port_screen.h.
#pragma once

#include <atomic>
#include <vector>

#include "platform/kit/WM.h"
#include "screens/management/port_screen.h"

struct PortScreenState {
  std::atomic<int> subState{PORTS_SUB_IDLE};
  std::vector<PortRow> rows;
  int rowCount = 0;
  int rowsBuilt = 0;
  int cursor = 0;           // row x 3 + cell
  int selectedRow = -1;     // -1 none; from rowCount on an output lamp
  int lastCursor = -1;
  int selectionRange = 0;   // rows and output lamps
  // The window and its lamps and counters (PortScr_Create).
  WM_HWIN window = 0;
  std::vector<WM_HWIN> inputLamps;
  std::vector<WM_HWIN> auxLamps;
  std::vector<WM_HWIN> outputLamps;
  WM_HWIN pulsesText = 0;
  WM_HWIN encoderText = 0;
};

// GUI thread (the sub-state is an atomic word all the same).
extern PortScreenState gPorts;
