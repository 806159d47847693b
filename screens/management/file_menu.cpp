// Operations menu, softkeys and rename input of the file manager (see
// file_menu.h).
#include "screens/management/file_menu.h"

#include <sys/stat.h>

#include <array>
#include <string>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/paths.h"
#include "screens/management/file_actions.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_ops.h"
#include "screens/management/files_state.h"
#include "screens/management/program_editor.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// Runs the file operations the operator picks for the selected row, from a popup menu or from the
// softkeys. Both ways use the same action numbers and mostly meet in FileMgr_MenuCb, which starts
// the action and then either returns to the list or leaves the newly opened screen, input field or
// editor in front. Renaming takes two steps, a text field over the row and a callback that applies
// the text. The list window, directory, clipboard and requested sub-state are shared through
// gFiles.
constexpr int kMenuX = 631;
constexpr int kMenuY = 220;
constexpr int kMenuWidth = 273;
constexpr int kMenuItemHeight = 48;
constexpr int kRenameX = 186;
constexpr int kRenameTop = 75;
constexpr int kRenameRowHeight = 24;
constexpr int kRenameWidth = 334;
constexpr int kRenameHeight = 29;
constexpr int kRenameMaxLen = 80;
constexpr int kRenameFont = 1;

bool Busy() { return Machine_IsBusy() != 0; }

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

// The USB check comes last because it may leave for the main screen; focus set after it would go
// to a list no longer shown.
void BackToList() {
  WM_SetFocus(gFiles.list);
  FileMgr_SetSubState(FILES_SUB_IDLE);
  FileMgr_UsbGone();
}

