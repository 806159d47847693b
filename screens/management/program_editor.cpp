// The program editor's window side (see program_editor.h): loading a program
// into the block store and the editor pop-up, paging between blocks at the
// ends of the shown one, saving on close, the status row and the side panel.
// The block store itself is editor_store.
#include "screens/management/program_editor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/control/jog.h"
#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/TEXT.h"
#include "screens/management/editor_store.h"
#include "screens/management/file_listing.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_menu.h"
#include "screens/management/file_ops.h"
#include "screens/management/file_window.h"
#include "screens/management/files_state.h"
#include "ui/keypad.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/softkeys.h"


namespace {

constexpr int kEditorX = 0;
constexpr int kEditorY = 21;
constexpr int kEditorH = 218;
constexpr int kSideColumn = 130;  // grid units the side panel takes
constexpr int kResizedHeight = 480;

char gEditorPath[PATH_TEXT_SIZE] = "";

WM_HWIN Item(int id) { return FileMgr_Item(id); }

// Side-panel columns the text gives up: the keypad's when one is fitted
// (mode 0), the position panel's in mode 1.
int SideColumns() { return gEditorSidePanel.load() == 0 ? (gKeypadPresent.load() != 0 ? 1 : 0) : 1; }
int EditorGridWidth() { return EDITOR_GRID_W - kSideColumn * SideColumns(); }

// Paging and following a run are refused while a program runs.
bool RunBusy() {
  const int mode = gMachineMode.load();
  return (mode == MODE_RUN || mode == MODE_PREVIEW) && Machine_IsBusy() != 0;
}

// The widget's text and line count replace the shown block; an editor that
// never held a text empties it.
void StoreShownBlock() {
  const int size = MULTIEDIT_GetTextSize(Popup_EditorWidget());
  if (size < 1) {
    Editor_SetBlockText(Editor_BlockIndex(), nullptr, 0);
    return;
  }
  std::vector<char> text(static_cast<size_t>(size), '\0');
  MULTIEDIT_GetText(Popup_EditorWidget(), text.data(), size);
  Editor_SetBlockText(Editor_BlockIndex(), text.data(), KitPatch_MultiEditGetNumLines(Popup_EditorWidget()));
}

// Character offset of byte `byte` of text (a double-byte character is one).
int CharOffset(const std::string& text, int byte) {
  return GUI_DB_NumChars(text.substr(0, static_cast<size_t>(byte)).c_str());
}

void ReopenWith(const EditorBlock& b, int toLastLine) {
  Popup_OpenEditor(b.text.c_str(), kEditorX, kEditorY, EditorGridWidth(), kEditorH, Editor_CloseCb);
  if (toLastLine) KitPatch_MultiEditSetColLine(Popup_EditorWidget(), 0, b.lines > 0 ? b.lines - 1 : 0);
}

void ShowItems(int first, int last, bool show) {
  for (int id = first; id <= last; ++id) {
    if (show) {
      WM_ShowWindow(Item(id));
    } else {
      WM_HideWindow(Item(id));
    }
  }
}

void ColourStatus(int id, bool marked) {
  TEXT_SetTextColor(Item(id), marked ? GUI_WHITE : GUI_BLACK);
  TEXT_SetBkColor(Item(id), marked ? PALETTE_PRESSED : PALETTE_STATUS_LINE);
}

}  // namespace

const char* Editor_Path() { return gEditorPath; }

int Editor_OpenFile(const char* path, int line) {
  if (path == nullptr || std::strlen(path) > FILE_PATH_MAX) return 0;
  // Out of memory leaves an empty store: the editor does not open then, so
  // no save can overwrite the file with nothing.
  if (!Editor_LoadBlocks(path)) return 0;
  if (Run_ProgramPath() != path) RunLog_AppendHistory(1);
  Run_SetProgramPath(path);
  Fmt_CopyTo(gEditorPath, sizeof gEditorPath, path);
  Param_Set(PARAM_PIECES, 0.0);  // kept in the EEPROM image, as a selection does
  Eeprom_StoreCounter(PARAM_PIECES);
  WM_HideWindow(gFiles.list);
  const std::string name = std::string(Lang_Text(TEXT_FILE_LABEL)) + " " + std::string(FileMgr_BaseName(path));
  TEXT_SetText(Item(FILES_ID_NAME), name.c_str());
  ShowItems(FILES_ID_COL, FILES_ID_NAME, true);
  Popup_OpenEditor("", kEditorX, kEditorY, EditorGridWidth(), kEditorH, Editor_CloseCb);
  Editor_GotoLine(line, 0);
  gFiles.subState.store(FILES_SUB_IDLE);
  Softkey_SetMenu(SOFTKEY_MENU_EDITOR, SOFTKEY_KEY_NONE);
  return 1;
}

