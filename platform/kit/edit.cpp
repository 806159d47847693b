// The EDIT widget: its window kind (look, key procedure, read-back) around
// the text model of edit_text, and the program's cursor setter and key
// handler of the single-line edit.
#include <algorithm>
#include <string>

#include "platform/kit/DIALOG.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/edit_text.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/wm_internal.h"

namespace {

// Gives each edit window an EditData record, paints it and passes keys to its text model. Setters
// go through Change and most getters through Read, which find the record by handle and window
// class. Typed keys and KitPatch_EditAddKey meet in ApplyKey, which updates the model, asks for a
// redraw and tells the parent when the value changed. Rules about length, cursor range and number
// format belong to the EditText functions, so the code here does not repeat them.
constexpr int kDefaultAlign = GUI_TA_LEFT | GUI_TA_VCENTER;
constexpr GUI_COLOR kFrameColor = 0x808080;
constexpr int kPad = 2;  // frame and one pixel of air

// Copied into an edit when it is created, so a later change does not reach existing edits.
const GUI_FONT* gDefaultFont = nullptr;
KitResetHook gReset([] { gDefaultFont = nullptr; });

// The colour pairs are indexed by the EDIT_CI state. Equality is defaulted and covers the base and
// the model too, so a field added here takes part in it without further work.
struct EditData : KitWidgetData {
  EditModel model;
  const GUI_FONT* font = nullptr;
  int align = kDefaultAlign;
  GUI_COLOR textColor[2] = {0x808080, GUI_BLACK};
  GUI_COLOR bkColor[2] = {0xC0C0C0, GUI_WHITE};
  bool operator==(const EditData&) const = default;
};

// An edit without a font of its own looks the kit default up at each use instead of storing it.
const GUI_FONT* FontOf(const EditData& d) { return d.font ? d.font : Kit_DefaultFont(); }

// chars counts characters, not bytes, and double-byte characters take two, hence the offset
// lookup. The width is measured in the font currently set, so GUI_SetFont has to come first.
int WidthOf(const std::string& s, int chars) {
  const std::string head = s.substr(0, static_cast<size_t>(GUI_DB_ByteOffset(s.c_str(), chars)));
  return GUI_GetStringDistX(head.c_str());
}

void Paint(KitWindow& w);
bool Key(KitWindow& w, const WM_KEY_INFO& key);
void Describe(const KitWindow& w, KitWinInfo& info);

const KitWidgetClass kEditClass{"EDIT", Paint, Key, Describe};

// Callers must test the result for null before using it.
EditData* DataOf(WM_HWIN h) { return Kit_Data<EditData>(h, kEditClass); }

void Paint(KitWindow& w) {
  const auto& d = static_cast<const EditData&>(*w.data);
  const int state = w.enabled ? EDIT_CI_ENABLED : EDIT_CI_DISABLED;
  const int xs = Kit_ClientWidth(w);
  const int ys = Kit_ClientHeight(w);
  GUI_SetBkColor(d.bkColor[state]);
  GUI_Clear();
  GUI_SetColor(kFrameColor);
  GUI_DrawHLine(0, 0, xs - 1);
  GUI_DrawHLine(ys - 1, 0, xs - 1);
  GUI_DrawVLine(0, 0, ys - 1);
  GUI_DrawVLine(xs - 1, 0, ys - 1);

  const GUI_FONT* font = FontOf(d);
  GUI_SetFont(font);
  const std::string shown = EditText_Shown(d.model);
  const int textW = GUI_GetStringDistX(shown.c_str());
  int x = kPad;
  // With xs 100 and a text 30 wide, right alignment starts at 68 and centring at 35. A text wider
  // than the box can give a negative start.
  if ((d.align & GUI_TA_HORIZONTAL) == GUI_TA_RIGHT) x = xs - kPad - textW;
  if ((d.align & GUI_TA_HORIZONTAL) == GUI_TA_HCENTER) x = (xs - textW) / 2;
  int y = kPad;
  if ((d.align & GUI_TA_VERTICAL) == GUI_TA_VCENTER) y = (ys - font->ySize) / 2;
  if ((d.align & GUI_TA_VERTICAL) == GUI_TA_BOTTOM) y = ys - kPad - font->ySize;

  // The cell under the cursor (a space's width behind the end).
  const bool cursorOn = w.enabled && Kit_HasFocus(w);
  // Measured on the shown string, so in password mode the cursor sits among the stars and the
  // character under it is a star too.
  const int cx = x + WidthOf(shown, d.model.cursor);
  const int cb = GUI_DB_ByteOffset(shown.c_str(), d.model.cursor);
  const int cn = GUI_DB_CharLen(shown.c_str() + cb);
  const std::string under = cn > 0 ? shown.substr(static_cast<size_t>(cb), static_cast<size_t>(cn)) : " ";
  const int cw = std::max(GUI_GetStringDistX(under.c_str()), 2);
  // Keep the cursor inside the box when the text is wider. Without a
  // cursor (a field that shows a value) the text stays where its alignment
  // puts it.
  const int shift = cursorOn ? std::max(0, cx + cw - (xs - kPad)) : 0;
  // With xs 100, cx 105 and a cell 8 wide, the cell would end at 113 while the limit is 98, so
  // text and cursor both move left by 15.
  x -= shift;

  // Text and cursor stay inside the frame.
  KitContext& ctx = Kit_Context();
  const bool hadClip = ctx.hasClip;
  const GUI_RECT savedClip = ctx.clip;
  const GUI_RECT inner{ctx.originX + 1, ctx.originY + 1, ctx.originX + xs - 2, ctx.originY + ys - 2};
  // Clip rectangles are in screen coordinates, so the origin is added. Intersecting with a clip
  // already set keeps this drawing from reaching beyond it.
  const GUI_RECT clip = hadClip ? Kit_Intersect(savedClip, inner) : inner;
  GUI_SetClipRect(&clip);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetColor(d.textColor[state]);
  GUI_DispStringAt(shown.c_str(), x, y);
  if (cursorOn) {
    // The cursor is a block in the text colour with its character drawn again in the background
    // colour. The second drawing is transparent, as otherwise its background would cover the
    // block.
    GUI_FillRect(cx - shift, y, cx - shift + cw - 1, y + font->ySize - 1);
    GUI_SetColor(d.bkColor[state]);
    GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
    GUI_DispStringAt(under.c_str(), cx - shift, y);
    GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  }
  // Later drawing must find the clip as it was; null stands for no clip.
  GUI_SetClipRect(hadClip ? &savedClip : nullptr);
}

// Acts on the key, redraws, notifies the parent of a changed value.
void ApplyKey(KitWindow& w, int key) {
  auto& d = static_cast<EditData&>(*w.data);
  const bool changed = EditText_AddKey(d.model, key);
  // Needed even when the value did not change, since the key may have moved the cursor. The parent
  // is told last, when the model already holds the new value.
  Kit_Invalidate(w);
  if (changed) Kit_NotifyParent(w, WM_NOTIFICATION_VALUE_CHANGED);
}

bool Key(KitWindow& w, const WM_KEY_INFO& key) {
  // Tab, Enter and Escape do not touch the text. Key releases and keys to a disabled edit are
  // ignored as well.
  const bool handled = key.Key != GUI_KEY_TAB && key.Key != GUI_KEY_ENTER && key.Key != GUI_KEY_ESCAPE;
  if (key.PressedCnt > 0 && w.enabled && handled) ApplyKey(w, key.Key);
  return false;  // every key goes on to the parent
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const auto& d = static_cast<const EditData&>(*w.data);
  // Uses the shown form, so a password is reported as stars.
  info.text = EditText_Shown(d.model);
  info.font = FontOf(d);
  info.align = d.align;
  info.colors["text.disabled"] = d.textColor[EDIT_CI_DISABLED];
  info.colors["text.enabled"] = d.textColor[EDIT_CI_ENABLED];
  info.colors["bk.disabled"] = d.bkColor[EDIT_CI_DISABLED];
  info.colors["bk.enabled"] = d.bkColor[EDIT_CI_ENABLED];
  info.values["cursor"] = d.model.cursor;
  info.values["maxLen"] = d.model.maxLen;
  info.values["numChars"] = EditText_NumChars(d.model);
  info.values["insert"] = d.model.insertMode ? 1 : 0;
  info.values["password"] = d.model.password ? 1 : 0;
  info.values["numeric"] = d.model.num.on ? 1 : 0;
  info.values["value"] = EditText_GetValue(d.model);
}

// Runs fn on the edit's data under the lock and redraws it.
template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  // A disabled edit (a status-bar field) only shows text: its cursor must
  // not become the operator's selection count each time the text changes.
  const auto report = [](KitWindow& w, EditData& d) { d.model.reportCursor = w.enabled; };
  Kit_ChangeShown<EditData>(h, kEditClass, fn, report);
}

