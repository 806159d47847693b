// Pop-ups of the operator interface: the modal message box and the four
// non-modal inputs (number, choice list, editor, text) that share one open
// kind, per-kind sub-states acted on by the main loop's poll, the saved
// encoder count and one callback per opening. Core, interpreter and planner
// call the message box from the GUI thread and from the program-run thread.
// The pop-ups keep their words in one record (ui/popup_state.h); others read
// them through the functions below.
#pragma once

#include <cmath>
#include <string_view>

#include "platform/kit/WM.h"

enum class RunBoxAnswer : int;  // interp/exec/macro_vars.h

// ---- Framework (ui/popup.cpp).

// The open non-modal pop-up (POPUP_NONE: none). The GUI thread sets it; the
// key thread and the USB check read it. Any thread.
enum PopupKind : int { POPUP_NONE = 0, POPUP_NUMBER, POPUP_CHOICE, POPUP_EDITOR, POPUP_TEXT };
int Popup_Kind();
// The editor is the open pop-up again, after a pop-up opened over it has
// closed (the callers give it the focus back or cancel it). GUI thread.
void Popup_ReturnToEditor();
// The open pop-up is no longer served (the screen under it has gone): the
// kind becomes POPUP_NONE; its widgets and callback stay as they were and
// nothing is called. GUI thread.
void Popup_Drop();
// Tests: the words as at start-up (no pop-up open, every sub-state live, no
// list, callback or cursor); the widgets stay.
void Popup_ResetState();
// Tests: the kind as if a pop-up of that kind were open (nothing shown).
void Popup_StageKind(int kind);

// Sub-state requests, acted on at the next Popup_Poll. A value a kind has no
// handler for leaves the pop-up as it is.
inline constexpr int POPUP_LIVE = 0;  // follow the encoder count
inline constexpr int POPUP_LEFT = 1;
inline constexpr int POPUP_RIGHT = 2;
inline constexpr int POPUP_UP = 3;
inline constexpr int POPUP_DOWN = 4;
inline constexpr int POPUP_FINISH = 6;
inline constexpr int POPUP_ACCEPT = 7;
inline constexpr int POPUP_CANCEL = 8;  // closes the input as if the operator cancelled it
// Any thread.
void Popup_SetNumberState(int state);
void Popup_SetChoiceState(int state);
void Popup_SetEditorState(int state);
void Popup_SetTextState(int state);
// The sub-state request of a kind (POPUP_LIVE for POPUP_NONE and others).
// Any thread.
int Popup_SubState(int kind);

// One pass of the open pop-up's state machine; the main loop calls it
// instead of the screen's update while a pop-up is open. GUI thread.
void Popup_Poll();

// Message boxes open now, on any thread. Any thread.
int Popup_MessageBoxesOpen();
// The text number of the message box being made or last made (-1: the
// operator message). Under the kit lock.
int Popup_MessageBoxText();

// Shows language text n (or the operator message text when n is -1), broken
// into lines at "/", with OK and, when withCancel is 1, Cancel; switches the
// driver switch off first. Returns 0 for OK (Enter), 1 for Cancel (Escape)
// once the operator closes the box (the one way a box's answer comes back);
// the calling thread waits until then. Any
// thread; the GUI thread serves the box. Without an operator interface (no
// kit started) the text is printed and the box answers OK at once.
int Popup_MessageBox(int n, int withCancel);
// The box a run waits in (the operator message of #1505, the tool check of
// a resume or a start from a line): text n as Popup_MessageBox, OK only.
// Escape does not close it; a Stop key closes it as it stops the machine.
// RunBoxAnswer::Ok (Enter) or ::Stopped (interp/exec/macro_vars.h). Any
// thread but the GUI thread's own key delivery.
RunBoxAnswer Popup_RunMessageBox(int n);
// Closes every box a run waits in as stopped (a stop stands: the run must
// end, not wait for the operator's Enter). Any thread; takes the kit lock.
void Popup_StopRunBoxes();
// A failure box: text n, then the file it concerns on a line of its own
// (kept whole: a path's "/" does not break it; a name too wide for the box
// is cut at its start, so the file's own name stays). OK only.
int Popup_MessageBoxNamed(int n, std::string_view name);
// The same box for a failure the operator asked about, with its ring line
// (text n, the name; alarm-marked), so the message list keeps it.
int Popup_FailureBox(int n, std::string_view name);
void Popup_MessageBoxProc(WM_MESSAGE* msg);

// The widgets made once at start-up and reused: parked hidden until a
// pop-up places them (0 before they are made).
inline constexpr int CHOICE_VISIBLE = 8;
// Choice button k (0..7, ids 368-375; 0 for others).
WM_HWIN Popup_ChoiceButton(int k);
WM_HWIN Popup_ChoiceScrollBar();
WM_HWIN Popup_TextEdit();
// The editor pop-up's multi-line edit; the program editor and the teach-in
// edit its text through it.
WM_HWIN Popup_EditorWidget();
WM_HWIN Popup_NumberEdit();
WM_HWIN Popup_TextFrame();
// Makes the choice buttons, the scroll bar and the three edits.
void Popup_CreateWidgets();
// Makes the titled text input's frame, hidden and disabled.
WM_HWIN Popup_CreateTextFrame();
void Popup_TextFrameProc(WM_MESSAGE* msg);

