// Screen 1's window (see file_window.h): the dialog table, the initial look
// of every item, and the storage panel that softkey menus 2 and 3 show or
// hide.
#include "screens/management/file_window.h"

#include "core/machine/text_numbers.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/TEXT.h"
#include "screens/management/file_keys.h"
#include "screens/management/file_manager.h"
#include "screens/management/files_state.h"
#include "screens/management/file_pass.h"
#include "screens/management/file_softkeys.h"
#include "screens/management/program_editor.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

// clang-format off
const std::array<GUI_WIDGET_CREATE_INFO, FILES_DIALOG_ROWS> gFileMgrDialogRes = {{
    {WINDOW_CreateIndirect, "Window", 2048, 0, 46, 1024, 509, 16, 0},  // 0
    {LISTVIEW_CreateIndirect, "Settingview", 2049, 184, 0, 840, 463, 13, 0},  // 1
    {TEXT_CreateIndirect, "Line 9999999", 2051, 2, 480, 256, 28, 0, 0},  // 2
    {TEXT_CreateIndirect, "Col 888", 2050, 260, 480, 90, 28, 0, 0},  // 3
    {TEXT_CreateIndirect, "Col 888", 2054, 352, 480, 391, 28, 0, 0},  // 4
    {TEXT_CreateIndirect, "INS", 2052, 745, 480, 138, 28, 0, 0},  // 5
    {TEXT_CreateIndirect, "SHIFT", 2053, 885, 480, 138, 28, 0, 0},  // 6
    {TEXT_CreateIndirect, "Relative pos.", 2058, 746, 0, 277, 35, 0, 0},  // 7
    {TEXT_CreateIndirect, "X", 2070, 746, 35, 42, 48, 0, 0},  // 8
    {TEXT_CreateIndirect, "Y", 2071, 746, 83, 42, 48, 0, 0},  // 9
    {TEXT_CreateIndirect, "Z", 2072, 746, 132, 42, 48, 0, 0},  // 10
    {TEXT_CreateIndirect, "A", 2073, 746, 180, 42, 48, 0, 0},  // 11
    {TEXT_CreateIndirect, "B", 2074, 746, 180, 42, 48, 0, 0},  // 12
    {TEXT_CreateIndirect, "0.000", 2060, 789, 35, 234, 48, 0, 0},  // 13
    {TEXT_CreateIndirect, "0.000", 2061, 789, 83, 234, 48, 0, 0},  // 14
    {TEXT_CreateIndirect, "0.000", 2062, 789, 132, 234, 48, 0, 0},  // 15
    {TEXT_CreateIndirect, "0.000", 2063, 789, 180, 234, 48, 0, 0},  // 16
    {TEXT_CreateIndirect, "0.000", 2064, 789, 180, 234, 48, 0, 0},  // 17
    {TEXT_CreateIndirect, "Absolute pos.", 2059, 746, 236, 277, 35, 0, 0},  // 18
    {TEXT_CreateIndirect, "X", 2075, 746, 271, 42, 48, 0, 0},  // 19
    {TEXT_CreateIndirect, "Y", 2076, 746, 319, 42, 48, 0, 0},  // 20
    {TEXT_CreateIndirect, "Z", 2077, 746, 368, 42, 48, 0, 0},  // 21
    {TEXT_CreateIndirect, "A", 2078, 746, 416, 42, 48, 0, 0},  // 22
    {TEXT_CreateIndirect, "B", 2079, 746, 416, 42, 48, 0, 0},  // 23
    {TEXT_CreateIndirect, "0.000", 2065, 789, 271, 234, 48, 0, 0},  // 24
    {TEXT_CreateIndirect, "0.000", 2066, 789, 319, 234, 48, 0, 0},  // 25
    {TEXT_CreateIndirect, "0.000", 2067, 789, 368, 234, 48, 0, 0},  // 26
    {TEXT_CreateIndirect, "0.000", 2068, 789, 416, 234, 48, 0, 0},  // 27
    {TEXT_CreateIndirect, "0.000", 2069, 789, 416, 234, 48, 0, 0},  // 28
    {TEXT_CreateIndirect, "", 2080, 182, 0, 2, 463, 0, 0},  // 29
    {TEXT_CreateIndirect, "", 2081, 0, 463, 1024, 2, 0, 0},  // 30
    {BUTTON_CreateIndirect, "BUTTON0", 2082, 10, 10, 160, 45, 0, 0},  // 31
    {BUTTON_CreateIndirect, "BUTTON0", 2083, 10, 61, 160, 45, 0, 0},  // 32
    {BUTTON_CreateIndirect, "BUTTON0", 2084, 10, 112, 160, 45, 0, 0},  // 33
    {TEXT_CreateIndirect, "Path:", 2085, 10, 474, 110, 28, 0, 0},  // 34
    {TEXT_CreateIndirect, " ", 2086, 125, 474, 170, 28, 0, 0},  // 35: up to the free-space label
    {TEXT_CreateIndirect, "Free space:", 2087, 300, 474, 160, 28, 0, 0},  // 36
    {TEXT_CreateIndirect, "", 2088, 465, 474, 130, 28, 0, 0},  // 37
}};
// clang-format on