// T is deduced from the fallback, so its type decides the return type; that is why callers pass
// int32_t{0} or 0.0f.
template <class T, class Fn>
T Read(WM_HWIN h, T fallback, Fn fn) {
  return Kit_Read<EditData>(h, kEditClass, fallback, fn);
}

}  // namespace

WM_HWIN EDIT_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int /*exFlags*/, int id,
                      int maxLen) {
  KitLock lock;
  auto d = std::make_unique<EditData>();
  d->font = gDefaultFont;
  // A negative length becomes 0, and such an edit takes no typed characters.
  d->model.maxLen = std::max(maxLen, 0);
  return Kit_CreateWindow(&kEditClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, nullptr);
}

WM_HWIN EDIT_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  KitLock lock;
  const WM_HWIN h =
      EDIT_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW, 0, info->Id, info->Para);
  if (EditData* d = DataOf(h)) {
    // Flags of 0 leave the default alignment. The table's Para has already become the maximum
    // length, which must be set before the text because the text is cut to it.
    if (info->Flags != 0) d->align = info->Flags;
    if (info->pName != nullptr) EditText_SetText(d->model, info->pName);
  }
  if (h != 0 && cb != nullptr) WM_SetCallback(h, cb);
  return h;
}

void EDIT_SetFont(WM_HWIN h, const GUI_FONT* font) {
  Change(h, [&](EditData& d) { d.font = font; });
}

