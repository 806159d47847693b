// The file manager's state: the storage and directory shown, the rows of the
// listing and the selected row. The window mirrors these rows.
#include "screens/management/file_manager.h"

#include <algorithm>
#include <vector>

#include "core/motion/motion_device.h"

std::atomic<int> gStorage{STORAGE_LOCAL};
char gCurrentDir[PATH_TEXT_SIZE] = "/local";
char gLocalRoot[STORAGE_ROOT_SIZE] = "/local";
char gShareRoot[STORAGE_ROOT_SIZE] = "/share";
int gWorkListPick = 0;
std::atomic<int> gFilesSubState{FILES_SUB_IDLE};

namespace {

std::vector<FileEntry> gFileEntries;
int gSelectedRow = -1;

void CopyDir(char (&dst)[PATH_TEXT_SIZE], const char* src) {
  size_t i = 0;
  for (; src[i] != '\0' && i + 1 < sizeof dst; ++i) dst[i] = src[i];
  dst[i] = '\0';
}

}  // namespace

void FileMgr_SetSubState(int subState) { gFilesSubState.store(subState); }

void FileMgr_Refresh() {
  gFileEntries.clear();
  gSelectedRow = -1;
  int count = FileMgr_CountEntries(gCurrentDir);
  if (count < 0) {
    CopyDir(gCurrentDir, gLocalRoot);
    count = FileMgr_CountEntries(gCurrentDir);
  }
  if (count <= 0) return;
  if (FileMgr_ReadDir(gCurrentDir, gFileEntries, count) <= 0) {
    gFileEntries.clear();
    return;
  }
  gSelectedRow = 0;
  Io_SetEncoderCount(0);
}

void FileMgr_SelectRow(int row) {
  if (gFileEntries.empty()) {
    gSelectedRow = -1;
    return;
  }
  gSelectedRow = std::clamp(row, 0, static_cast<int>(gFileEntries.size()) - 1);
  Io_SetEncoderCount(gSelectedRow);
}

void FileMgr_SelectFile(const char* name) {
  if (name == nullptr) return;
  for (size_t i = 0; i < gFileEntries.size(); ++i) {
    if (!gFileEntries[i].isDir && gFileEntries[i].name == name) {
      FileMgr_SelectRow(static_cast<int>(i));
      return;
    }
  }
}

int FileMgr_SelectedRow() { return gSelectedRow; }

const FileEntry* FileMgr_Entry(int row) {
  if (row < 0 || row >= static_cast<int>(gFileEntries.size())) return nullptr;
  return &gFileEntries[static_cast<size_t>(row)];
}

void FileMgr_ClearRows() {
  gFileEntries.clear();
  gSelectedRow = -1;
}

int FileMgr_RowCount() { return static_cast<int>(gFileEntries.size()); }
