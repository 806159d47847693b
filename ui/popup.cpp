// What every pop-up shares: the pop-ups' record (open kind, sub-states, the
// inputs' words and widgets) and its queries, the poll that runs the open
// kind's handler, the widgets made at start-up, the modal message box (GUI
// thread or program-run thread) and the titled input's frame.
#include "ui/popup.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/exec/macro_vars.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/TEXT.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/popup_state.h"
#include "ui/screen_table.h"
#include "ui/screenshot.h"

PopupState gPopup;

namespace {

// Key code of the panel's screenshot key.
constexpr int kKeyScreenshot = 0x169;

constexpr int kTextLeftVCenter = GUI_TA_LEFT | GUI_TA_VCENTER;
constexpr int kTextRightVCenter = GUI_TA_RIGHT | GUI_TA_VCENTER;

// Message box rows: frame, three text lines, OK, Cancel.
constexpr int kMsgLine0 = 2048;
constexpr int kMsgLines = 3;
constexpr int kMsgOk = 1;
constexpr int kMsgCancel = 2;
const GUI_WIDGET_CREATE_INFO gMessageBoxDialogRes[] = {
    {FRAMEWIN_CreateIndirect, "MESSAGE BOX", 2064, 60, 81, 360, 110, 0, 0},
    {TEXT_CreateIndirect, "", kMsgLine0, 0, 0, 1024, 30, kTextLeftVCenter, 0},
    {TEXT_CreateIndirect, "", kMsgLine0 + 1, 0, 30, 1024, 30, kTextLeftVCenter, 0},
    {TEXT_CreateIndirect, "", kMsgLine0 + 2, 0, 60, 1024, 30, kTextLeftVCenter, 0},
    {BUTTON_CreateIndirect, "OK", kMsgOk, 155, 60, 50, 20, 0, 0},
    {BUTTON_CreateIndirect, "OK", kMsgCancel, 155, 60, 50, 20, 0, 0},
};

const GUI_WIDGET_CREATE_INFO gTextFrameDialogRes[] = {
    {FRAMEWIN_CreateIndirect, "MSG", 2065, 312, 160, 400, 180, FRAMEWIN_CF_ACTIVE, 0},
    {EDIT_CreateIndirect, "", POPUP_ID_TEXT_EDIT, 80, 50, 230, 30, kTextLeftVCenter, 6},
    {BUTTON_CreateIndirect, "NO", POPUP_ID_TEXT_CANCEL, 64, 110, 58, 30, 0, 0},
    {BUTTON_CreateIndirect, "YES", POPUP_ID_TEXT_OK, 271, 110, 58, 30, 0, 0},
    {TEXT_CreateIndirect, "", POPUP_ID_TEXT_PROMPT, 5, 15, 390, 30, GUI_TA_LEFT | GUI_TA_TOP, 0},
};

// Boxes open on any thread.
std::atomic<int> gMsgBoxOpen{0};

constexpr int kMinBoxWidth = 300;
constexpr int kMaxBoxWidth = 1002;
constexpr int kBoxY = 178;
constexpr int kBoxHeight = 180;

// The shown text split at "/" into the three lines; returns the widest
// line's width in the current font.
// A named file goes on the line after the text, the last line at most.
int FillMessageLines(WM_HWIN box, const std::string& text, const std::string& name) {
  int widest = 0;
  size_t start = 0;
  const int textLines = name.empty() ? kMsgLines : kMsgLines - 1;
  int i = 0;
  for (; i < textLines && start <= text.size(); ++i) {
    const size_t slash = text.find('/', start);
    const size_t end = slash == std::string::npos ? text.size() : slash;
    const std::string piece = text.substr(start, end - start);
    TEXT_SetText(WM_GetDialogItem(box, kMsgLine0 + i), piece.c_str());
    widest = std::max(widest, GUI_GetStringDistX(piece.c_str()));
    if (slash == std::string::npos) {
      ++i;
      break;
    }
    start = slash + 1;
  }
  if (!name.empty()) {
    std::string shown = name;
    while (shown.size() > 4 && GUI_GetStringDistX(shown.c_str()) > kMaxBoxWidth - 30) shown = "..." + shown.substr(4);
    TEXT_SetText(WM_GetDialogItem(box, kMsgLine0 + i), shown.c_str());
    widest = std::max(widest, GUI_GetStringDistX(shown.c_str()));
  }
  return widest;
}

// The button Enter presses is shown pressed, in the colours of a lit
// softkey, so the operator sees which answer Enter gives ("Save the
// changes?": OK saves, Escape is Cancel).
void MarkEnterButton(WM_HWIN b) {
  BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
  BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, PALETTE_PRESSED);
  BUTTON_SetPressed(b, 1);
}

