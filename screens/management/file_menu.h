// The file manager's operations menu, its softkeys and the rename input: the
// actions of menu items and softkeys mapped onto the file operations, the
// size check before editing and the USB check after an action. GUI thread.
#pragma once

// Menu items (language texts TEXT_FILE_MENU_FIRST + item) and the softkey-only
// actions.
enum FileAction : int {
  FILE_ACT_OPEN_PREPARE = 0,
  FILE_ACT_COPY = 1,
  FILE_ACT_PASTE = 2,
  FILE_ACT_NEW = 3,
  FILE_ACT_RENAME = 4,
  FILE_ACT_EDIT = 5,
  FILE_ACT_DELETE = 6,
  FILE_ACT_SEND = 10,
  FILE_ACT_TOGGLE = 11,
  FILE_ACT_IMPORT_NC = 12,
  FILE_ACT_CLEAR_LOCAL = 13,
  FILE_ACT_NONE = -1,
};
inline constexpr int FILE_MENU_ITEMS = 7;
// Largest program the editor loads.
inline constexpr long long EDITOR_MAX_FILE_BYTES = 10000000;

// Opens the operations menu on the selected row (sub-state 8).
void FileMgr_OpenMenu();
// Choice callback of the menu; softkey actions 0..6 come here with ok 1.
void FileMgr_MenuCb(int ok, int item, int = 0);
// The action of softkey cell index (0..11) of menu 2 for the panel type.
int FileMgr_SoftkeyActionOf(int index, int panelType);
// Opens the rename input over the selected row.
void FileMgr_Rename();
void FileMgr_RenameCb(int ok, const char* text, int = 0);
// The storage is a USB disk that has gone: shows the production screen with
// message 139 (no pop-up left open) and gives true.
bool FileMgr_UsbGone();
// Opens the selected file in the editor: files over EDITOR_MAX_FILE_BYTES get
// message 137, an unreadable one its failure text.
void FileMgr_EditSelected();
