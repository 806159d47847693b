// The work list: its rows and list files, the page (menu 23) with its
// commands, and the sequencer that picks the next program of a pass. The
// data lives under one short mutex; kit calls happen on the GUI thread only,
// the control loop's view changes are posted there.
#include "screens/production/work_list.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/kit/GUI.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/management/file_ops.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// The list, its rows in use (counted by the page fill) and the row being
// run. Written by the GUI thread and, between two runs, by the control loop
// (mode 1 of WorkList_Next): always under `mutex`, which is held only for
// copies (no file or kit call inside).
struct WorkListState {
  WorkListTable table{};
  int rows = 0;
  int current = 0;
  std::mutex mutex;
};
WorkListState gWorkListState;

constexpr int kInputChars = 3;
constexpr int kFirstRowFocus = 9;
constexpr int kColumns = 5;

// Row the sequencer's posted view update selects (-1 none), and whether an
// update is pending (one at a time; it shows the newest rows).
std::atomic<int> gViewSelectRow{-1};
std::atomic<bool> gViewPostPending{false};

WM_HWIN View() { return WM_GetDialogItem(gMainScr.window, MAIN_ID_WORK_LIST); }

bool PathEmpty(const WorkListRow& r) { return r.path[0] == '\0'; }

// Cell texts of one row: number, state, done/target, path, work set.
struct RowTexts {
  char number[12], done[24], path[WORKLIST_PATH_SIZE], workSet[16];
  const char* state;
};

RowTexts TextsOf(const WorkListRow& r, int index) {
  RowTexts t{};
  std::snprintf(t.number, sizeof t.number, "%d", index + 1);
  t.state = Lang_Text(r.state == 1 ? TEXT_RUN_BUSY : TEXT_RUN_STATE_FIRST);
  std::snprintf(t.done, sizeof t.done, "%d/%d", r.done, r.target);
  std::snprintf(t.path, sizeof t.path, "%.*s", static_cast<int>(WORKLIST_PATH_SIZE - 1), r.path);
  std::snprintf(t.workSet, sizeof t.workSet, "G%lld", static_cast<long long>(r.workSet) + 54);
  return t;
}

WorkListTable Snapshot(int* rows = nullptr) {
  std::lock_guard lock(gWorkListState.mutex);
  if (rows) *rows = gWorkListState.rows;
  return gWorkListState.table;
}

int SelectedRow() { return LISTVIEW_GetSel(View()); }

void SaveCurrent(const WorkListTable& table) {
  const std::vector<uint8_t> image = WorkList_Encode(table);
  File_WriteWhole(WORKLIST_FILE, image.data(), image.size());  // a failure keeps the list in memory
}

// Copies a row's path into the caller's buffer, terminated.
void CopyPathOut(const WorkListRow& r, char* out) {
  const size_t n = strnlen(r.path, WORKLIST_PATH_SIZE - 1);
  std::memcpy(out, r.path, n);
  out[n] = '\0';
}

// First row from `from` below `end` with a target and a path; -1 none.
int NextRunnable(int from, int end) {
  for (int r = std::max(from, 0); r < end && r < WORKLIST_ROWS; ++r) {
    const WorkListRow& row = gWorkListState.table[static_cast<size_t>(r)];
    if (row.target != 0 && !PathEmpty(row)) return r;
  }
  return -1;
}

// The state and done/target cells of every listed row; the row a pass moved
// on to gets the focus and the selection. GUI thread.
void ShowSequencerRows(void*) {
  gViewPostPending.store(false, std::memory_order_release);
  const int select = gViewSelectRow.exchange(-1, std::memory_order_acq_rel);
  if (gMainScr.window == 0 || Softkey_GetMenu() != SOFTKEY_MENU_WORKLIST) return;
  const WM_HWIN view = View();
  const auto shown = static_cast<int>(LISTVIEW_GetNumRows(view));
  const WorkListTable table = Snapshot();
  for (int r = 0; r < shown && r < WORKLIST_ROWS; ++r) {
    const RowTexts t = TextsOf(table[static_cast<size_t>(r)], r);
    LISTVIEW_SetItemText(view, 1, static_cast<unsigned>(r), t.state);
    LISTVIEW_SetItemText(view, 2, static_cast<unsigned>(r), t.done);
  }
  if (select >= 0 && select < shown) {
    gMainScr.focus = select + kFirstRowFocus;
    Io_SetEncoderCount(gMainScr.focus);
    LISTVIEW_SetSel(view, select);
  }
  MainScr_Refresh();
}