std::string MessageText(int n) {
  if (n != -1) return Lang_Text(n);
  char msg[OPERATOR_MSG_SIZE];
  MacroVar_CopyMsgText(msg);
  return msg;
}

void InitMessageBox(WM_HWIN box) {
  if (gPopup.msgBoxOfRun == 1) gPopup.runBoxes.push_back(box);
  FRAMEWIN_SetText(box, Lang_Text(TEXT_MESSAGE_BOX_TITLE));
  FRAMEWIN_SetFont(box, &FontGb24);
  for (int i = 0; i < kMsgLines; ++i) TEXT_SetFont(WM_GetDialogItem(box, kMsgLine0 + i), &FontGb24);
  GUI_SetFont(&FontGb24);
  const int widest = FillMessageLines(box, MessageText(gPopup.msgBoxText), gPopup.msgBoxName);
  const int w = std::clamp(widest + 30, kMinBoxWidth, kMaxBoxWidth);
  WM_MoveTo(box, (LCD_XSIZE - w) / 2, kBoxY);
  WM_SetSize(box, w, kBoxHeight);
  const WM_HWIN ok = WM_GetDialogItem(box, kMsgOk);
  const WM_HWIN cancel = WM_GetDialogItem(box, kMsgCancel);
  BUTTON_SetFont(ok, &FontGb18);
  BUTTON_SetFont(cancel, &FontGb18);
  BUTTON_SetText(ok, Lang_Text(TEXT_OK));
  MarkEnterButton(ok);
  if (gPopup.msgBoxWithCancel == 1) {
    WM_MoveTo(ok, 384, 318);
    BUTTON_SetText(cancel, Lang_Text(TEXT_CANCEL));
    WM_MoveTo(cancel, 533, 318);
  } else {
    WM_MoveTo(ok, 458, 318);
    WM_HideWindow(cancel);
  }
}

bool IsRunBox(WM_HWIN box) { return std::find(gPopup.runBoxes.begin(), gPopup.runBoxes.end(), box) != gPopup.runBoxes.end(); }

// Under the kit lock: every box a run waits in ends as stopped.
void EndRunBoxesStopped() {
  for (const WM_HWIN box : gPopup.runBoxes) GUI_EndDialog(box, static_cast<int>(RunBoxAnswer::Stopped));
}

// A Stop key is the machine's stop whatever box is open: it goes on to the
// key handler as a key no widget takes (the desktop's), and every box a run
// waits in closes with it, so the run ends there. A box nobody's run waits
// on stays for its answer.
void MessageBoxStopKey(WM_MESSAGE* msg, const WM_KEY_INFO& k) {
  WM_DefaultProc(msg);
  if (k.PressedCnt == 1) EndRunBoxesStopped();
}

// Presses only: Enter 0, Escape 1 (not on a box a run waits in: it has no
// Cancel, and the run must not go on), the screenshot key, the shown
// screen's accepting key 0. Every other key is swallowed.
void MessageBoxKey(WM_HWIN box, const WM_KEY_INFO& k) {
  if (k.PressedCnt != 1) return;
  switch (k.Key) {
    case GUI_KEY_ENTER: GUI_EndDialog(box, 0); break;
    case GUI_KEY_ESCAPE:
      if (!IsRunBox(box)) GUI_EndDialog(box, 1);
      break;
    case kKeyScreenshot: Bmp_SaveScreenshot(0, 0, LCD_XSIZE, LCD_YSIZE); break;
    default:
      // The shown screen's own accepting key (the parameter screen's
      // import and export softkey).
      if (const int accept = Screen_Calls(gScreenIndex.load()).place.boxAcceptKey; accept != 0 && k.Key == accept)
        GUI_EndDialog(box, 0);
      break;
  }
}

void SetupEdit(WM_HWIN edit, int align) {
  EDIT_SetFont(edit, &FontGb24);
  EDIT_SetTextColor(edit, EDIT_CI_DISABLED, GUI_WHITE);
  EDIT_SetTextColor(edit, EDIT_CI_ENABLED, GUI_BLACK);
  EDIT_SetBkColor(edit, EDIT_CI_ENABLED, GUI_BLUE);
  EDIT_SetTextAlign(edit, align);
}

