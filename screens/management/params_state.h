// The parameter screen's state (screen 2) in one record, shared by its files
// inside screens/management only; other modules use param_screen.h.
#pragma once

#include <atomic>

#include "core/machine/param_exchange.h"
#include "platform/kit/WM.h"
#include "screens/management/param_screen.h"

struct ParamScreenState {
  // Built once, the first time the screen is entered; null/0 before that.
  ParamListRow* rows = nullptr;
  int rowCount = 0;
  std::atomic<int> subState{PARAMS_SUB_IDLE};
  WM_HWIN window = 0;
  int groupCount = 0;  // non-empty groups
  char groupNames[PARAMSCR_GROUPS][PARAMSCR_GROUP_NAME_SIZE] = {};
  int groupFirstRow[PARAMSCR_GROUPS] = {};  // their header rows
  int cursorRow = 0;                        // kept across visits
  int listBuilt = 0;
  int detailRow = -1;
};

// GUI thread (the sub-state is an atomic word all the same).
extern ParamScreenState gParams;
