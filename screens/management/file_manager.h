// The file manager (screen 1): the storage and directory it shows, which the
// USB check changes when the disks change.
#pragma once

#include <atomic>

#include "core/machine/machine_state.h"
#include "platform/kit/WM.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

// Storage kinds, numbered like the storage of a program path
// (GcProg_PathStorage: 0 "/local", 1 USB disk, 2 "/share").
enum StorageKind : int { STORAGE_LOCAL = 0, STORAGE_USB = 1, STORAGE_SHARE = 2 };

#include <string>
#include <string_view>

#include "screens/management/file_listing.h"

// The storage shown (StorageKind) and its directory. GUI thread.
int FileMgr_Storage();
const char* FileMgr_CurrentDir();
// Shows dir of that storage the next time the list is built (cut to a
// program path).
void FileMgr_SetDir(const char* dir, int storage);

// The storage roots ("/local", "/share"), filled at start-up; the USB root is
// the first mount directory of gUsbMounts. GUI thread.
inline constexpr int STORAGE_ROOT_SIZE = 80;
const char* FileMgr_LocalRoot();
const char* FileMgr_ShareRoot();
void FileMgr_SetLocalRoot(const char* root);
void FileMgr_SetShareRoot(const char* root);
// 1 while the file manager picks a program for the work list.
int FileMgr_WorkListPick();
// The requested action of screen 1, performed by the next FileMgr_Update.
int FileMgr_SubState();
// Screen 1 as at start-up: "/local" shown, roots "/local" and "/share", no
// request, no pick, an empty clipboard and no window.
void FileMgr_ResetState();

enum FilesSubState : int {
  FILES_SUB_IDLE = 0,
  FILES_SUB_PAGE_UP,
  FILES_SUB_PAGE_DOWN,
  FILES_SUB_UP,
  FILES_SUB_DOWN,
  FILES_SUB_OPEN,
  FILES_SUB_ENTER,
  FILES_SUB_OPEN_PREPARE,
  FILES_SUB_MENU,
  FILES_SUB_LOCAL,
  FILES_SUB_USB,
  FILES_SUB_SHARE,
  FILES_SUB_SCAN_OPEN,
};

void FileMgr_SetSubState(int subState);
void FileMgr_Update();
// Softkey of the file manager's menu with its cell index. GUI thread.
void FileMgr_SoftkeyAction(int index);
// Labels the storage key of softkey menu 2 or 3 for the storage shown.
void FileMgr_LabelStorageKey(int menu);

// Screen 1's file list (0 until FileMgr_Create): the rows below are
// mirrored into the list, the directory and its free space into the path
// items of the window. GUI thread.
WM_HWIN FileMgr_ListWindow();

// ---- the listing shown (GUI thread) -------------------------------------------------------
// Rebuilds the list for the current directory (falls back to the local root).
void FileMgr_Refresh();
// Selects the first file row named exactly name; no change when absent.
void FileMgr_SelectFile(const char* name);
// Selects row (clamped to the rows), sets the encoder count to it and
// focuses the list.
void FileMgr_SelectRow(int row);
// The list's selection followed the encoder count to row.
void FileMgr_NoteSelection(int row);
// The selected row, -1 without one; the entry of a row, null outside.
int FileMgr_SelectedRow();
const FileEntry* FileMgr_Entry(int row);
int FileMgr_RowCount();
// Frees the rows (opening a program; entering the screen again refreshes).
void FileMgr_ClearRows();

// Its place among the screens: its own menu on every switch, the file list's
// and the editor's menus its own (the storage key follows them), the
// parameter screen next; chosen only while idle, also by its panel key; a
// scanned code line goes to it while the file list's menu is selected.
inline constexpr ScreenPlace FILES_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_FILES,
    .choiceKey = 1,
    .ownMenus = ScreenMenuBits(SOFTKEY_MENU_FILES, SOFTKEY_MENU_EDITOR),
    .nextScreen = SCREEN_PARAMS,
    .idleOnly = true,
    .screenKey = KEY_SCREEN_FILES,
    .scanMenu = SOFTKEY_MENU_FILES,
};