void ShowSequencer(int selectRow) {
  if (selectRow >= 0) gViewSelectRow.store(selectRow, std::memory_order_release);
  if (GUI_IsGuiThread()) {
    ShowSequencerRows(nullptr);
    return;
  }
  if (gViewPostPending.exchange(true, std::memory_order_acq_rel)) return;
  if (GUI_PostCall(ShowSequencerRows, nullptr) != 0) gViewPostPending.store(false, std::memory_order_release);
}

int StartPass(char* path, int from) {
  int r = -1;
  {
    std::lock_guard lock(gWorkListState.mutex);
    for (WorkListRow& row : gWorkListState.table) row.done = 0;
    r = NextRunnable(from, WORKLIST_ROWS);
    if (r >= 0) {
      CopyPathOut(gWorkListState.table[static_cast<size_t>(r)], path);
      gWorkListState.current = r;
      gWorkListState.table[static_cast<size_t>(r)].state = 1;
    }
  }
  if (r < 0) return 0;
  ShowSequencer(-1);
  return 1;
}

// A run of the current row finished: again, or the next row, or the end.
int FollowRun(char* path) {
  int result = 0, select = -1;
  {
    std::lock_guard lock(gWorkListState.mutex);
    const int c = gWorkListState.current;
    if (c < 0 || c >= WORKLIST_ROWS) return 0;
    WorkListRow& row = gWorkListState.table[static_cast<size_t>(c)];
    row.done = row.done < INT32_MAX ? row.done + 1 : row.done;
    if (row.done < row.target) {
      CopyPathOut(row, path);
      result = 1;
    } else {
      if (row.done == row.target) row.state = 0;  // passed (target lowered meanwhile): stays marked
      const int next = NextRunnable(c + 1, gWorkListState.rows);
      if (next >= 0) {
        CopyPathOut(gWorkListState.table[static_cast<size_t>(next)], path);
        gWorkListState.current = next;
        gWorkListState.table[static_cast<size_t>(next)].state = 1;
        select = next;
        result = 1;
      }
    }
  }
  ShowSequencer(select);
  return result;
}

void BackToList(int subState) {
  Io_SetEncoderCount(gMainScr.focus);
  MainScr_Refresh();
  gMainScr.subState = subState;
}

void RefreshIdle() {
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}

// The number an input's text holds, cut to an integer; false when the input
// was cancelled, empty, not a number or negative.
bool InputNumber(int ok, const char* text, int32_t& out) {
  if (!ok || text == nullptr || text[0] == '\0') return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !(v >= 0.0)) return false;
  out = Conv_TruncI32(v);
  return true;
}

bool ListFileName(int ok, const char* text, std::string& name) {
  int32_t n = 0;
  if (!InputNumber(ok, text, n) || n > WORKLIST_NUMBER_MAX) return false;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "/local/listworking%d", n);
  name = buffer;
  return true;
}

void OpenInput(int prompt, TextCallback cb) {
  Popup_OpenTitledText(TEXT_INPUT_TITLE, prompt, 0, "", kInputChars, cb);
  RefreshIdle();
}

// Swaps rows s and t under the lock.
void SwapRows(int s, int t) {
  std::lock_guard lock(gWorkListState.mutex);
  std::swap(gWorkListState.table[static_cast<size_t>(s)], gWorkListState.table[static_cast<size_t>(t)]);
}

void MoveUp(int s) {
  if (s < 0) {
    RefreshIdle();
    return;
  }
  if (WorkList_Rows() >= 2 && s >= 1) SwapRows(s, s - 1);
  gMainScr.subState = MAIN_SUB_WORKLIST;  // refill and save, also when nothing moved
}

void MoveDown(int s) {
  const int rows = WorkList_Rows();
  if (s < 0 || rows < 2 || s >= rows - 1) {
    RefreshIdle();
    return;
  }
  SwapRows(s, s + 1);
  gMainScr.subState = MAIN_SUB_WORKLIST;
}