namespace {

// Each alignment joins a horizontal side with vertical centring, so a text sits at mid-height in
// an item taller than its font.
constexpr int kLeft = GUI_TA_LEFT | GUI_TA_VCENTER;
constexpr int kRight = GUI_TA_RIGHT | GUI_TA_VCENTER;
constexpr int kCentre = GUI_TA_HCENTER | GUI_TA_VCENTER;
// Button k has the id FILES_ID_BUTTON_LOCAL + k and the text TEXT_STORAGE_FIRST + k, and
// FileMgr_LabelStorageKey compares k with the storage number. Ids, texts and storage numbers must
// therefore keep the same order.
constexpr int kStorageButtons = 3;

// Finds the item through FileMgr_Item, so gFiles.dialog must be set first. Without a bk argument
// the background is GUI_INVALID_COLOR, which leaves the text transparent over the window.
void StyleText(int id, const GUI_FONT* font, int align, GUI_COLOR text, GUI_COLOR bk = GUI_INVALID_COLOR) {
  const WM_HWIN h = FileMgr_Item(id);
  TEXT_SetFont(h, font);
  TEXT_SetTextAlign(h, align);
  TEXT_SetTextColor(h, text);
  TEXT_SetBkColor(h, bk);
}

// Needs gFiles.list, which the dialog procedure sets just before. The columns take 504 + 119 + 201
// = 824 of the list's 840 pixels and leave 16 at the side. Their order is the one in which
// file_rows.cpp fills the cells: name, size, date.
void InitList() {
  const WM_HWIN lv = gFiles.list;
  WM_SetFocus(lv);
  LISTVIEW_AddColumn(lv, 504, Lang_Text(TEXT_FILE_COLUMN_FIRST), kLeft);
  LISTVIEW_AddColumn(lv, 119, Lang_Text(TEXT_FILE_COLUMN_FIRST + 1), kLeft);
  LISTVIEW_AddColumn(lv, 201, Lang_Text(TEXT_FILE_COLUMN_FIRST + 2), kCentre);
  SCROLLBAR_CreateAttached(lv, 1);
  LISTVIEW_SetFont(lv, &FontGb24);
  LISTVIEW_SetGridVis(lv, 0);
  // Covers the area without rows: AddListRow gives each row its own unselected colours, with the
  // same black for files and a different cell colour for folders.
  LISTVIEW_SetBkColor(lv, LISTVIEW_CI_UNSEL, GUI_BLACK);
  const WM_HWIN header = LISTVIEW_GetHeader(lv);
  HEADER_SetFont(header, &FontGb24);
  HEADER_SetHeight(header, 30);
  // As wide as the list itself (840), not just the 824 pixels of the columns, so the heading bar
  // runs on over the strip beside them.
  WM_SetSize(header, 840, 30);
  HEADER_SetBkColor(header, PALETTE_BUTTON_FACE);
  HEADER_SetTextAlign(header, 0, kLeft);
  HEADER_SetTextAlign(header, 1, kLeft);
  HEADER_SetTextAlign(header, 2, kCentre);
}

// Sets the fixed labels and the look only; the path and the free space get their values from
// FileMgr_Refresh. The labels are read from the language texts here, once, when the window is
// made.
void InitStoragePanel() {
  StyleText(FILES_ID_PATH_LABEL, &FontGb24, kLeft, GUI_GREEN, GUI_BLACK);
  TEXT_SetText(FileMgr_Item(FILES_ID_PATH_LABEL), Lang_Text(TEXT_PATH_LABEL));
  StyleText(FILES_ID_FREE_LABEL, &FontGb24, kLeft, GUI_GREEN, GUI_BLACK);
  TEXT_SetText(FileMgr_Item(FILES_ID_FREE_LABEL), Lang_Text(TEXT_FREE_SPACE_LABEL));
  // FileMgr_Refresh shortens a long path by measuring it in this same font. A different font here
  // needs the same change there, or the shortened path no longer matches the width of its field.
  StyleText(FILES_ID_PATH, &GUI_Font24_ASCII, kLeft, GUI_WHITE);
  StyleText(FILES_ID_FREE, &GUI_Font24_ASCII, kLeft, GUI_WHITE);
  // The separators are empty text items two pixels thick, so their background colour is the whole
  // line.
  TEXT_SetBkColor(FileMgr_Item(FILES_ID_VSEP), GUI_WHITE);
  TEXT_SetBkColor(FileMgr_Item(FILES_ID_HSEP), GUI_WHITE);
  for (int k = 0; k < kStorageButtons; ++k) {
    const WM_HWIN b = FileMgr_Item(FILES_ID_BUTTON_LOCAL + k);
    BUTTON_SetFont(b, &FontGb24);
    BUTTON_SetText(b, Lang_Text(TEXT_STORAGE_FIRST + k));
    // The pressed look also marks the storage in use: FileMgr_LabelStorageKey holds that storage's
    // button pressed.
    BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
    BUTTON_SetTextColor(b, BUTTON_CI_UNPRESSED, GUI_BLACK);
    BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, PALETTE_PRESSED);
    BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, PALETTE_BUTTON_FACE);
  }
}

