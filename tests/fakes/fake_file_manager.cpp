// Fake of the file manager's storage and directory: tests set them with
// FileMgr_SetDir and read them back.
#include "platform/fmt.h"
#include "screens/management/file_manager.h"

namespace {
int gFakeStorage = STORAGE_LOCAL;
char gFakeDir[PATH_TEXT_SIZE] = {};
}  // namespace

int FileMgr_Storage() { return gFakeStorage; }
const char* FileMgr_CurrentDir() { return gFakeDir; }
void FileMgr_SetDir(const char* dir, int storage) {
  Fmt_CopyTo(gFakeDir, sizeof gFakeDir, dir);
  gFakeStorage = storage;
}
void FileMgr_ResetState() { FileMgr_SetDir("/local", STORAGE_LOCAL); }
