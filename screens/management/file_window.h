// Screen 1's window: the file list beside the storage buttons, the path and
// free-space items under it, and the program editor's status row and axis
// side panel, all made once at start-up from one dialog table.
#pragma once

#include <array>

#include "platform/kit/DIALOG.h"

inline constexpr int FILES_DIALOG_ROWS = 38;
extern const std::array<GUI_WIDGET_CREATE_INFO, FILES_DIALOG_ROWS> gFileMgrDialogRes;

// Widget ids of the table.
enum FilesItemId : int {
  FILES_ID_WINDOW = 2048,
  FILES_ID_LIST = 2049,
  FILES_ID_COL = 2050,
  FILES_ID_LINE = 2051,
  FILES_ID_INSERT = 2052,
  FILES_ID_SHIFT = 2053,
  FILES_ID_NAME = 2054,
  FILES_ID_HEAD_REL = 2058,
  FILES_ID_HEAD_ABS = 2059,
  FILES_ID_REL_VALUE_0 = 2060,  // axes 0..4
  FILES_ID_ABS_VALUE_0 = 2065,
  FILES_ID_REL_LETTER_0 = 2070,
  FILES_ID_ABS_LETTER_0 = 2075,
  FILES_ID_VSEP = 2080,
  FILES_ID_HSEP = 2081,
  FILES_ID_BUTTON_LOCAL = 2082,  // local, USB, share
  FILES_ID_PATH_LABEL = 2085,
  FILES_ID_PATH = 2086,
  FILES_ID_FREE_LABEL = 2087,
  FILES_ID_FREE = 2088,
};
inline constexpr int FILES_SIDE_AXES = 5;

// Builds the window as a hidden child of the desktop (start-up); keeps it and
// its list in the file manager's record, and points the editor's
// paging hooks at the program editor.
WM_HWIN FileMgr_Create();
void FileMgr_DialogProc(WM_MESSAGE* msg);
// The item of the window with that id (0 before FileMgr_Create).
WM_HWIN FileMgr_Item(int id);