// Styles the editor's status line and the headings of the position panel. The line, column and
// mode items get no text here and still hold the samples of the dialog table, such as "Col 888".
void InitEditorItems() {
  for (int id : {FILES_ID_LINE, FILES_ID_COL, FILES_ID_NAME}) StyleText(id, &FontGb24, kLeft, GUI_BLACK, PALETTE_STATUS_LINE);
  for (int id : {FILES_ID_INSERT, FILES_ID_SHIFT}) StyleText(id, &FontGb24, kCentre, GUI_BLACK, PALETTE_STATUS_LINE);
  StyleText(FILES_ID_HEAD_REL, &FontGb24, kLeft, GUI_WHITE, PALETTE_PRESSED);
  TEXT_SetText(FileMgr_Item(FILES_ID_HEAD_REL), Lang_Text(TEXT_WORK_HEADING));
  StyleText(FILES_ID_HEAD_ABS, &FontGb24, kLeft, GUI_WHITE, PALETTE_PRESSED);
  TEXT_SetText(FileMgr_Item(FILES_ID_HEAD_ABS), Lang_Text(TEXT_MACHINE_HEADING));
  Editor_PlaceSidePanel();
}

// Everything but the list starts hidden; the softkey menu shows the panel.
void HideItems() {
  // Walks the table the dialog was built from, so an item added there starts hidden too. The
  // window row is left out because FileMgr_Create hides the window itself.
  for (const GUI_WIDGET_CREATE_INFO& row : gFileMgrDialogRes) {
    if (row.Id != FILES_ID_WINDOW && row.Id != FILES_ID_LIST) WM_HideWindow(FileMgr_Item(row.Id));
  }
}

}  // namespace

// Valid only once WM_INIT_DIALOG has stored the dialog handle; the set-up helpers and
// FileMgr_LabelStorageKey all find their items through it.
WM_HWIN FileMgr_Item(int id) { return WM_GetDialogItem(gFiles.dialog, id); }

// The order at WM_INIT_DIALOG matters: the dialog handle comes first because FileMgr_Item searches
// in it, then the list handle because InitList works on it, and only then the styling.
void FileMgr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_INIT_DIALOG:
      gFiles.dialog = msg->hWin;
      gFiles.list = FileMgr_Item(FILES_ID_LIST);
      InitList();
      InitStoragePanel();
      InitEditorItems();
      HideItems();
      break;
    // Ends here without the default handling: the window draws nothing of its own, and its items
    // paint themselves.
    case WM_PAINT: break;
    default: WM_DefaultProc(msg);
  }
}

