// The file manager screen's per-pass actions (see file_actions.h).
#include "screens/management/file_actions.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/periph/serial.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_menu.h"
#include "screens/management/file_ops.h"
#include "screens/management/files_state.h"
#include "screens/management/list_select.h"
#include "screens/production/main_screen.h"
#include "screens/production/work_list.h"
#include "ui/app_main.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// The production screen's work-list page.
constexpr int MAIN_SUB_WORKLIST_PAGE = 15;



bool Busy() { return Machine_IsBusy() != 0; }

void MoveSelection(int delta) {
  const int row = FileMgr_SelectedRow();
  if (row < 0) return;
  FileMgr_SelectRow(row + delta);
}

void SetDir(const std::string& dir) { Fmt_CopyTo(gFiles.currentDir, sizeof gFiles.currentDir, dir.c_str()); }

// Under the local program folder (not just a name that starts alike).
bool IsLocalPath(const std::string& path) {
  const std::string root = std::string(gFiles.localRoot) + "/";
  return path.compare(0, root.size(), root) == 0;
}

int PickForWorkList(const std::string& path) {
  if (!IsLocalPath(path)) {
    Popup_MessageBox(TEXT_WORKLIST_NOT_LOCAL, 0);
    return 0;
  }
  if (WorkList_Append(path.c_str()) == 0) {
    FileOps_ReportFailure(TEXT_WORKLIST_REFUSED, path);
    return 0;
  }
  gFiles.workListPick = 0;
  App_ShowScreen(SCREEN_MAIN);
  MainScr_SetSubState(MAIN_SUB_WORKLIST_PAGE);
  Softkey_SetMenu(SOFTKEY_MENU_WORKLIST, SOFTKEY_KEY_NONE);
  return 0;
}

}  // namespace

void FileMgr_TrackSelection() { FileMgr_NoteSelection(ListSel_Follow(gFiles.list, FileMgr_RowCount())); }

void FileMgr_PageUp() { MoveSelection(-FILES_PAGE_ROWS); }
void FileMgr_PageDown() { MoveSelection(FILES_PAGE_ROWS); }
void FileMgr_LineUp() { MoveSelection(-1); }
void FileMgr_LineDown() { MoveSelection(1); }

int FileMgr_OpenSelected() {
  const FileEntry* e = FileMgr_Entry(FileMgr_SelectedRow());
  if (e == nullptr || e->name == ".") return 0;
  if (e->name == "..") {
    SetDir(FileMgr_ParentDir(gFiles.currentDir));
    FileMgr_Refresh();
    return 0;
  }
  // A program path keeps its name whole in the EEPROM, the messages and the
  // run: a name with a control character or a path that would not fit is
  // neither entered nor opened, and the operator is told why.
  if (FileMgr_HasControl(e->name)) {
    FileOps_ReportFailure(TEXT_NAME_CONTROL, e->name);
    return 0;
  }
  std::string path;
  if (!FileMgr_JoinPath(gFiles.currentDir, e->name, path)) {
    FileOps_ReportFailure(TEXT_NAME_TOO_LONG, e->name);
    return 0;
  }
  if (e->isDir) {
    SetDir(path);
    FileMgr_Refresh();
    return 0;
  }
  if (Busy()) return 0;
  // A link could make any file of the machine the program, a FIFO would
  // hold the screen until a writer came.
  if (!FileOps_CheckReadable(path)) return 0;
  if (gFiles.workListPick == 1) return PickForWorkList(path);
  if (RunLog_SelectProgram(path.c_str()) == 0) return 0;
  FileMgr_ClearRows();
  App_ShowScreen(SCREEN_MAIN);
  return 1;
}

void FileMgr_OpenAndPrepare() {
  if (Busy() || FileMgr_OpenSelected() != 1) return;
  // An auxiliary run that is not busy still refuses the preview's mode: its
  // moves would be drawn instead of made.
  if (!Run_Request({.resetRunState = true, .posFileWanted = 1, .mode = ModeRequest::PreviewRun}))
    return;
  const std::string line = Run_ProgramPath() + " " + Lang_Text(TEXT_PREVIEW_STARTED);
  Msg_Append(1, line.substr(0, 117).c_str());
  Param_Set(PARAM_TOOLPATH_VIEW, 1.0);
  MainScr_AxisRows();  // the rows give way to the toolpath view the preview draws in
}

void FileMgr_ScanOpen() {
  const std::string_view start = Lang_Text(TEXT_SCAN_START_MARK);
  const std::string_view end = Lang_Text(TEXT_SCAN_END_MARK);
  if (!start.empty() && !end.empty() && !Busy() && gSerialLineReady.load(std::memory_order_acquire) != 0) {
    const std::string line(gSerialLine, strnlen(gSerialLine, SERIAL_LINE_SIZE));
    std::string name;
    if (FileMgr_ScanName(line, start, end, name)) {
      for (int i = 0; i < FileMgr_RowCount(); ++i) {
        const FileEntry* e = FileMgr_Entry(i);
        if (e->isDir || e->name != name) continue;
        FileMgr_SelectRow(i);
        if (FileMgr_OpenSelected() == 1) {
          App_ShowScreen(SCREEN_MAIN);
          Popup_Drop();
        }
        break;
      }
    }
  }
  gSerialLineReady.store(0, std::memory_order_release);
}

void FileMgr_Enter() {
  FileMgr_Refresh();
  const std::string path = Run_ProgramPath();
  const std::string_view prog(path);
  const std::string_view base = FileMgr_BaseName(prog);
  if (prog.size() > base.size() && prog.substr(0, prog.size() - base.size() - 1) == gFiles.currentDir) {
    FileMgr_SelectFile(std::string(base).c_str());
  }
  App_ShowScreen(SCREEN_FILES);
}

void FileMgr_Update() {
  const int sub = gFiles.subState.load();
  switch (sub) {
    case FILES_SUB_IDLE: FileMgr_TrackSelection(); return;
    case FILES_SUB_PAGE_UP: FileMgr_PageUp(); break;
    case FILES_SUB_PAGE_DOWN: FileMgr_PageDown(); break;
    case FILES_SUB_UP: FileMgr_LineUp(); break;
    case FILES_SUB_DOWN: FileMgr_LineDown(); break;
    case FILES_SUB_OPEN: FileMgr_OpenSelected(); break;
    case FILES_SUB_ENTER: FileMgr_Enter(); break;
    case FILES_SUB_OPEN_PREPARE: FileMgr_OpenAndPrepare(); break;
    case FILES_SUB_MENU: FileMgr_OpenMenu(); break;
    case FILES_SUB_LOCAL: FileMgr_SetSubState(FILES_SUB_IDLE); FileMgr_UseLocal(0); return;
    case FILES_SUB_USB: FileMgr_SetSubState(FILES_SUB_IDLE); FileMgr_UseUsb(); return;
    case FILES_SUB_SHARE: FileMgr_SetSubState(FILES_SUB_IDLE); FileMgr_UseShare(); return;
    case FILES_SUB_SCAN_OPEN: FileMgr_ScanOpen(); break;
    default: break;
  }
  // Only this pass's request is consumed; one made meanwhile stays.
  int expected = sub;
  gFiles.subState.compare_exchange_strong(expected, FILES_SUB_IDLE);
}
