// The rows of the file manager's listing and the selected row, mirrored into
// the window's list and path items when the window exists.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/GUI.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_window.h"
#include "screens/management/files_state.h"
#include "ui/palette.h"

namespace {

constexpr int kColumns = 3;

std::vector<FileEntry> gFileEntries;
int gSelectedRow = -1;

void CopyDir(char (&dst)[PATH_TEXT_SIZE], const char* src) {
  size_t i = 0;
  for (; src[i] != '\0' && i + 1 < sizeof dst; ++i) dst[i] = src[i];
  dst[i] = '\0';
}

void ClearList() {
  for (unsigned n = LISTVIEW_GetNumRows(gFiles.list); n > 0; --n) LISTVIEW_DeleteRow(gFiles.list, n - 1);
}

void AddListRow(const FileEntry& e) {
  const std::string shown = FileMgr_ShownName(e.name);  // a line feed in a name never cuts the row
  const char* cells[kColumns] = {shown.c_str(), e.sizeText.c_str(), e.dateText.c_str()};
  LISTVIEW_AddRow(gFiles.list, cells);
  const unsigned row = LISTVIEW_GetNumRows(gFiles.list) - 1;
  for (unsigned col = 0; col < kColumns; ++col) {
    LISTVIEW_SetItemTextColor(gFiles.list, col, row, LISTVIEW_CI_UNSEL, PALETTE_ROW_GREEN);
    LISTVIEW_SetItemBkColor(gFiles.list, col, row, LISTVIEW_CI_UNSEL, e.isDir ? PALETTE_DARK_CELL : GUI_BLACK);
  }
}

// The directory and the space left for ordinary users beside the list.
void ShowPathAndFree() {
  TEXT_SetText(WM_GetDialogItem(gFiles.dialog, FILES_ID_FREE), FileMgr_FreeText(FileMgr_FreeBytes(gFiles.currentDir)).c_str());
  const WM_HWIN path = WM_GetDialogItem(gFiles.dialog, FILES_ID_PATH);
  // A folder too long for its field shows the end, the folder the operator
  // is in: cut, "/udisk-sda1/NC" read "/udisk-sda1/N".
  if (path != 0) TEXT_SetText(path, GUI_FitStringEnd(&GUI_Font24_ASCII, gFiles.currentDir, WM_GetWindowSizeX(path)).c_str());
}

// A name too long for the list is named in the message list, once each: the
// folder is listed again at every key that changes it.
void NameUnlisted(const char* dir) {
  static std::set<std::string> named;
  for (const std::string& name : FileMgr_TooLongNames(dir)) {
    const std::string path = std::string(dir) + "/" + name;
    if (!named.insert(path).second) continue;
    std::string line = std::string(Lang_Text(TEXT_NAME_NOT_LISTED)) + " " + FileMgr_ShownName(path);
    if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
    Msg_AppendMarked(1, line.c_str(), 0);
  }
}

}  // namespace

void FileMgr_Refresh() {
  FileMgr_ClearRows();
  int count = FileMgr_CountEntries(gFiles.currentDir);
  if (count < 0) {
    CopyDir(gFiles.currentDir, gFiles.localRoot);
    count = FileMgr_CountEntries(gFiles.currentDir);
  }
  // An empty folder still shows its own path, not the one left before.
  ShowPathAndFree();
  NameUnlisted(gFiles.currentDir);
  if (count <= 0) return;
  if (FileMgr_ReadDir(gFiles.currentDir, gFileEntries, count) <= 0) {
    gFileEntries.clear();
    return;
  }
  for (const FileEntry& e : gFileEntries) AddListRow(e);
  FileMgr_SelectRow(0);
}

void FileMgr_SelectRow(int row) {
  if (gFileEntries.empty()) {
    gSelectedRow = -1;
    return;
  }
  gSelectedRow = std::clamp(row, 0, static_cast<int>(gFileEntries.size()) - 1);
  LISTVIEW_SetSel(gFiles.list, gSelectedRow);
  Io_SetEncoderCount(gSelectedRow);
  WM_SetFocus(gFiles.list);
}

void FileMgr_NoteSelection(int row) {
  if (row >= 0 && row < static_cast<int>(gFileEntries.size())) gSelectedRow = row;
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
  ClearList();
}

int FileMgr_RowCount() { return static_cast<int>(gFileEntries.size()); }