// ---- Choice list (ui/popup_choice.cpp).

inline constexpr int CHOICE_MAX_ITEMS = 30;
inline constexpr int CHOICE_TEXT_LEN = 30;    // 29 bytes and the terminator
inline constexpr int CHOICE_LEFT_ALIGN = 100;  // n > 100: n - 100 items, left-aligned
// context: what the opener passed with the list, handed back unchanged.
using ChoiceCallback = void (*)(int ok, int index, int context);
// The list last opened: its item count, highlighted item (-1 none), and
// item i's text ("" outside 0..29) and enable word (0 outside). GUI thread.
int Popup_ChoiceCount();
int Popup_ChoiceSelected();
const char* Popup_ChoiceText(int i);
int Popup_ChoiceEnabled(int i);

// Item i (0..29; others ignored): text cut to 29 bytes of whole characters.
void Popup_SetChoiceText(int i, const char* s);
void Popup_EnableChoice(int i, int on);
// Opens n items (1..30, or 101..130 left-aligned) highlighted on selected,
// buttons width x itemHeight from (x, y) down. Another n calls
// cb(0, 0, context) at once and logs one line.
void Popup_OpenChoice(int n, int selected, int x, int y, int width, int itemHeight, ChoiceCallback cb,
                      int context = 0);
void Popup_ChoiceSelect(int i, int relabel);
void Popup_ChoiceTrack();
void Popup_ChoiceUp();
void Popup_ChoiceDown();
void Popup_ChoiceAccept();
void Popup_ChoiceCancel();

// ---- Number and text inputs (ui/popup_input.cpp).

// context: what the opener passed with the input (which cell, which row),
// handed back unchanged.
using NumberCallback = void (*)(int ok, double value, int context);
using TextCallback = void (*)(int ok, const char* text, int context);
// 1 when the number input last opened keeps three decimals. GUI thread.
int Popup_NumberIsFloat();
inline constexpr int POPUP_TEXT_RESULT_SIZE = 80;  // 79 bytes of whole characters and the terminator
inline constexpr int POPUP_TEXT_MAX_CHARS = 79;
// Items of the text input frame: its edit, its prompt and the two hint
// buttons (Enter, Escape).
inline constexpr int POPUP_ID_TEXT_EDIT = 2261;
inline constexpr int POPUP_ID_TEXT_PROMPT = 2258;
inline constexpr int POPUP_ID_TEXT_OK = 1;
inline constexpr int POPUP_ID_TEXT_CANCEL = 2;

// Font argument: see docs/design.md (pop-ups). Limits pass through single
// precision; isFloat 1 keeps three decimals.
void Popup_OpenNumber(int font, int isFloat, double value, double min, double max, int cursor, int maxLen, int x,
                      int y, int w, int h, NumberCallback cb, int context = 0);
void Popup_OpenText(int font, const char* text, int maxLen, int x, int y, int w, int h, TextCallback cb,
                    int context = 0);
void Popup_OpenTitledText(int title, int prompt, int font, const char* text, int maxLen, TextCallback cb,
                          int context = 0);
// The same with a prompt of the opener's own ("Feed:", a parameter's name).
void Popup_OpenTitledTextPrompt(int title, const char* prompt, int font, const char* text, int maxLen,
                                TextCallback cb, int context = 0);
// Replaces the text of the plain text input and puts the cursor at its end
// (the code reader's result, an empty text before a scan). Any thread.
void Popup_SetText(const char* text);
// on 1: the next titled input shows '*' for each character (a password);
// cleared when that input closes.
void Popup_SetTextMasked(int on);
void Popup_NumberTrack();
void Popup_NumberAccept();
void Popup_NumberCancel();
void Popup_TextTrack();
void Popup_TextAccept();
void Popup_TextCancel();

// ---- Editor pop-up (ui/popup_editor.cpp).

using EditorCallback = void (*)(int ok, int context);
// The editor's layout grid, 480 x 272 units, and a grid x or y on the
// screen (rounded down).
inline constexpr int EDITOR_GRID_W = 480;
inline constexpr int EDITOR_GRID_H = 272;
inline int Editor_GridToScreenX(int x) {
  return static_cast<int>(std::floor(static_cast<double>(x) * LCD_XSIZE / EDITOR_GRID_W));
}
inline int Editor_GridToScreenY(int y) {
  return static_cast<int>(std::floor(static_cast<double>(y) * LCD_YSIZE / EDITOR_GRID_H));
}
// Geometry on the editor's grid. A finish calls cb(1, context); a cancel
// asks whether to save (OK: cb(1, context), else cb(0, context)) unless the
// cancel hook says the edits are dropped without asking (cb(0, context)).
void Popup_OpenEditor(const char* text, int x, int y, int w, int h, EditorCallback cb, int context = 0);
// Whether a cancel drops the edits without asking (1: a USB file). The file
// manager registers it when its window is made; none: a cancel asks. GUI
// thread.
void Popup_SetEditorCancelHook(int (*dropsEdits)());
void Popup_PlaceEditor(const char* text, int x, int y, int w, int h);
void Popup_EditorTrack();
void Popup_EditorFinish();
void Popup_EditorCancel();
