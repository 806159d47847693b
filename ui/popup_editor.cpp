// The editor pop-up: one block of a program in the multi-line edit over most
// of the screen; the encoder moves the cursor along the current line, and a
// finish or a cancel calls the opener once.
#include <cmath>
#include <cstdint>

#include "core/control/status_poll.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/MULTIEDIT.h"
#include "ui/keypad.h"
#include "ui/popup.h"

EditorCallback gEditorCallback = nullptr;
int gEditorContext = 0;
int gEditorCursor = 0;

namespace {

constexpr int kParkedX = 1280;
constexpr int kParkedY = 1323;

// Openings so far: a finish callback that reopens the editor keeps it open.
int gEditorOpenings = 0;

int (*gDropsEditsHook)() = nullptr;

void Display(const char* text, int x, int y, int w, int h) {
  WM_MoveTo(gEditorWidget, Editor_GridToScreenX(x), Editor_GridToScreenY(y));
  WM_SetSize(gEditorWidget, Editor_GridToScreenX(w), Editor_GridToScreenY(h));
  MULTIEDIT_SetText(gEditorWidget, "");
  MULTIEDIT_SetText(gEditorWidget, text ? text : "");
  MULTIEDIT_SetCursorOffset(gEditorWidget, 0);
  WM_ShowWindow(gEditorWidget);
  WM_EnableWindow(gEditorWidget);
  WM_SetFocus(gEditorWidget);
}

void Park() {
  Io_SetEncoderCount(gPopupSavedCount);
  WM_HideWindow(gEditorWidget);
  WM_DisableWindow(gEditorWidget);
  WM_MoveTo(gEditorWidget, kParkedX, kParkedY);
  Keypad_Hide();
}

}  // namespace

void Popup_SetEditorCancelHook(int (*dropsEdits)()) { gDropsEditsHook = dropsEdits; }

void Popup_OpenEditor(const char* text, int x, int y, int w, int h, EditorCallback cb, int context) {
  ++gEditorOpenings;
  gEditorCallback = cb;
  gEditorContext = context;
  gPopupSavedCount = gEncoderCount.load();
  Display(text, x, y, w, h);
  Io_SetEncoderCount(MULTIEDIT_GetCursorCharPos(gEditorWidget));
  gEditorSubState = POPUP_LIVE;
  gPopupKind = POPUP_EDITOR;
}

void Popup_PlaceEditor(const char* text, int x, int y, int w, int h) { Display(text, x, y, w, h); }

void Popup_EditorTrack() {
  int c = gEncoderCount.load();
  if (c == gEditorCursor) return;
  int first = 0;
  int last = 0;
  KitPatch_MultiEditGetLineSpan(gEditorWidget, &first, &last);
  if (c < first) {
    c = first;
    Io_SetEncoderCount(first);
  } else if (c > last) {
    c = last;
    Io_SetEncoderCount(last);
  }
  if (c != gEditorCursor) {
    MULTIEDIT_SetCursorOffset(gEditorWidget, c);
    gEditorCursor = c;
  }
}

// The kind stays POPUP_EDITOR while the callback runs (the program editor
// saves then).
void Popup_EditorFinish() {
  Park();
  const int openings = gEditorOpenings;
  const EditorCallback cb = gEditorCallback;
  gEditorCallback = nullptr;
  if (cb) cb(1, gEditorContext);
  if (gEditorOpenings == openings && gPopupKind.load() == POPUP_EDITOR) gPopupKind = POPUP_NONE;
}

// Edits the cancel hook drops (a USB file's) go without asking; otherwise
// the box asks whether to save (OK saves through the callback with 1).
void Popup_EditorCancel() {
  Park();
  gPopupKind = POPUP_NONE;
  const EditorCallback cb = gEditorCallback;
  gEditorCallback = nullptr;
  if (!cb) return;
  const int context = gEditorContext;
  if (gDropsEditsHook != nullptr && gDropsEditsHook() != 0) {
    cb(0, context);
    return;
  }
  cb(Popup_MessageBox(TEXT_SAVE_ASK, 1) == 0 ? 1 : 0, context);
}
