// The teach file page of the production screen: the ".fin" files of the local
// storage in list 2312, and softkey menu 24 (new, delete, generate, back to
// the teach panel's parameter page).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/machine/machine_state.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/teach.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr int kPanelParamGroup = 19;
constexpr int kNewNameMax = 6;

WM_HWIN FileList() { return WM_GetDialogItem(gMainScr.window, MAIN_ID_TEACH_FILES); }

// A regular file whose name does not begin with "." (".." does), contains
// ".fin" and fits the entry whole: longer names are skipped, never cut.
bool IsTeachFile(const std::string& hostDir, const char* name) {
  // The limit leaves room for the terminator: with TEACH_NAME_SIZE 100, a name of 99 characters
  // passes and one of 100 does not.
  const size_t length = std::strlen(name);
  if (length == 0 || length >= TEACH_NAME_SIZE) return false;
  if (name[0] == '.' && name[1] != '.') return false;
  if (std::strstr(name, ".fin") == nullptr) return false;
  // stat follows symbolic links, so a link to a regular file is listed too, while a directory
  // named like a teach file drops out.
  struct stat st {};
  const std::string full = hostDir + "/" + name;
  return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Calls fn(name) for every teach file of dir, at most maxCount; -1 when the
// directory cannot be opened, else the number visited.
template <class Fn>
int ForEachTeachFile(const char* dir, int maxCount, Fn fn) {
  // A trailing slash, as Teach_ListFiles passes it, is removed so that joining with "/" gives one
  // separator; a bare "/" stays.
  std::string hostDir = Path_Map(dir);
  while (hostDir.size() > 1 && hostDir.back() == '/') hostDir.pop_back();
  DIR* d = ::opendir(hostDir.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (n < maxCount) {
    // Names come in directory order, unsorted, and the next readdir may overwrite d_name, so fn
    // has to copy what it keeps.
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    if (!IsTeachFile(hostDir, e->d_name)) continue;
    fn(e->d_name);
    ++n;
  }
  ::closedir(d);
  return n;
}

void AddRow(WM_HWIN list, const char* name) {
  const char* cells[1] = {name};
  LISTVIEW_AddRow(list, cells);
  const unsigned row = LISTVIEW_GetNumRows(list) - 1;
  LISTVIEW_SetItemTextColor(list, 0, row, LISTVIEW_CI_UNSEL, PALETTE_ROW_GREEN);
  LISTVIEW_SetItemBkColor(list, 0, row, LISTVIEW_CI_UNSEL, GUI_BLACK);
}

void DeleteAllRows(WM_HWIN list) {
  // Going from the last row down keeps the remaining indexes valid, and testing n > 0 before using
  // n - 1 avoids an unsigned wrap on an empty list.
  for (unsigned n = LISTVIEW_GetNumRows(list); n > 0; --n) LISTVIEW_DeleteRow(list, n - 1);
}

// Works from the file on disk, not from the steps in memory: Teach_GenerateCnc first loads the
// selected file into the open program. The current program path changes only after the output is
// written.
void Generate() {
  const std::string name = Teach_SelectedFileName();
  if (name.empty()) return;
  char path[TEACH_PATH_SIZE];
  std::snprintf(path, sizeof path, "%s/%s", gMainScr.teachDir, name.c_str());
  char out[PATH_TEXT_SIZE] = {};
  if (Teach_GenerateCnc(path, out, sizeof out) != 0) return;
  Run_SetProgramPath(out);
  Popup_MessageBox(TEXT_DONE, 0);
}

}  // namespace

int Teach_CountFiles(const char* dir) { return ForEachTeachFile(dir, INT32_MAX, [](const char*) {}); }

// entries is emptied first, so a result of -1 does not leave the previous listing in it.
int Teach_ReadFileNames(const char* dir, std::vector<TeachFileEntry>& entries, int maxCount) {
  entries.clear();
  return ForEachTeachFile(dir, maxCount, [&](const char* name) {
    // Value initialisation sets isDir to 0, which Teach_SelectFile requires of a row it may
    // select.
    TeachFileEntry e{};
    Fmt_CopyTo(e.name, sizeof e.name, name);
    entries.push_back(e);
  });
}

// Records and rows go together, because a row number is used directly as the index into
// teachFiles.
void Teach_FreeFileList() {
  gMainScr.teachFiles.clear();
  DeleteAllRows(FileList());
}

void Teach_ClearStepList() { DeleteAllRows(WM_GetDialogItem(gMainScr.window, MAIN_ID_TEACH_STEPS)); }

void Teach_ListFiles() {
  Fmt_CopyTo(gMainScr.teachDir, sizeof gMainScr.teachDir, TEACH_DIR);
  Teach_FreeFileList();
  char dir[TEACH_PATH_SIZE];
  std::snprintf(dir, sizeof dir, "%s/", gMainScr.teachDir);
  const int count = Teach_CountFiles(dir);
  // The second pass reads no more than the first counted.
  gMainScr.teachFileCount = count > 0 ? Teach_ReadFileNames(dir, gMainScr.teachFiles, count) : 0;
  if (gMainScr.teachFileCount <= 0) {
    // A directory that cannot be opened counts -1; it is stored as 0 and shown as an empty list.
    // Focus and encoder stay unchanged on this path.
    gMainScr.teachFileCount = 0;
    gMainScr.teachFiles.clear();
    gMainScr.subState = MAIN_SUB_IDLE;
    return;
  }
  const WM_HWIN list = FileList();
  for (const TeachFileEntry& e : gMainScr.teachFiles) AddRow(list, e.name);
  // Focus values from 9 up stand for the file rows, and focusEnd is one past the last: three files
  // give 9, 10, 11 and an end of 12.
  gMainScr.focusEnd = gMainScr.teachFileCount + 9;
  gMainScr.focus = 9;
  gMainScr.editing = 0;
  Io_SetEncoderCount(9);
  MainScr_Refresh();
  WM_SetFocus(list);
  LISTVIEW_SetSel(list, 0);
  gMainScr.subState = MAIN_SUB_IDLE;
}

std::string Teach_SelectedFileName() {
  const int row = LISTVIEW_GetSel(FileList());
  if (row < 0 || row >= static_cast<int>(gMainScr.teachFiles.size())) return {};
  return gMainScr.teachFiles[static_cast<size_t>(row)].name;
}

void Teach_SelectFile(const char* name) {
  for (size_t row = 0; row < gMainScr.teachFiles.size(); ++row) {
    // Without a match the selection made by Teach_ListFiles stays.
    if (gMainScr.teachFiles[row].isDir != 0 || std::strcmp(gMainScr.teachFiles[row].name, name) != 0) continue;
    LISTVIEW_SetSel(FileList(), static_cast<int>(row));
    gMainScr.focus = 9 + static_cast<int>(row);
    Io_SetEncoderCount(gMainScr.focus);
    return;
  }
}

void Teach_NewFileCb(int ok, const char* name, int) {
  gMainScr.subState = MAIN_SUB_IDLE;
  if (ok == 0 || name == nullptr) return;
  // The name goes inside "/local": "", ".." or a "/" would leave it.
  if (!Path_IsSafeName(name) || std::strchr(name, '/') != nullptr) return;
  char path[TEACH_PATH_SIZE];
  std::snprintf(path, sizeof path, "%s/%s.fin", gMainScr.teachDir, name);
  // This test must precede fopen: mode "w" would empty an existing teach file.
  if (File_Exists(path)) {
    Popup_MessageBox(TEXT_TEACH_NAME_EXISTS, 0);
    WM_SetFocus(FileList());
    return;
  }
  // The new file has zero bytes, which Teach_DecodeBytes accepts as one empty group with key 1.
  std::FILE* f = std::fopen(Path_Map(path).c_str(), "w");
  if (f == nullptr) return;
  std::fclose(f);
  Teach_ListFiles();
  // The new file can stand anywhere in the list, so it is found by its name, for example "ab.fin"
  // out of "/local/ab.fin".
  const char* slash = std::strrchr(path, '/');
  Teach_SelectFile(slash ? slash + 1 : path);
  gMainScr.subState = MAIN_SUB_IDLE;
}

void Teach_DeleteFile() {
  const std::string name = Teach_SelectedFileName();
  if (name.empty()) return;
  // An answer other than 0 keeps the file.
  if (Popup_MessageBox(TEXT_DELETE_ASK, 1) != 0) return;
  const std::string path = std::string(gMainScr.teachDir) + "/" + name;
  Shell_Run("rm -f {}", {ShPath(path)});
  Sys_Sync();
  Teach_ListFiles();
}

void Teach_FilePage() {
  Teach_ClearStepList();
  Teach_ListFiles();
}

void Teach_FileCommand(int key) {
  switch (key) {
    case 0:
      Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_TEACH_NAME_PROMPT, 0, "", kNewNameMax, Teach_NewFileCb);
      break;
    case 1: Teach_DeleteFile(); break;
    case 2: Generate(); break;
    case 5:
      Softkey_SetMenu(SOFTKEY_MENU_TEACH_PARAMS2, SOFTKEY_KEY_NONE);
      MainScr_ParamPage(kPanelParamGroup);
      gMainScr.subState = MAIN_SUB_IDLE;
      return;
    default: break;
  }
  // Key 0 is left out because it has just opened the name pop-up; keys 3 and 4 do no more than
  // give the list the focus.
  if (key >= 1 && key <= 4) WM_SetFocus(FileList());
  gMainScr.subState = MAIN_SUB_IDLE;
}

void MainScr_SubPanelKey(int key) {
  if (key != 5) return;
  Softkey_SetMenu(SOFTKEY_MENU_TEACH_FILES, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_TEACH_FILES);
}
