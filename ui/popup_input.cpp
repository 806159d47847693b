// The number input (a numeric edit placed over the field it edits) and the
// text input (a plain edit, or the titled frame with a prompt): the encoder
// moves the cursor, keys edit through the edit widget, Enter accepts and
// Escape cancels.
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "core/control/status_poll.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/TEXT.h"
#include "ui/popup.h"
#include "ui/popup_state.h"

namespace {

constexpr int kParkedX = 600;
constexpr int kParkedY = 600;

NumberInput& Number() { return gPopup.number; }
TextInput& Text() { return gPopup.text; }
WM_HWIN NumberEdit() { return gPopup.widgets.numberEdit; }
WM_HWIN PlainEdit() { return gPopup.widgets.textEdit; }
WM_HWIN Frame() { return gPopup.widgets.textFrame; }

const GUI_FONT* NumberFont(int font) { return font == 42 ? &FontDro48 : &FontGb24; }

// Null: the font stays as it was.
const GUI_FONT* TextFont(int font, bool titled) {
  switch (font) {
    case 0: return &GUI_Font24B_ASCII;
    case 1: return &FontGb24;
    case 32: return titled ? nullptr : &GUI_Font32B_ASCII;
    default: return nullptr;
  }
}

WM_HWIN FrameEdit() { return WM_GetDialogItem(Frame(), POPUP_ID_TEXT_EDIT); }
WM_HWIN TextEditInUse() { return Text().titled == 1 ? FrameEdit() : PlainEdit(); }

void ParkEdit(WM_HWIN edit, int x, int y) {
  WM_HideWindow(edit);
  WM_DisableWindow(edit);
  WM_MoveTo(edit, x, y);
}

void PlaceEdit(WM_HWIN edit, int x, int y, int w, int h) {
  WM_MoveTo(edit, x, y);
  WM_SetSize(edit, w, h);
  WM_ShowWindow(edit);
  WM_EnableWindow(edit);
  WM_SetFocus(edit);
}

// A NaN value or limit counts as 0; others are kept within single precision
// (the kit saturates the scaled value).
double Finite(double v) {
  return std::isnan(v) ? 0.0 : std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
}

// Moves the cursor to the count pulled into 0..last and remembers it.
void TrackCursor(WM_HWIN edit, int last, int* remembered) {
  int v = gEncoderCount.load();
  if (v < 0) {
    v = 0;
    Io_SetEncoderCount(0);
  } else if (v > last) {
    v = last;
    Io_SetEncoderCount(last);
  }
  if (v != *remembered) {
    EDIT_SetCursorAtChar(edit, v);
    *remembered = v;
  }
}

void CloseNumber(int ok) {
  Io_SetEncoderCount(gPopup.savedCount);
  gPopup.kind = POPUP_NONE;
  const double value = Number().isFloat == 1 ? static_cast<double>(EDIT_GetFloatValue(NumberEdit()))
                                           : static_cast<double>(EDIT_GetValue(NumberEdit()));
  ParkEdit(NumberEdit(), kParkedX, kParkedY);
  const NumberCallback cb = Number().callback;
  Number().callback = nullptr;
  if (cb) cb(ok, ok ? value : 0.0, Number().context);
}

// The titled edit (where passwords are typed) is wiped before the callback,
// which may open the next prompt in it, and the copy handed to the callback
// after it: no typed text stays behind in memory.
void CloseText(int ok) {
  Io_SetEncoderCount(gPopup.savedCount);
  gPopup.kind = POPUP_NONE;
  char text[POPUP_TEXT_RESULT_SIZE] = {};
  if (ok) EDIT_GetText(TextEditInUse(), text, sizeof text);
  KitPatch_EditWipe(FrameEdit());
  ParkEdit(PlainEdit(), kParkedX, kParkedY);
  ParkEdit(Frame(), LCD_XSIZE, LCD_YSIZE);
  EDIT_SetPasswordMode(FrameEdit(), 0);
  const TextCallback cb = Text().callback;
  Text().callback = nullptr;
  if (cb) cb(ok, text, Text().context);
  explicit_bzero(text, sizeof text);
}

// The count starts at the cursor after the text.
void OpenTextCommon() {
  Io_SetEncoderCount(EDIT_GetNumChars(TextEditInUse()));
  gPopup.textState = POPUP_LIVE;
  gPopup.kind = POPUP_TEXT;
}

}  // namespace

