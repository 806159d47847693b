// The file manager's words: the storage and directory shown, the storage
// roots, the work-list pick flag and the screen's sub-state. The rows of the
// listing are file_rows.
#include "screens/management/file_manager.h"

std::atomic<int> gStorage{STORAGE_LOCAL};
char gCurrentDir[PATH_TEXT_SIZE] = "/local";
char gLocalRoot[STORAGE_ROOT_SIZE] = "/local";
char gShareRoot[STORAGE_ROOT_SIZE] = "/share";
int gWorkListPick = 0;
std::atomic<int> gFilesSubState{FILES_SUB_IDLE};

void FileMgr_SetSubState(int subState) { gFilesSubState.store(subState); }
