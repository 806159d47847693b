// The file manager (screen 1): the storage and directory it shows, which the
// USB check changes when the disks change.
#pragma once

#include <atomic>

#include "core/machine/machine_state.h"

// Storage kinds, numbered like the storage of a program path
// (GcProg_PathStorage: 0 "/local", 1 USB disk, 2 "/share").
enum StorageKind : int { STORAGE_LOCAL = 0, STORAGE_USB = 1, STORAGE_SHARE = 2 };

// GUI thread only.
extern std::atomic<int> gStorage;
extern char gCurrentDir[PATH_TEXT_SIZE];

// The storage roots ("/local", "/share"), filled at start-up. GUI thread.
inline constexpr int STORAGE_ROOT_SIZE = 80;
extern char gLocalRoot[STORAGE_ROOT_SIZE];
extern char gShareRoot[STORAGE_ROOT_SIZE];

// Requests of the file manager, acted on in its next update (the arrows
// request 1..4). GUI thread.
inline constexpr int FILES_SUB_OPEN = 5;
inline constexpr int FILES_SUB_ENTER = 6;
inline constexpr int FILES_SUB_OPEN_PREPARE = 7;
inline constexpr int FILES_SUB_MENU = 8;
inline constexpr int FILES_SUB_LOCAL = 9;
inline constexpr int FILES_SUB_USB = 10;
inline constexpr int FILES_SUB_SHARE = 11;
void FileMgr_SetSubState(int s);
void FileMgr_Update();
// Softkey of the file manager's menu with its cell index. GUI thread.
void FileMgr_SoftkeyAction(int index);
// Labels the storage key of softkey menu 2 or 3 for the storage shown.
void FileMgr_LabelStorageKey(int menu);
