// The file manager's record: the storage and directory shown, the storage
// roots, the work-list pick flag, the screen's sub-state, its window and the
// clipboard. The rows of the listing are file_rows.
#include "screens/management/file_manager.h"

#include "platform/fmt.h"
#include "screens/management/files_state.h"

FilesState gFiles;

void FileMgr_SetSubState(int subState) { gFiles.subState.store(subState); }
int FileMgr_SubState() { return gFiles.subState.load(); }

int FileMgr_Storage() { return gFiles.storage.load(); }
const char* FileMgr_CurrentDir() { return gFiles.currentDir; }

void FileMgr_SetDir(const char* dir, int storage) {
  Fmt_CopyTo(gFiles.currentDir, sizeof gFiles.currentDir, dir);
  gFiles.storage.store(storage);
}

const char* FileMgr_LocalRoot() { return gFiles.localRoot; }
const char* FileMgr_ShareRoot() { return gFiles.shareRoot; }
void FileMgr_SetLocalRoot(const char* root) { Fmt_CopyTo(gFiles.localRoot, sizeof gFiles.localRoot, root); }
void FileMgr_SetShareRoot(const char* root) { Fmt_CopyTo(gFiles.shareRoot, sizeof gFiles.shareRoot, root); }

int FileMgr_WorkListPick() { return gFiles.workListPick; }
WM_HWIN FileMgr_ListWindow() { return gFiles.list; }

void FileMgr_ResetState() {
  gFiles.storage.store(STORAGE_LOCAL);
  Fmt_CopyTo(gFiles.currentDir, sizeof gFiles.currentDir, "/local");
  FileMgr_SetLocalRoot("/local");
  FileMgr_SetShareRoot("/share");
  gFiles.workListPick = 0;
  gFiles.subState.store(FILES_SUB_IDLE);
  gFiles.dialog = 0;
  gFiles.list = 0;
  gFiles.clipName.clear();
  gFiles.clipDir.clear();
}