// Without a started kit nobody could answer: the batch runner runs
// programs with no operator interface.
int AnswerWithoutInterface(int n, int withCancel, std::string_view name = {}) {
  const std::string named = name.empty() ? std::string() : " " + std::string(name);
  std::printf("[no operator interface] message box %d%s: %s%s -> OK\n", n, withCancel == 1 ? " (OK/Cancel)" : "",
              MessageText(n).c_str(), named.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int Popup_Kind() { return gPopup.kind.load(); }
void Popup_ReturnToEditor() { gPopup.kind = POPUP_EDITOR; }
void Popup_Drop() { gPopup.kind = POPUP_NONE; }
void Popup_StageKind(int kind) { gPopup.kind = kind; }

void Popup_ResetState() {
  // A fresh record in place (the atomic words make it uncopyable); the
  // widgets are made once and stay.
  const PopupWidgets widgets = gPopup.widgets;
  std::destroy_at(&gPopup);
  std::construct_at(&gPopup);
  gPopup.widgets = widgets;
}

void Popup_SetNumberState(int state) { gPopup.numberState = state; }
void Popup_SetChoiceState(int state) { gPopup.choiceState = state; }
void Popup_SetEditorState(int state) { gPopup.editorState = state; }
void Popup_SetTextState(int state) { gPopup.textState = state; }

int Popup_SubState(int kind) {
  switch (kind) {
    case POPUP_NUMBER: return gPopup.numberState.load();
    case POPUP_CHOICE: return gPopup.choiceState.load();
    case POPUP_EDITOR: return gPopup.editorState.load();
    case POPUP_TEXT: return gPopup.textState.load();
    default: return POPUP_LIVE;
  }
}

WM_HWIN Popup_ChoiceButton(int k) {
  return k >= 0 && k < CHOICE_VISIBLE ? gPopup.widgets.choiceButtons[static_cast<size_t>(k)] : 0;
}
WM_HWIN Popup_ChoiceScrollBar() { return gPopup.widgets.choiceScrollBar; }
WM_HWIN Popup_TextEdit() { return gPopup.widgets.textEdit; }
WM_HWIN Popup_EditorWidget() { return gPopup.widgets.editor; }
WM_HWIN Popup_NumberEdit() { return gPopup.widgets.numberEdit; }
WM_HWIN Popup_TextFrame() { return gPopup.widgets.textFrame; }

void Popup_Poll() {
  switch (gPopup.kind.load()) {
    case POPUP_NUMBER:
      switch (gPopup.numberState.load()) {
        case POPUP_LIVE: Popup_NumberTrack(); break;
        case POPUP_ACCEPT: Popup_NumberAccept(); break;
        case POPUP_CANCEL: Popup_NumberCancel(); break;
        default: break;
      }
      break;
    case POPUP_CHOICE:
      switch (gPopup.choiceState.load()) {
        case POPUP_LIVE: Popup_ChoiceTrack(); break;
        case POPUP_UP: Popup_ChoiceUp(); break;
        case POPUP_DOWN: Popup_ChoiceDown(); break;
        case POPUP_ACCEPT: Popup_ChoiceAccept(); break;
        case POPUP_CANCEL: Popup_ChoiceCancel(); break;
        default: break;
      }
      break;
    case POPUP_EDITOR:
      switch (gPopup.editorState.load()) {
        case POPUP_LIVE: Popup_EditorTrack(); break;
        case POPUP_FINISH: Popup_EditorFinish(); break;
        case POPUP_CANCEL: Popup_EditorCancel(); break;
        default: break;
      }
      break;
    case POPUP_TEXT:
      switch (gPopup.textState.load()) {
        case POPUP_LIVE: Popup_TextTrack(); break;
        case POPUP_ACCEPT: Popup_TextAccept(); break;
        case POPUP_CANCEL: Popup_TextCancel(); break;
        default: break;
      }
      break;
    default: break;
  }
}

int Popup_MessageBoxesOpen() { return gMsgBoxOpen.load(); }
int Popup_MessageBoxText() { return gPopup.msgBoxText; }

namespace {

int ShowMessageBox(int n, int withCancel, std::string_view name, bool ofRun = false) {
  if (WM_GetDesktopWindow() == 0) return AnswerWithoutInterface(n, withCancel, name);
  Io_SetDriverSwitch(0);
  // The words are set and the box made under one lock hold, so a box opened
  // by another thread meanwhile cannot swap the texts; the modal wait then
  // releases the lock.
  GUI_Lock();
  ++gMsgBoxOpen;
  gPopup.msgBoxText = n;
  gPopup.msgBoxWithCancel = withCancel;
  gPopup.msgBoxName = name;
  gPopup.msgBoxOfRun = ofRun ? 1 : 0;
  const int r = GUI_ExecDialogBox(gMessageBoxDialogRes, 6, Popup_MessageBoxProc, 0, 0, 0);
  gPopup.msgBoxOfRun = 0;
  std::erase_if(gPopup.runBoxes, [](WM_HWIN box) { return !WM_IsWindow(box); });
  --gMsgBoxOpen;
  GUI_Unlock();
  return r;
}

}  // namespace

int Popup_MessageBox(int n, int withCancel) { return ShowMessageBox(n, withCancel, {}); }

RunBoxAnswer Popup_RunMessageBox(int n) {
  const int r = ShowMessageBox(n, 0, {}, true);
  return r == static_cast<int>(RunBoxAnswer::Stopped) ? RunBoxAnswer::Stopped : RunBoxAnswer::Ok;
}

void Popup_StopRunBoxes() {
  GUI_Lock();
  EndRunBoxesStopped();
  GUI_Unlock();
}

int Popup_MessageBoxNamed(int n, std::string_view name) { return ShowMessageBox(n, 0, name); }

int Popup_FailureBox(int n, std::string_view name) {
  std::string line = std::string(Lang_Text(n)) + " " + std::string(name);
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
  Msg_AppendMarked(1, line.c_str(), 1);
  return ShowMessageBox(n, 0, name);
}

void Popup_MessageBoxProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_INIT_DIALOG: InitMessageBox(msg->hWin); break;
    case WM_KEY: {
      const auto& k = *static_cast<const WM_KEY_INFO*>(msg->Data.p);
      if (k.Key == KEY_STOP)
        MessageBoxStopKey(msg, k);
      else if (k.Key == KEY_PAUSE || k.Key == KEY_EXT8)
        WM_DefaultProc(msg);  // a hold acts over every box, which stays for its answer
      else
        MessageBoxKey(msg->hWin, k);
      break;
    }
    default: WM_DefaultProc(msg); break;
  }
}