void Editor_GotoLine(int line, int storeFirst) {
  if (storeFirst) StoreShownBlock();
  int inFile = 0;
  const EditorBlock* b = Editor_FindBlockOfLine(line, &inFile);
  if (b == nullptr) return;
  Popup_PlaceEditor(b->text.c_str(), kEditorX, kEditorY, EditorGridWidth(), kEditorH);
  const int k = inFile ? line - Editor_LinesBefore() : b->lines;
  MULTIEDIT_SetCursorOffset(Popup_EditorWidget(), CharOffset(b->text, Editor_LineOffset(b->text, k)));
  Editor_ShowLineCol();
}

void Editor_PrevBlock(int toLastLine) {
  if (Editor_BlockIndex() <= 0 || RunBusy()) return;
  StoreShownBlock();
  Editor_SetBlockIndex(Editor_BlockIndex() - 1);
  const EditorBlock* b = Editor_GetBlock(Editor_BlockIndex());
  if (b == nullptr) return;
  ReopenWith(*b, toLastLine);
  Editor_ShowLineCol();
}

void Editor_NextBlock(int flag) {
  if (RunBusy()) return;
  StoreShownBlock();
  if (Editor_BlockIndex() < Editor_BlockCount() - 1) {
    Editor_SetBlockIndex(Editor_BlockIndex() + 1);
    if (const EditorBlock* b = Editor_GetBlock(Editor_BlockIndex())) ReopenWith(*b, flag);
  }
  Editor_ShowLineCol();
}

namespace {

// A save that failed closes nothing: the box names the file and why (a full
// disk, a folder that cannot take the file), then the editor comes back
// with the text as typed and the cursor where it was, so the operator can
// free room and save again, or quit. The store still holds every block.
void KeepEditing(int err) {
  const int cursor = MULTIEDIT_GetCursorCharPos(Popup_EditorWidget());
  FileOps_ReportFailure(TEXT_EDIT_SAVE_FAILED, File_WithReason(gEditorPath, err));
  const EditorBlock* b = Editor_GetBlock(Editor_BlockIndex());
  const EditorBlock none;
  ReopenWith(b != nullptr ? *b : none, 0);
  MULTIEDIT_SetCursorOffset(Popup_EditorWidget(), cursor);
  Io_SetEncoderCount(MULTIEDIT_GetCursorCharPos(Popup_EditorWidget()));
  if (gEditorSidePanel.load() == 0) Keypad_Show();
  Editor_ShowLineCol();
  gFiles.subState.store(FILES_SUB_IDLE);  // the listing's refresh waits for the editor's close
}

}  // namespace

void Editor_CloseCb(int ok, int) {
  if (ok && KitPatch_MultiEditGetReadOnly(Popup_EditorWidget()) == 0 && Editor_FirstBlock() != nullptr) {
    StoreShownBlock();
    // To the path opened: the USB check may have moved the current program.
    if (!Editor_SaveBlocks(gEditorPath)) {
      KeepEditing(errno);
      return;
    }
  }
  WM_ShowWindow(gFiles.list);
  WM_SetFocus(gFiles.list);
  Io_SetEncoderCount(FileMgr_SelectedRow() < 0 ? 0 : FileMgr_SelectedRow());
  ShowItems(FILES_ID_COL, FILES_ID_NAME, false);
  Editor_SetSidePanel(0);
  Keypad_Hide();
  Editor_FreeBlocks();
  gEditorPath[0] = '\0';
  if (!FileMgr_UsbGone()) Softkey_SetMenu(SOFTKEY_MENU_FILES, SOFTKEY_KEY_NONE);
}

namespace {

void LeaveEditor(int popupState, int subState) {
  gEditorSidePanel.store(0);
  ShowItems(FILES_ID_HEAD_REL, FILES_ID_ABS_LETTER_0 + FILES_SIDE_AXES - 1, false);
  Popup_SetEditorState(popupState);
  gFiles.subState.store(subState);
}

}  // namespace

