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
#include "ui/popup_state.h"

namespace {

constexpr int kParkedX = 1280;
constexpr int kParkedY = 1323;

int (*gDropsEditsHook)() = nullptr;

EditorInput& Input() { return gPopup.editor; }
WM_HWIN Widget() { return gPopup.widgets.editor; }

void Display(const char* text, int x, int y, int w, int h) {
  WM_MoveTo(Widget(), Editor_GridToScreenX(x), Editor_GridToScreenY(y));
  WM_SetSize(Widget(), Editor_GridToScreenX(w), Editor_GridToScreenY(h));
  MULTIEDIT_SetText(Widget(), "");
  MULTIEDIT_SetText(Widget(), text ? text : "");
  MULTIEDIT_SetCursorOffset(Widget(), 0);
  WM_ShowWindow(Widget());
  WM_EnableWindow(Widget());
  WM_SetFocus(Widget());
}

void Park() {
  Io_SetEncoderCount(gPopup.savedCount);
  WM_HideWindow(Widget());
  WM_DisableWindow(Widget());
  WM_MoveTo(Widget(), kParkedX, kParkedY);
  Keypad_Hide();
}

}  // namespace

void Popup_SetEditorCancelHook(int (*dropsEdits)()) { gDropsEditsHook = dropsEdits; }

void Popup_OpenEditor(const char* text, int x, int y, int w, int h, EditorCallback cb, int context) {
  ++Input().openings;
  Input().callback = cb;
  Input().context = context;
  gPopup.savedCount = gEncoderCount.load();
  Display(text, x, y, w, h);
  Io_SetEncoderCount(MULTIEDIT_GetCursorCharPos(Widget()));
  gPopup.editorState = POPUP_LIVE;
  gPopup.kind = POPUP_EDITOR;
}

void Popup_PlaceEditor(const char* text, int x, int y, int w, int h) { Display(text, x, y, w, h); }

void Popup_EditorTrack() {
  int c = gEncoderCount.load();
  if (c == Input().cursor) return;
  int first = 0;
  int last = 0;
  KitPatch_MultiEditGetLineSpan(Widget(), &first, &last);
  if (c < first) {
    c = first;
    Io_SetEncoderCount(first);
  } else if (c > last) {
    c = last;
    Io_SetEncoderCount(last);
  }
  if (c != Input().cursor) {
    MULTIEDIT_SetCursorOffset(Widget(), c);
    Input().cursor = c;
  }
}

// The kind stays POPUP_EDITOR while the callback runs (the program editor
// saves then).
void Popup_EditorFinish() {
  Park();
  const int openings = Input().openings;
  const EditorCallback cb = Input().callback;
  Input().callback = nullptr;
  if (cb) cb(1, Input().context);
  if (Input().openings == openings && gPopup.kind.load() == POPUP_EDITOR) gPopup.kind = POPUP_NONE;
}

// Edits the cancel hook drops (a USB file's) go without asking; otherwise
// the box asks whether to save (OK saves through the callback with 1).
void Popup_EditorCancel() {
  Park();
  gPopup.kind = POPUP_NONE;
  const EditorCallback cb = Input().callback;
  Input().callback = nullptr;
  if (!cb) return;
  const int context = Input().context;
  if (gDropsEditsHook != nullptr && gDropsEditsHook() != 0) {
    cb(0, context);
    return;
  }
  cb(Popup_MessageBox(TEXT_SAVE_ASK, 1) == 0 ? 1 : 0, context);
}