void Delete(int s) {
  {
    std::lock_guard lock(gWorkListState.mutex);
    if (s < 0 || s >= gWorkListState.rows) s = -1;
    if (s >= 0) gWorkListState.table[static_cast<size_t>(s)].path[0] = '\0';
  }
  if (s < 0) {
    RefreshIdle();
    return;
  }
  gMainScr.subState = MAIN_SUB_WORKLIST;  // the fill drops the row and saves
}

void Clear() {
  if (Popup_MessageBox(TEXT_WORKLIST_CLEAR_ASK, 1) != 0) {
    RefreshIdle();
    return;
  }
  {
    std::lock_guard lock(gWorkListState.mutex);
    gWorkListState.table = WorkListTable{};
  }
  gMainScr.subState = MAIN_SUB_WORKLIST;
}

}  // namespace

// ---- Codec.

WorkListTable WorkList_Decode(const uint8_t* data, size_t size) {
  WorkListTable table{};
  const size_t rows = std::min(size / sizeof(WorkListRow), table.size());
  if (rows > 0) std::memcpy(table.data(), data, rows * sizeof(WorkListRow));
  for (WorkListRow& r : table) r.path[WORKLIST_PATH_SIZE - 1] = '\0';
  return table;
}

std::vector<uint8_t> WorkList_Encode(const WorkListTable& table) {
  std::vector<uint8_t> image(sizeof table);
  std::memcpy(image.data(), table.data(), sizeof table);
  return image;
}

void WorkList_LoadCurrent() {
  std::vector<uint8_t> image;
  WorkListTable table{};
  if (File_ReadAll(WORKLIST_FILE, image, sizeof(WorkListTable))) table = WorkList_Decode(image.data(), image.size());
  for (WorkListRow& r : table) {
    r.state = 0;
    r.done = 0;
  }
  std::lock_guard lock(gWorkListState.mutex);
  gWorkListState.table = table;
  gWorkListState.rows = 0;
  gWorkListState.current = 0;
}

// ---- Sequencer.

int WorkList_Next(char* path, int mode) {
  if (path == nullptr) return 0;
  path[0] = '\0';
  if (mode == 0) {
    const int s = SelectedRow();
    return StartPass(path, s < 0 ? 0 : s);
  }
  if (mode == 1) return FollowRun(path);
  return 0;
}

// ---- Page.

void WorkList_Fill() {
  const WM_HWIN view = View();
  while (LISTVIEW_GetNumRows(view) > 0) LISTVIEW_DeleteRow(view, LISTVIEW_GetNumRows(view) - 1);
  WorkListTable table{};
  int rows = 0;
  {
    std::lock_guard lock(gWorkListState.mutex);
    for (const WorkListRow& r : gWorkListState.table) {
      if (!PathEmpty(r)) table[static_cast<size_t>(rows++)] = r;
    }
    gWorkListState.table = table;
    gWorkListState.rows = rows;
  }
  SaveCurrent(table);
  for (int r = 0; r < rows; ++r) {
    const RowTexts t = TextsOf(table[static_cast<size_t>(r)], r);
    const char* cells[kColumns] = {t.number, t.state, t.done, t.path, t.workSet};
    LISTVIEW_AddRow(view, cells);
    for (unsigned c = 0; c < kColumns; ++c) {
      LISTVIEW_SetItemTextColor(view, c, static_cast<unsigned>(r), LISTVIEW_CI_UNSEL, PALETTE_ROW_GREEN);
      LISTVIEW_SetItemBkColor(view, c, static_cast<unsigned>(r), LISTVIEW_CI_UNSEL, GUI_BLACK);
    }
  }
}

void WorkList_Page() {
  WorkList_Fill();
  gMainScr.focusEnd = std::max(WorkList_Rows() + kFirstRowFocus, kFirstRowFocus + 1);
  gMainScr.focus = kFirstRowFocus;
  gMainScr.editing = 0;
  Io_SetEncoderCount(kFirstRowFocus);
  MainScr_Refresh();
  WM_SetFocus(View());
  LISTVIEW_SetSel(View(), 0);
  gMainScr.subState = MAIN_SUB_IDLE;
}