long long FileSize(const std::string& path) {
  struct stat st {};
  // -1 keeps a failed stat apart from an empty file, whose size is 0.
  if (stat(Path_Map(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace

bool FileMgr_UsbGone() {
  if (gFiles.storage.load() != STORAGE_USB || gUsbCount.load() != 0) return false;
  App_ShowScreen(SCREEN_MAIN);
  // Drop whatever popup is open before raising the message, or the message itself would be
  // dropped.
  Popup_Drop();
  Popup_MessageBox(USB_TEXT_DISK_CHANGED, 0);
  return true;
}

void FileMgr_OpenMenu() {
  const FileEntry* e = FileMgr_Entry(FileMgr_SelectedRow());
  // Cleared before the popup opens, so the next pass does not open the menu again.
  FileMgr_SetSubState(FILES_SUB_IDLE);
  if (e == nullptr) {
    // FileMgr_Key lit the options key when it made the request; with no row there is no menu, so
    // the key goes out again.
    Softkey_SetMenu(SOFTKEY_MENU_FILES, SOFTKEY_KEY_NONE);
    return;
  }
  for (int i = 0; i < FILE_MENU_ITEMS; ++i) {
    // Item number, FILE_ACT value and text number run in step, so a new item must take the same
    // place in all three. Enabling each item first undoes what an earlier opening disabled.
    Popup_SetChoiceText(i, Lang_Text(TEXT_FILE_MENU_FIRST + i));
    Popup_EnableChoice(i, 1);
  }
  if (e->isDir) {
    for (int i : {FILE_ACT_OPEN_PREPARE, FILE_ACT_COPY, FILE_ACT_EDIT, FILE_ACT_DELETE}) Popup_EnableChoice(i, 0);
  }
  if (gFiles.clipName.empty()) Popup_EnableChoice(FILE_ACT_PASTE, 0);
  // Renaming "." or ".." would move a parent folder: by name, not by row.
  if (IsDotName(e->name)) Popup_EnableChoice(FILE_ACT_RENAME, 0);
  Popup_OpenChoice(FILE_MENU_ITEMS, 0, kMenuX, kMenuY, kMenuWidth, kMenuItemHeight, FileMgr_MenuCb);
}

void FileMgr_MenuCb(int ok, int item, int) {
  if (ok) {
    switch (item) {
      // Open, rename and edit return at once because they may put something else in front, and
      // BackToList would pull the focus away from it. The other items and a cancelled menu end in
      // BackToList.
      case FILE_ACT_OPEN_PREPARE: FileMgr_OpenAndPrepare(); return;
      case FILE_ACT_COPY: FileMgr_Copy(); break;
      case FILE_ACT_PASTE: FileMgr_Paste(); break;
      case FILE_ACT_NEW: FileMgr_NewFile(); break;
      case FILE_ACT_RENAME: FileMgr_Rename(); return;
      case FILE_ACT_EDIT: FileMgr_EditSelected(); return;
      case FILE_ACT_DELETE: FileMgr_Delete(); break;
      default: break;
    }
  }
  BackToList();
}

void FileMgr_EditSelected() {
  if (Busy()) return;
  const FileEntry* e = FileMgr_Entry(FileMgr_SelectedRow());
  if (e == nullptr || e->isDir) return;
  // Copied because e points into the list's rows, and the name is still needed for the message
  // after the editor call.
  const std::string name = e->name;
  std::string path;
  if (!FileMgr_JoinPath(gFiles.currentDir, name, path)) return;
  // A link's save would replace the link; a FIFO would hold the screen.
  if (!FileOps_CheckReadable(path)) return;
  if (FileSize(path) > EDITOR_MAX_FILE_BYTES) {
    Softkey_SetMenu(SOFTKEY_MENU_FILES, SOFTKEY_KEY_NONE);
    Popup_MessageBox(TEXT_FILE_TOO_LARGE, 0);
    return;
  }
  if (Editor_OpenFile(path.c_str(), 0) == 0) {
    FileOps_ReportFailure(TEXT_EDIT_OPEN_FAILED, name);
    return;
  }
  MULTIEDIT_SetInsertMode(Popup_EditorWidget(), 1);
  MULTIEDIT_SetReadOnly(Popup_EditorWidget(), 0);
  Keypad_Show();
}

// The same cell means different things per panel: cell 0 toggles the storage on the driver panel
// but edits elsewhere, and cell 5 edits there but opens and prepares elsewhere.
int FileMgr_SoftkeyActionOf(int index, int panelType) {
  using A = FileAction;
  static constexpr std::array<A, SOFTKEY_CELLS> kDriverPanel = {
      FILE_ACT_TOGGLE, FILE_ACT_DELETE, FILE_ACT_RENAME, FILE_ACT_SEND,      FILE_ACT_NEW,         FILE_ACT_EDIT,
      FILE_ACT_COPY,   FILE_ACT_PASTE,  FILE_ACT_OPEN_PREPARE, FILE_ACT_IMPORT_NC, FILE_ACT_CLEAR_LOCAL, FILE_ACT_NONE};
  static constexpr std::array<A, SOFTKEY_CELLS> kOtherPanels = {
      FILE_ACT_EDIT, FILE_ACT_DELETE, FILE_ACT_RENAME, FILE_ACT_SEND,      FILE_ACT_NEW,         FILE_ACT_OPEN_PREPARE,
      FILE_ACT_COPY, FILE_ACT_PASTE,  FILE_ACT_NONE,   FILE_ACT_IMPORT_NC, FILE_ACT_CLEAR_LOCAL, FILE_ACT_NONE};
  // Checked before the cast below, which would turn a negative index into a huge one.
  if (index < 0 || index >= SOFTKEY_CELLS) return FILE_ACT_NONE;
  const auto& table = panelType == PANEL_TYPE_DRIVER_KEYS ? kDriverPanel : kOtherPanels;
  return table[static_cast<size_t>(index)];
}

void FileMgr_SoftkeyAction(int index) {
  if (Busy()) return;
  const int action = FileMgr_SoftkeyActionOf(index, gPanelType.load());
  switch (action) {
    case FILE_ACT_NONE: return;
    case FILE_ACT_SEND: FileMgr_SendToOtherStorage(); return;
    case FILE_ACT_TOGGLE: FileMgr_StorageToggle(); return;
    case FILE_ACT_IMPORT_NC: FileMgr_ImportUsbNc(); return;
    case FILE_ACT_CLEAR_LOCAL: FileMgr_ClearLocal(); return;
    // The popup's disabled items do not apply on this way in, so an action must check its row
    // itself, as FileMgr_EditSelected does for directories and FileMgr_Rename for "." and "..".
    default: FileMgr_MenuCb(1, action, 0); return;
  }
}

void FileMgr_Rename() {
  FileMgr_SetSubState(FILES_SUB_IDLE);
  if (Busy()) return;
  const int row = FileMgr_SelectedRow();
  const FileEntry* e = FileMgr_Entry(row);
  if (e == nullptr || IsDotName(e->name)) return;
  // Puts the field over the row as scrolled: row 5 with row 2 on top gives 3 * 24 + 75 = 147.
  const int y = (row - LISTVIEW_GetFirstVisibleRow(gFiles.list)) * kRenameRowHeight + kRenameTop;
  Popup_OpenText(kRenameFont, e->name.c_str(), kRenameMaxLen, kRenameX, y, kRenameWidth, kRenameHeight,
                 FileMgr_RenameCb);
}

void FileMgr_RenameCb(int ok, const char* text, int) {
  WM_SetFocus(gFiles.list);
  const int row = FileMgr_SelectedRow();
  if (ok && row >= 0 && text != nullptr && text[0] != '\0') FileMgr_RenameTo(text);
  // When the disk is gone the main screen is already up, so the encoder and softkeys are left to
  // it.
  if (!FileMgr_UsbGone()) {
    // The row is read again because a rename can move the file in the sorted list. The selection
    // follows the encoder count, so a stale count would pull it back; no selection counts as 0.
    Io_SetEncoderCount(FileMgr_SelectedRow() < 0 ? 0 : FileMgr_SelectedRow());
    Softkey_SetMenu(SOFTKEY_MENU_FILES, SOFTKEY_KEY_NONE);
  }
  FileMgr_SetSubState(FILES_SUB_IDLE);
}