void Popup_OpenNumber(int font, int isFloat, double value, double min, double max, int cursor, int maxLen, int x,
                      int y, int w, int h, NumberCallback cb, int context) {
  Number().callback = cb;
  Number().context = context;
  Number().isFloat = isFloat;
  EDIT_SetFont(NumberEdit(), NumberFont(font));
  EDIT_SetMaxLen(NumberEdit(), maxLen);
  double lo = Finite(min);
  double hi = Finite(max);
  if (lo > hi) std::swap(lo, hi);
  const double v = std::isfinite(value) ? std::clamp(value, lo, hi) : std::clamp(0.0, lo, hi);
  EDIT_SetFloatMode(NumberEdit(), static_cast<float>(v), static_cast<float>(lo), static_cast<float>(hi),
                    isFloat == 1 ? 3 : 0, GUI_EDIT_SIGNED);
  const int saved = gEncoderCount.load();
  EDIT_SetCursorAtChar(NumberEdit(), cursor);
  Io_SetEncoderCount(EDIT_GetCursorCharPos(NumberEdit()));
  PlaceEdit(NumberEdit(), x, y, w, h);
  gPopup.savedCount = saved;
  gPopup.numberState = POPUP_LIVE;
  gPopup.kind = POPUP_NUMBER;
}

int Popup_NumberIsFloat() { return Number().isFloat; }

void Popup_NumberTrack() { TrackCursor(NumberEdit(), EDIT_GetNumChars(NumberEdit()) - 1, &Number().cursor); }
void Popup_NumberAccept() { CloseNumber(1); }
void Popup_NumberCancel() { CloseNumber(0); }

void Popup_OpenText(int font, const char* text, int maxLen, int x, int y, int w, int h, TextCallback cb,
                    int context) {
  Text().callback = cb;
  Text().context = context;
  Text().titled = 0;
  EDIT_SetMaxLen(PlainEdit(), std::min(maxLen, POPUP_TEXT_MAX_CHARS));
  if (const GUI_FONT* f = TextFont(font, false)) EDIT_SetFont(PlainEdit(), f);
  gPopup.savedCount = gEncoderCount.load();
  EDIT_SetText(PlainEdit(), text ? text : "");
  PlaceEdit(PlainEdit(), x, y, w, h);
  OpenTextCommon();
}

void Popup_OpenTitledText(int title, int prompt, int font, const char* text, int maxLen, TextCallback cb,
                          int context) {
  Popup_OpenTitledTextPrompt(title, Lang_Text(prompt), font, text, maxLen, cb, context);
}

void Popup_OpenTitledTextPrompt(int title, const char* prompt, int font, const char* text, int maxLen,
                                TextCallback cb, int context) {
  Text().callback = cb;
  Text().context = context;
  WM_MoveTo(Frame(), 312, 160);
  FRAMEWIN_SetText(Frame(), Lang_Text(title));
  const WM_HWIN edit = FrameEdit();
  EDIT_SetMaxLen(edit, std::min(maxLen, POPUP_TEXT_MAX_CHARS));
  if (const GUI_FONT* f = TextFont(font, true)) EDIT_SetFont(edit, f);
  Text().titled = 1;
  TEXT_SetText(WM_GetDialogItem(Frame(), POPUP_ID_TEXT_PROMPT), prompt != nullptr ? prompt : "");
  EDIT_SetPasswordMode(edit, Text().maskNext);
  Text().maskNext = 0;
  gPopup.savedCount = gEncoderCount.load();
  WM_ShowWindow(Frame());
  WM_EnableWindow(Frame());
  WM_SetFocus(Frame());
  WM_EnableWindow(edit);
  EDIT_SetText(edit, text ? text : "");
  WM_SetFocus(edit);
  OpenTextCommon();
}

void Popup_SetText(const char* text) {
  EDIT_SetText(PlainEdit(), text ? text : "");
  WM_InvalidateWindow(PlainEdit());
  // Only the GUI thread paints; elsewhere the next run shows it.
  if (GUI_IsGuiThread()) GUI_Exec();
}

void Popup_SetTextMasked(int on) { Text().maskNext = on != 0 ? 1 : 0; }

void Popup_TextTrack() {
  const WM_HWIN edit = TextEditInUse();
  TrackCursor(edit, EDIT_GetNumChars(edit), &Text().cursor);
}

void Popup_TextAccept() { CloseText(1); }
void Popup_TextCancel() { CloseText(0); }
