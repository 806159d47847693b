// The on-screen keypad: a frame of twelve buttons labelled with the current
// typing layout of the panel's keys. A display only: clicks do nothing.
#include "ui/keypad.h"

#include <array>

#include "core/machine/text_numbers.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/TEXT.h"

// Builds a frame of twelve labelled buttons once, hidden and disabled, and afterwards only moves,
// shows, hides and relabels it. The layout word gKeyShift links the display to the key input: the
// labels are redrawn from it, while the key thread maps keys by it. Keypad_Create has to run
// before the other calls, since they all work on the handle it stores. Showing and hiding both put
// the layout back to 0.
std::atomic<int> gKeypadPresent{0};
std::atomic<int> gKeyShift{0};
std::atomic<int> gEditorSidePanel{0};
WM_HWIN gKeypad = 0;

namespace {

constexpr int kKeys = 12;
constexpr int kShownX = 745;
constexpr int kShownY = 45;

// First index is the layout in gKeyShift, second the key from top left, row by row; layout 1, key
// 4 reads "5 Y".
constexpr std::array<std::array<const char*, kKeys>, 3> kLabels = {{
    {"7", "8", "9", "4", "5", "6", "1", "2", "3", "-", "0", "."},
    {"7 G", "8 F", "9 S", "4 X", "5 Y", "6 Z", "1 A", "2 B", "3 C", "- M", "0 P", ". T"},
    {"7 I", "8 J", "9 K", "4 R", "5 #", "6 +", "1 =", "2 *", "3 /", "- [", "0 ]", ". sp"},
}};

// Key k sits in row k / 3 and column k % 3.
constexpr GUI_WIDGET_CREATE_INFO KeyRow(int k) {
  // Key 5 is in row 1, column 2, so it lands at x = 16 + 2 * 88 = 192 and y = 32 + 77 = 109.
  return {BUTTON_CreateIndirect, "", KEYPAD_ID_KEY_0 + k, 16 + (k % 3) * 88, 32 + (k / 3) * 77, 70, 60, 0, 0};
}
const GUI_WIDGET_CREATE_INFO gKeypadDialogRes[] = {
    {FRAMEWIN_CreateIndirect, "KEYPAD", 2066, kShownX, kShownY, 280, 466, FRAMEWIN_CF_ACTIVE, 0},
    KeyRow(0), KeyRow(1), KeyRow(2), KeyRow(3), KeyRow(4), KeyRow(5),
    KeyRow(6), KeyRow(7), KeyRow(8), KeyRow(9), KeyRow(10), KeyRow(11),
    {TEXT_CreateIndirect, "", KEYPAD_ID_HINT, 16, 362, 200, 25, 0, 0},
};

WM_HWIN KeyButton(WM_HWIN pad, int k) { return WM_GetDialogItem(pad, KEYPAD_ID_KEY_0 + k); }

void Relabel(WM_HWIN pad) {
  const int layout = gKeyShift.load();
  // A layout outside 0..2 would index past kLabels, so the old labels stay.
  if (layout < 0 || layout > 2) return;
  for (int k = 0; k < kKeys; ++k) BUTTON_SetText(KeyButton(pad, k), kLabels[static_cast<size_t>(layout)][static_cast<size_t>(k)]);
}

}  // namespace

WM_HWIN Keypad_Create() {
  gKeypad = GUI_CreateDialogBox(gKeypadDialogRes, static_cast<int>(std::size(gKeypadDialogRes)), Keypad_Proc,
                                WM_GetDesktopWindow(), 0, 0);
  WM_HideWindow(gKeypad);
  WM_DisableWindow(gKeypad);
  return gKeypad;
}

void Keypad_Proc(WM_MESSAGE* msg) {
  // The kit sends WM_INIT_DIALOG while the dialog is still being created, before gKeypad is
  // assigned, so the handle must come from the message.
  const WM_HWIN pad = msg->hWin;
  switch (msg->MsgId) {
    case WM_INIT_DIALOG:
      FRAMEWIN_SetClientColor(pad, GUI_BLACK);
      FRAMEWIN_SetFont(pad, &FontGb24);
      FRAMEWIN_SetBarColor(pad, 0, GUI_BLUE);
      FRAMEWIN_SetTextAlign(pad, GUI_TA_HCENTER);
      for (int k = 0; k < kKeys; ++k) {
        const WM_HWIN b = KeyButton(pad, k);
        BUTTON_SetText(b, kLabels[0][static_cast<size_t>(k)]);
        BUTTON_SetFont(b, &GUI_Font32_ASCII);
        for (const int state : {BUTTON_CI_UNPRESSED, BUTTON_CI_PRESSED}) {
          BUTTON_SetTextColor(b, state, GUI_WHITE);
          BUTTON_SetBkColor(b, state, GUI_BLUE);
        }
      }
      {
        const WM_HWIN hint = WM_GetDialogItem(pad, KEYPAD_ID_HINT);
        TEXT_SetFont(hint, &FontGb24);
        TEXT_SetBkColor(hint, GUI_BLACK);
        TEXT_SetTextColor(hint, GUI_GREEN);
        TEXT_SetText(hint, Lang_Text(TEXT_KEYPAD_HINT));
      }
      break;
    case WM_PAINT: break;
    default: WM_DefaultProc(msg); break;
  }
}

void Keypad_Show() {
  if (gKeypadPresent.load() == 0) return;
  WM_MoveTo(gKeypad, kShownX, kShownY);
  FRAMEWIN_SetText(gKeypad, Lang_Text(TEXT_KEYPAD_TITLE));
  WM_ShowWindow(gKeypad);
  WM_EnableWindow(gKeypad);
  gKeyShift = 0;
  Relabel(gKeypad);
}

void Keypad_Hide() {
  if (gKeypadPresent.load() == 0) return;
  WM_HideWindow(gKeypad);
  WM_DisableWindow(gKeypad);
  WM_MoveTo(gKeypad, LCD_XSIZE, LCD_YSIZE);
  // The buttons keep their old labels here; the next Keypad_Show relabels them.
  gKeyShift = 0;
}

void Keypad_NextLayout() {
  // Load and store are separate steps, which holds only while one thread writes the layout; from 2
  // it wraps as (2 + 1) % 3 = 0.
  gKeyShift = (gKeyShift.load() + 1) % 3;
  Relabel(gKeypad);
}
