// What the file manager's softkeys do: its menu's cells (idle-only), the
// program editor's menu (save and quit, go to line, delete line, teach-in)
// and the teach-in menu's way back; and the storage and folder the screen
// choice opens it on.
#include "screens/management/file_softkeys.h"

#include <string>
#include <string_view>

#include "core/machine/machine_state.h"
#include "core/periph/net_status.h"
#include "core/periph/usb_disk.h"
#include "platform/convert.h"
#include "platform/kit/KitPatch.h"
#include "screens/management/file_manager.h"
#include "screens/management/program_editor.h"
#include "screens/management/share_mount.h"
#include "screens/production/teach.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// ---- The editor's menu.

constexpr int kEditorSaveQuit = 0;
constexpr int kEditorQuit = 1;
constexpr int kEditorGotoLine = 2;
constexpr int kEditorTeachIn = 3;
constexpr int kEditorDeleteLine = 4;

void BackToEditor() {
  if (FileMgr_Storage() == STORAGE_USB && gUsbCount.load() < 1) {
    Popup_ReturnToEditor();
    Popup_SetEditorState(POPUP_CANCEL);  // the disk went away: close unsaved
    return;
  }
  WM_SetFocus(Popup_EditorWidget());
  Popup_ReturnToEditor();
}

// Editor action (0 save and quit, 1 quit, 2 go to line, 3 teach-in, 4
// delete line, 5 nothing) with the OK flag, then back to the editor.
void EditorChoice(int ok, int action) {
  Softkey_SetMenu(SOFTKEY_MENU_EDITOR, SOFTKEY_KEY_NONE);
  const bool writable = KitPatch_MultiEditGetReadOnly(Popup_EditorWidget()) == 0;
  if (ok) {
    if (action == kEditorSaveQuit) {
      Editor_SaveQuit();
    } else if (action == kEditorQuit) {
      Editor_Quit();
    } else if (action == kEditorGotoLine && writable) {
      Popup_OpenNumber(0, 0, 1, 1, 9999999, 3, 9, 60, 521, 197, 33, Softkey_GotoLineCb);
      return;
    } else if (action == kEditorTeachIn && writable) {
      Editor_SetSidePanel(1);
      Softkey_SetMenu(SOFTKEY_MENU_TEACH_IN, SOFTKEY_KEY_NONE);
    } else if (action == kEditorDeleteLine && writable) {
      KitPatch_MultiEditDeleteLine(Popup_EditorWidget());
    }
  }
  BackToEditor();
}

void EditorKey(int index) {
  static constexpr int kAction[SOFTKEY_KEYS] = {kEditorSaveQuit, kEditorGotoLine, kEditorDeleteLine, 5, -1,
                                                kEditorTeachIn};
  if (index < 0 || index >= SOFTKEY_KEYS || kAction[index] < 0) return;
  EditorChoice(1, kAction[index]);
}

void LeaveTeach(int) {
  Editor_SetSidePanel(0);
  Softkey_SetMenu(SOFTKEY_MENU_EDITOR, SOFTKEY_KEY_NONE);
}

}  // namespace

void FileMgr_ChooseProgramDir() {
  const std::string path = Run_ProgramPath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    FileMgr_SetDir(FileMgr_LocalRoot(), STORAGE_LOCAL);
    return;
  }
  const std::string dir = path.substr(0, slash);
  const std::string_view head = std::string_view(dir).substr(0, 4);
  if (head == "/loc") {
    FileMgr_SetDir(dir.c_str(), STORAGE_LOCAL);
  } else if (head == "/sha") {
    if (Net_LinkState() == 0) {
      FileMgr_SetDir(FileMgr_LocalRoot(), STORAGE_LOCAL);
      return;
    }
    FileMgr_MountConfiguredShare();
    FileMgr_SetDir(dir.c_str(), STORAGE_SHARE);
  } else if (gUsbCount.load() == 0) {
    FileMgr_SetDir(FileMgr_LocalRoot(), STORAGE_LOCAL);
  } else {
    FileMgr_SetDir(dir.c_str(), STORAGE_USB);
  }
}

void Softkey_GotoLineCb(int ok, double value, int) {
  if (ok) Editor_GotoLine(Conv_TruncI32(value), 1);
  WM_SetFocus(Popup_EditorWidget());
  Popup_ReturnToEditor();
}

void FileMgr_RegisterSoftkeys() {
  constexpr SoftkeyAction file = Softkey_WhenIdle<FileMgr_SoftkeyAction>;
  Softkey_SetCells(SOFTKEY_MENU_FILES, {file, file, file, file, file, file, file, file, file, file, file});
  Softkey_SetCells(SOFTKEY_MENU_EDITOR, {EditorKey, EditorKey, EditorKey, EditorKey, EditorKey, EditorKey});
  Softkey_SetCells(SOFTKEY_MENU_TEACH_IN, {Teach_InKey, Teach_InKey, Teach_InKey, Teach_InKey, Teach_InKey,
                                           LeaveTeach});
}