void EDIT_SetDefaultFont(const GUI_FONT* font) {
  KitLock lock;
  gDefaultFont = font;
}

void EDIT_SetTextColor(WM_HWIN h, unsigned index, GUI_COLOR color) {
  // The index is unsigned, so a negative argument becomes large and is refused here, before it can
  // reach the two-entry array.
  if (index > EDIT_CI_ENABLED) return;
  Change(h, [&](EditData& d) { d.textColor[index] = color; });
}

void EDIT_SetBkColor(WM_HWIN h, unsigned index, GUI_COLOR color) {
  if (index > EDIT_CI_ENABLED) return;
  Change(h, [&](EditData& d) { d.bkColor[index] = color; });
}

GUI_COLOR EDIT_GetTextColor(WM_HWIN h, unsigned index) {
  if (index > EDIT_CI_ENABLED) return GUI_INVALID_COLOR;
  return Read(h, GUI_INVALID_COLOR, [&](const EditData& d) { return d.textColor[index]; });
}

GUI_COLOR EDIT_GetBkColor(WM_HWIN h, unsigned index) {
  if (index > EDIT_CI_ENABLED) return GUI_INVALID_COLOR;
  return Read(h, GUI_INVALID_COLOR, [&](const EditData& d) { return d.bkColor[index]; });
}

void EDIT_SetTextAlign(WM_HWIN h, int align) {
  Change(h, [&](EditData& d) { d.align = align; });
}

void EDIT_SetMaxLen(WM_HWIN h, int maxLen) {
  Change(h, [&](EditData& d) { EditText_SetMaxLen(d.model, maxLen); });
}

int EDIT_SetInsertMode(WM_HWIN h, int onOff) {
  int old = 0;
  Change(h, [&](EditData& d) {
    // Read before the switch; old stays 0 if the change does not run.
    old = d.model.insertMode ? 1 : 0;
    EditText_SetInsertMode(d.model, onOff != 0);
  });
  return old;
}

void EDIT_SetText(WM_HWIN h, const char* s) {
  Change(h, [&](EditData& d) { EditText_SetText(d.model, s); });
}

void EDIT_GetText(WM_HWIN h, char* buf, int size) {
  if (buf == nullptr || size <= 0) return;
  KitLock lock;
  const EditData* d = DataOf(h);
  // Copies the real text even in password mode. A handle that is no edit yields an empty string.
  GUI_DB_CopyWhole(buf, static_cast<size_t>(size), d ? d->model.text.c_str() : "");
}

int EDIT_GetNumChars(WM_HWIN h) {
  return Read(h, 0, [](const EditData& d) { return EditText_NumChars(d.model); });
}

void EDIT_SetCursorAtChar(WM_HWIN h, int pos) { KitPatch_EditSetCursorPos(h, pos); }

int EDIT_GetCursorCharPos(WM_HWIN h) {
  return Read(h, 0, [](const EditData& d) { return d.model.cursor; });
}

// Entering a numeric mode turns insert and password mode off; EDIT_SetText returns the edit to
// plain text.
void EDIT_SetFloatMode(WM_HWIN h, float value, float min, float max, int decimals, int flags) {
  Change(h, [&](EditData& d) { EditText_SetFloatMode(d.model, value, min, max, decimals, flags); });
}

void EDIT_SetDecMode(WM_HWIN h, int32_t value, int32_t min, int32_t max, int decimals, int flags) {
  Change(h, [&](EditData& d) { EditText_SetDecMode(d.model, value, min, max, decimals, flags); });
}

// The value is scaled: 12.34 with two decimals reads as 1234. A plain text edit gives 0.
int32_t EDIT_GetValue(WM_HWIN h) {
  return Read(h, int32_t{0}, [](const EditData& d) { return EditText_GetValue(d.model); });
}

float EDIT_GetFloatValue(WM_HWIN h) {
  return Read(h, 0.0f, [](const EditData& d) { return EditText_GetFloatValue(d.model); });
}

void EDIT_SetPasswordMode(WM_HWIN h, int onOff) {
  Change(h, [&](EditData& d) { d.model.password = onOff != 0; });
}

// ---- The program's cursor setter and key handler.

void KitPatch_EditWipe(WM_HWIN edit) {
  Change(edit, [](EditData& d) { EditText_Wipe(d.model); });
}

void KitPatch_EditSetCursorPos(WM_HWIN edit, int pos) {
  Change(edit, [&](EditData& d) { EditText_SetCursorPos(d.model, pos); });
}

void KitPatch_EditAddKey(WM_HWIN edit, int key) {
  KitLock lock;
  // Takes the same path as a typed key but skips the tests in Key, so it also acts on a disabled
  // edit and does not filter Tab, Enter or Escape.
  if (KitWindow* w = Kit_Window(edit); w != nullptr && DataOf(edit) != nullptr) ApplyKey(*w, key);
}
