// Headless stand-in for the file manager's words until the screen exists:
// it shows the local storage.
#include "screens/management/file_manager.h"

#include <cstdio>

std::atomic<int> gStorage{STORAGE_LOCAL};
char gCurrentDir[PATH_TEXT_SIZE] = "/local";
char gLocalRoot[STORAGE_ROOT_SIZE] = "/local";
char gShareRoot[STORAGE_ROOT_SIZE] = "/share";

// Requests of the softkey bar, printed.
void FileMgr_SetSubState(int n) {
  std::printf("[headless] file manager: sub-state %d\n", n);
  std::fflush(stdout);
}

void FileMgr_SoftkeyAction(int n) {
  std::printf("[headless] file manager: softkey %d\n", n);
  std::fflush(stdout);
}

void FileMgr_LabelStorageKey(int n) {
  std::printf("[headless] file manager: storage key of menu %d\n", n);
  std::fflush(stdout);
}