namespace {

// A USB disk came or went while the file manager shows the USB disk: its
// open pop-up is cancelled, or without one the production screen comes back
// with message 139.
void LeaveUsbView() {
  // A disk change matters only while its files are on view; on another screen or storage nothing
  // is cancelled and no message appears.
  if (gScreenIndex.load() != SCREEN_FILES || FileMgr_Storage() != STORAGE_USB) return;
  switch (Popup_Kind()) {
    case POPUP_NUMBER: Popup_SetNumberState(POPUP_CANCEL); break;
    case POPUP_CHOICE: Popup_SetChoiceState(POPUP_CANCEL); break;
    // The cancel hook set in FileMgr_Create answers 1 for the USB storage, so the editor closes
    // without asking whether to save.
    case POPUP_EDITOR: Popup_SetEditorState(POPUP_CANCEL); break;
    case POPUP_TEXT: Popup_SetTextState(POPUP_CANCEL); break;
    default:
      // The screen changes before the box opens, so the message stands over the production screen
      // and not over the old listing.
      App_ShowScreen(SCREEN_MAIN);
      Popup_MessageBox(USB_TEXT_DISK_CHANGED, 0);
      break;
  }
}

}  // namespace

// Registers the screen's calls and hooks, then builds the window and returns its handle, still
// hidden. The hooks read the current storage each time they run, so they need no renewal when the
// storage changes.
WM_HWIN FileMgr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_FILES, {.place = FILES_SCREEN_PLACE, .setSubState = FileMgr_SetSubState, .update = FileMgr_Update, .key = FileMgr_Key, .chosen = FileMgr_ChooseProgramDir, .menuShown = FileMgr_LabelStorageKey, .passValues = FileMgr_PassValues, .scanRequest = FileMgr_ScanRequest, .enterRequest = FILES_SUB_OPEN, .showRequest = FILES_SUB_ENTER, .startRequest = FILES_SUB_OPEN_PREPARE});
  FileMgr_RegisterSoftkeys();  // its menus on the softkey bar
  // The program editor opens in the editor pop-up over this window.
  Screen_RegisterEditor({Editor_ShowLineCol, Editor_ShowShift, Editor_ShowInsertMode, FileMgr_EditorFollowsRun});
  // The folder follows the current program onto the USB disk that holds it.
  Usb_SetFolderHook([](const char* dir) { FileMgr_SetDir(dir, STORAGE_USB); });
  // Called for a disk that comes as well as for one that goes; LeaveUsbView does not tell the two
  // apart.
  Usb_SetChangeHook(LeaveUsbView);
  // The editor pop-up drops a USB file's edits without asking.
  Popup_SetEditorCancelHook([] { return FileMgr_Storage() == STORAGE_USB ? 1 : 0; });
  // The dialog procedure gets WM_INIT_DIALOG during this call, so gFiles.dialog and gFiles.list
  // are already set when it returns.
  const WM_HWIN h = GUI_CreateDialogBox(gFileMgrDialogRes.data(), FILES_DIALOG_ROWS, FileMgr_DialogProc,
                                        WM_GetDesktopWindow(), 0, 0);
  WM_HideWindow(h);
  KitPatch_SetPagingHooks(Editor_PrevBlock, Editor_NextBlock);
  return h;
}

// Runs as the screen's menuShown call with the number of the softkey menu. The file menu brings up
// the storage panel, the menu after it hides the path, free-space and separator items, and other
// menus change nothing.
void FileMgr_LabelStorageKey(int menu) {
  const int panel[] = {FILES_ID_VSEP, FILES_ID_HSEP, FILES_ID_PATH_LABEL, FILES_ID_PATH, FILES_ID_FREE_LABEL,
                       FILES_ID_FREE};
  if (menu == SOFTKEY_MENU_FILES) {
    for (int id : panel) WM_ShowWindow(FileMgr_Item(id));
    // Read once, so the pressed button and the send key's text below agree even if the storage
    // changes meanwhile.
    const int storage = gFiles.storage.load();
    for (int k = 0; k < kStorageButtons; ++k) {
      const WM_HWIN b = FileMgr_Item(FILES_ID_BUTTON_LOCAL + k);
      // Sets all three, pressed or released, so the button of the storage used before comes up
      // again: with storage 1 only the second stays down.
      BUTTON_SetPressed(b, k == storage ? 1 : 0);
      WM_ShowWindow(b);
    }
    // Names the target FileMgr_SendToOtherStorage picks: the USB disk from the local folder, the
    // local folder from either of the others, the share included.
    Softkey_SetText(3, Lang_Text(storage == STORAGE_LOCAL ? TEXT_SEND_TO_USB : TEXT_SEND_TO_LOCAL));
  } else if (menu == SOFTKEY_MENU_FILES + 1) {
    for (int id : panel) WM_HideWindow(FileMgr_Item(id));
  }
}