void WorkList_Command(int key) {
  const int s = SelectedRow();
  switch (key) {
    case 0: MoveUp(s); break;
    case 1: MoveDown(s); break;
    case 2: FileMgr_UseLocal(1); break;
    case 3: Delete(s); break;
    case 4:
      if (s < 0) {
        RefreshIdle();
      } else {
        OpenInput(TEXT_WORKLIST_COUNT_PROMPT, WorkList_EditCountCb);
      }
      break;
    case 5: OpenInput(TEXT_WORKLIST_NUMBER_PROMPT, WorkList_LoadCb); break;
    case 6: OpenInput(TEXT_WORKLIST_NUMBER_PROMPT, WorkList_SaveAsCb); break;
    case 7: Clear(); break;
    default: RefreshIdle(); break;
  }
}

void WorkList_EditCountCb(int ok, const char* text, int) {
  const int s = SelectedRow();
  int32_t target = 0;
  if (s >= 0 && s < WORKLIST_ROWS && InputNumber(ok, text, target)) {
    WorkListTable table{};
    char done[24];
    {
      std::lock_guard lock(gWorkListState.mutex);
      WorkListRow& row = gWorkListState.table[static_cast<size_t>(s)];
      row.target = target;
      std::snprintf(done, sizeof done, "%d/%d", row.done, row.target);
      table = gWorkListState.table;
    }
    LISTVIEW_SetItemText(View(), 2, static_cast<unsigned>(s), done);
    SaveCurrent(table);
    WM_SetFocus(View());
  }
  BackToList(MAIN_SUB_IDLE);
}

void WorkList_SaveAsCb(int ok, const char* text, int) {
  std::string name;
  if (ListFileName(ok, text, name)) {
    const std::vector<uint8_t> image = WorkList_Encode(Snapshot());
    File_WriteWhole(name, image.data(), image.size());  // nothing when it cannot be created
    WM_SetFocus(View());
  }
  BackToList(MAIN_SUB_IDLE);
}

void WorkList_LoadCb(int ok, const char* text, int) {
  std::string name;
  std::vector<uint8_t> image;
  if (ListFileName(ok, text, name) && File_ReadAll(name, image, sizeof(WorkListTable))) {
    const WorkListTable table = WorkList_Decode(image.data(), image.size());
    std::lock_guard lock(gWorkListState.mutex);
    gWorkListState.table = table;  // states and done counts as saved
  }
  BackToList(MAIN_SUB_WORKLIST);  // the fill compacts, shows and saves it as the current list
}

int WorkList_Append(const char* path) {
  if (path == nullptr || path[0] == '\0' || strnlen(path, WORKLIST_PATH_SIZE) >= WORKLIST_PATH_SIZE) return 0;
  std::lock_guard lock(gWorkListState.mutex);
  for (WorkListRow& row : gWorkListState.table) {
    if (!PathEmpty(row)) continue;
    row = WorkListRow{};
    std::memcpy(row.path, path, std::strlen(path) + 1);
    row.target = 1;
    return 1;
  }
  return 0;  // fifty rows in use: no room
}

void WorkList_ResetState() {
  std::lock_guard lock(gWorkListState.mutex);
  gWorkListState.table = WorkListTable{};
  gWorkListState.rows = 0;
  gWorkListState.current = 0;
}

WorkListRow WorkList_Row(int r) {
  if (r < 0 || r >= WORKLIST_ROWS) return WorkListRow{};
  std::lock_guard lock(gWorkListState.mutex);
  return gWorkListState.table[static_cast<size_t>(r)];
}

void WorkList_SetRow(int r, const WorkListRow& row) {
  if (r < 0 || r >= WORKLIST_ROWS) return;
  std::lock_guard lock(gWorkListState.mutex);
  gWorkListState.table[static_cast<size_t>(r)] = row;
}

void WorkList_SetCurrent(int r) {
  std::lock_guard lock(gWorkListState.mutex);
  gWorkListState.current = r;
}

int WorkList_Rows() {
  std::lock_guard lock(gWorkListState.mutex);
  return gWorkListState.rows;
}