void Editor_Quit() { LeaveEditor(POPUP_CANCEL, FILES_SUB_IDLE); }
void Editor_SaveQuit() { LeaveEditor(POPUP_FINISH, FILES_SUB_ENTER); }

void Editor_SetSidePanel(int panel) {
  if (panel == gEditorSidePanel.load()) return;
  gEditorSidePanel.store(panel);
  if (panel == 0) {
    Keypad_Show();
  } else {
    Keypad_Hide();
  }
  WM_SetSize(Popup_EditorWidget(), EditorGridWidth() * 32 / 15, kResizedHeight);
  if (panel == 0) {
    ShowItems(FILES_ID_HEAD_REL, FILES_ID_ABS_LETTER_0 + FILES_SIDE_AXES - 1, false);
    return;
  }
  WM_ShowWindow(Item(FILES_ID_HEAD_REL));
  WM_ShowWindow(Item(FILES_ID_HEAD_ABS));
  const int axes = gAxisCount.load();
  const bool spindleAxis = Param_Int(PARAM_SPINDLE_MODE) == 1;
  for (int a = 0; a < FILES_SIDE_AXES; ++a) {
    const bool show = a < axes && !(spindleAxis && a == gSpindleAxis.load());
    for (int base : {FILES_ID_REL_VALUE_0, FILES_ID_REL_LETTER_0, FILES_ID_ABS_VALUE_0, FILES_ID_ABS_LETTER_0}) {
      if (show) {
        WM_ShowWindow(Item(base + a));
      } else {
        WM_HideWindow(Item(base + a));
      }
    }
  }
}

void Editor_PlaceSidePanel() {
  const int axes = gAxisCount.load();
  const int pitch = axes > 4 ? 18 : 22;  // grid units
  const int height = Editor_GridToScreenY(pitch);
  constexpr int kRelTop = 37;
  constexpr int kAbsTop = 144;
  for (int a = 0; a < FILES_SIDE_AXES; ++a) {
    struct Row {
      int letter, value, top;
    };
    for (const Row r : {Row{FILES_ID_REL_LETTER_0, FILES_ID_REL_VALUE_0, kRelTop},
                        Row{FILES_ID_ABS_LETTER_0, FILES_ID_ABS_VALUE_0, kAbsTop}}) {
      const int y = Editor_GridToScreenY(r.top + a * pitch);
      const WM_HWIN letter = Item(r.letter + a);
      WM_MoveTo(letter, 746, y);
      WM_SetSize(letter, 42, height);
      TEXT_SetFont(letter, &GUI_Font24B_ASCII);
      TEXT_SetTextAlign(letter, GUI_TA_RIGHT | GUI_TA_VCENTER);
      TEXT_SetTextColor(letter, GUI_GREEN);
      const WM_HWIN value = Item(r.value + a);
      WM_MoveTo(value, 789, y);
      WM_SetSize(value, 234, height);
      TEXT_SetFont(value, &GUI_Font24B_ASCII);
      TEXT_SetTextAlign(value, GUI_TA_RIGHT | GUI_TA_VCENTER);
      TEXT_SetTextColor(value, GUI_WHITE);
    }
  }
}

void Editor_ShowLineCol() {
  if (Popup_Kind() != POPUP_EDITOR) return;
  const WM_HWIN edit = Popup_EditorWidget();
  int col = 0;
  int line = 0;
  KitPatch_MultiEditGetColLine(edit, &col, &line);
  // The column counts characters from the line's start, not the kit's
  // 8-pixel columns: three characters typed at a line's start are column 4
  // in any font.
  int first = 0;
  int last = 0;
  KitPatch_MultiEditGetLineSpan(edit, &first, &last);
  col = std::max(MULTIEDIT_GetCursorCharPos(edit) - first, 0);
  TEXT_SetText(Item(FILES_ID_LINE), Fmt_Checked("Line %d", Editor_LinesBefore() + line + 1).c_str());
  TEXT_SetText(Item(FILES_ID_COL), Fmt_Checked("Col %d", col + 1).c_str());
}

void Editor_ShowInsertMode() {
  const bool inserting = KitPatch_MultiEditGetInsertMode(Popup_EditorWidget()) != 0;
  TEXT_SetText(Item(FILES_ID_INSERT), inserting ? "INS" : "OVR");
  ColourStatus(FILES_ID_INSERT, !inserting);
}

void Editor_ShowShift(int on) { ColourStatus(FILES_ID_SHIFT, on != 0); }
