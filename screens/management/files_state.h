// The file manager's state (screen 1) in one record, shared by its files
// inside screens/management only; other modules use file_manager.h.
#pragma once

#include <atomic>
#include <string>

#include "core/machine/machine_state.h"
#include "platform/kit/WM.h"
#include "screens/management/file_manager.h"

struct FilesState {
  std::atomic<int> storage{STORAGE_LOCAL};  // StorageKind shown
  char currentDir[PATH_TEXT_SIZE] = "/local";
  // The storage roots, filled at start-up; the USB root is the first mount
  // directory of gUsbMounts.
  char localRoot[STORAGE_ROOT_SIZE] = "/local";
  char shareRoot[STORAGE_ROOT_SIZE] = "/share";
  int workListPick = 0;  // 1 while the file manager picks a program for the work list
  // The requested action of screen 1, performed by the next FileMgr_Update.
  std::atomic<int> subState{FILES_SUB_IDLE};
  // Screen 1's window and its file list (0 until FileMgr_Create).
  WM_HWIN dialog = 0;
  WM_HWIN list = 0;
  // Clipboard: the remembered entry and its directory ("" = nothing).
  std::string clipName;
  std::string clipDir;
};

// GUI thread (the storage is an atomic word all the same).
extern FilesState gFiles;