void Popup_CreateWidgets() {
  PopupWidgets& w = gPopup.widgets;
  const WM_HWIN desktop = WM_GetDesktopWindow();
  for (int k = 0; k < CHOICE_VISIBLE; ++k) {
    const WM_HWIN b = BUTTON_CreateEx(600, 600, 80, 20, desktop, WM_CF_SHOW | WM_CF_MEMDEV | WM_CF_STAYONTOP, 0,
                                      368 + k);
    BUTTON_SetFont(b, &FontGb24);
    BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
    BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, 0x004080);
    WM_HideWindow(b);
    w.choiceButtons[static_cast<size_t>(k)] = b;
  }
  w.choiceScrollBar = SCROLLBAR_CreateEx(600, 600, 80, 20, desktop, WM_CF_STAYONTOP, SCROLLBAR_CF_VERTICAL, 0);
  w.textEdit = EDIT_CreateEx(600, 600, 62, 20, desktop, WM_CF_HIDE, 0, 0, 80);
  SetupEdit(w.textEdit, kTextLeftVCenter);
  WM_DisableWindow(w.textEdit);
  w.editor = MULTIEDIT_CreateEx(600, 600, 62, 20, desktop, WM_CF_HIDE, 0, 0, 0, "");
  MULTIEDIT_SetFont(w.editor, &FontGb24);
  MULTIEDIT_SetReadOnly(w.editor, 0);
  WM_DisableWindow(w.editor);
  w.numberEdit = EDIT_CreateEx(600, 600, 62, 20, desktop, WM_CF_HIDE, 0, 0, 11);
  SetupEdit(w.numberEdit, kTextRightVCenter);
  WM_DisableWindow(w.numberEdit);
}

WM_HWIN Popup_CreateTextFrame() {
  const WM_HWIN frame =
      GUI_CreateDialogBox(gTextFrameDialogRes, 5, Popup_TextFrameProc, WM_GetDesktopWindow(), 0, 0);
  gPopup.widgets.textFrame = frame;
  WM_HideWindow(frame);
  WM_DisableWindow(frame);
  return frame;
}

// The buttons are hints only (OK shown as the one Enter presses): Enter and
// Escape pass on to the desktop.
void Popup_TextFrameProc(WM_MESSAGE* msg) {
  const WM_HWIN frame = msg->hWin;
  switch (msg->MsgId) {
    case WM_INIT_DIALOG: {
      FRAMEWIN_SetClientColor(frame, GUI_GRAY);
      FRAMEWIN_SetFont(frame, &FontGb18);
      SetupEdit(WM_GetDialogItem(frame, POPUP_ID_TEXT_EDIT), kTextLeftVCenter);
      const WM_HWIN no = WM_GetDialogItem(frame, POPUP_ID_TEXT_CANCEL);
      const WM_HWIN yes = WM_GetDialogItem(frame, POPUP_ID_TEXT_OK);
      BUTTON_SetFont(no, &FontGb18);
      BUTTON_SetFont(yes, &FontGb18);
      TEXT_SetFont(WM_GetDialogItem(frame, POPUP_ID_TEXT_PROMPT), &FontGb18);
      BUTTON_SetText(no, Lang_Text(TEXT_INPUT_CANCEL));
      BUTTON_SetText(yes, Lang_Text(TEXT_INPUT_OK));
      MarkEnterButton(yes);  // Enter accepts the input
      break;
    }
    case WM_PAINT: break;
    default: WM_DefaultProc(msg); break;
  }
}
