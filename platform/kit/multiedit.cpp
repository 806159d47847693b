// The MULTIEDIT widget: its window kind (look, key procedure, read-back)
// around the text model of multiedit_text, the program's cursor setter and
// key handler, and the operations the program editor and teach-in add.
#include <algorithm>
#include <string>

#include "platform/kit/KitPatch.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/multiedit_text.h"
#include "platform/kit/wm_internal.h"

namespace {

// The text's inset from each edge of the box, of which the frame takes the outermost pixel.
constexpr int kPad = 2;
constexpr GUI_COLOR kFrameColor = 0x808080;
constexpr int kCursorWidth = 2;

// The model holds the text, cursor and modes, and the font and page size that SyncGeometry copies
// into it. The two colour pairs are indexed by MULTIEDIT_CI_*.
struct MultiEditData : KitWidgetData {
  MultiEditModel model;
  // Null stands for the kit's default font; the model gets the resolved pointer instead.
  const GUI_FONT* font = nullptr;
  GUI_COLOR bkColor[2] = {GUI_WHITE, 0xC0C0C0};
  GUI_COLOR textColor[2] = {GUI_BLACK, GUI_BLACK};
};

void Paint(KitWindow& w);
bool Key(KitWindow& w, const WM_KEY_INFO& key);
void Describe(const KitWindow& w, KitWinInfo& info);

const KitWidgetClass kMultiEditClass{"MULTIEDIT", Paint, Key, Describe};

MultiEditData* DataOf(WM_HWIN h) { return Kit_Data<MultiEditData>(h, kMultiEditClass); }

const GUI_FONT* FontOf(const MultiEditData& d) { return d.font ? d.font : Kit_DefaultFont(); }

// The model's font and page follow the widget's font and size.
void SyncGeometry(const KitWindow& w, MultiEditData& d) {
  // Paint and the model work with this resolved font, so a sync has to come before the model is
  // used for drawing or keys.
  d.model.font = FontOf(d);
  const int lineH = std::max<int>(d.model.font->ySize, 1);
  // Only whole lines count: a height of 100 with a font of 16 gives (100 - 4) / 16 = 6. A box too
  // small for one line still has a page of one.
  d.model.visibleLines = std::max(1, (Kit_ClientHeight(w) - 2 * kPad) / lineH);
}

void Paint(KitWindow& w) {
  auto& d = static_cast<MultiEditData&>(*w.data);
  SyncGeometry(w, d);
  // The read-only flag alone picks the colour pair; a disabled box looks the same but shows no
  // cursor.
  const int state = d.model.readOnly ? MULTIEDIT_CI_READONLY : MULTIEDIT_CI_EDIT;
  const int xs = Kit_ClientWidth(w);
  const int ys = Kit_ClientHeight(w);
  GUI_SetBkColor(d.bkColor[state]);
  GUI_Clear();
  GUI_SetColor(kFrameColor);
  GUI_DrawHLine(0, 0, xs - 1);
  GUI_DrawHLine(ys - 1, 0, xs - 1);
  GUI_DrawVLine(0, 0, ys - 1);
  GUI_DrawVLine(xs - 1, 0, ys - 1);

  KitContext& ctx = Kit_Context();
  const bool hadClip = ctx.hasClip;
  const GUI_RECT savedClip = ctx.clip;
  // The clip is kept in the context's coordinates, so the window's origin is added. Edges are
  // inclusive, so this leaves out exactly the one-pixel frame, which shifted text must not
  // overwrite.
  const GUI_RECT inner{ctx.originX + 1, ctx.originY + 1, ctx.originX + xs - 2, ctx.originY + ys - 2};
  // Intersecting with a clip that was already set keeps the text from being drawn outside the area
  // being repainted.
  const GUI_RECT clip = hadClip ? Kit_Intersect(savedClip, inner) : inner;
  GUI_SetClipRect(&clip);

  const GUI_FONT* font = d.model.font;
  GUI_SetFont(font);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetColor(d.textColor[state]);
  // No wrap: the text moves left when the cursor would leave the box.
  const int cursorX = MultiEditText_CursorX(d.model);
  // In a box 100 wide, 96 pixels remain for text. A cursor at 110 gives 110 + 2 - 96 = 16, so all
  // lines move left by 16 and the cursor is drawn at 96 and 97, just inside the right padding.
  const int shiftX = std::max(0, cursorX + kCursorWidth - (xs - 2 * kPad));
  const int lines = MultiEditText_NumLines(d.model);
  for (int line = d.model.firstLine, y = kPad; line < lines && y < ys; ++line, y += font->ySize) {
    int first = 0;
    int last = 0;
    MultiEditText_LineSpan(d.model, line, &first, &last);
    // The line span is converted to byte offsets because substr counts bytes, while a character
    // can take several.
    const int b0 = GUI_DB_ByteOffset(d.model.text.c_str(), first);
    const int b1 = GUI_DB_ByteOffset(d.model.text.c_str(), last);
    // The line is copied out since the display call takes a terminated string and would otherwise
    // run on into the following lines.
    const std::string text = d.model.text.substr(static_cast<size_t>(b0), static_cast<size_t>(b1 - b0));
    GUI_DispStringAt(text.c_str(), kPad - shiftX, y);
  }
  if (w.enabled && Kit_HasFocus(w)) {
    const int y = kPad + (MultiEditText_CursorLine(d.model) - d.model.firstLine) * font->ySize;
    const int x = kPad + cursorX - shiftX;
    // The cursor bar has the text colour, which is still the current one, and remains subject to
    // the inner clip.
    GUI_FillRect(x, y, x + kCursorWidth - 1, y + font->ySize - 1);
  }
  // The caller's clip must come back, or later drawing in this context would stay confined to the
  // box.
  GUI_SetClipRect(hadClip ? &savedClip : nullptr);
}

// The program's key handler on a window: acts, redraws, notifies; the
// paging hooks may delete the window, so nothing touches it after them.
int AddKey(WM_HWIN h, int key) {
  MultiEditData* d = DataOf(h);
  if (d == nullptr) return 0;
  // Paging moves by the model's visible lines, so these have to match the present size before the
  // key acts.
  SyncGeometry(*Kit_Window(h), *d);
  const MultiEditKeyResult r = MultiEditText_AddKey(d->model, key);
  // The window is looked up again by its handle because a hook may have deleted it, which leaves d
  // dangling. The result r is a local copy and stays valid.
  KitWindow* w = Kit_Window(h);
  if (w == nullptr || DataOf(h) == nullptr) return r.consumed ? 1 : 0;
  Kit_Invalidate(*w);
  // Notifying comes last, since the parent may react in any way and w is not used afterwards.
  if (r.changed) Kit_NotifyParent(*w, WM_NOTIFICATION_VALUE_CHANGED);
  return r.consumed ? 1 : 0;
}

bool Key(KitWindow& w, const WM_KEY_INFO& key) {
  // Releases, and keys for a disabled box, are reported as not handled. KitPatch_MultiEditAddKey
  // goes to AddKey directly and makes neither check.
  if (key.PressedCnt == 0 || !w.enabled) return false;
  return AddKey(w.handle, key.Key) != 0;
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const auto& d = static_cast<const MultiEditData&>(*w.data);
  info.text = d.model.text;
  info.font = FontOf(d);
  info.colors["bk.edit"] = d.bkColor[MULTIEDIT_CI_EDIT];
  info.colors["bk.readonly"] = d.bkColor[MULTIEDIT_CI_READONLY];
  info.colors["text.edit"] = d.textColor[MULTIEDIT_CI_EDIT];
  info.colors["text.readonly"] = d.textColor[MULTIEDIT_CI_READONLY];
  info.values["cursor"] = d.model.cursor;
  info.values["line"] = MultiEditText_CursorLine(d.model);
  info.values["lines"] = MultiEditText_NumLines(d.model);
  info.values["first"] = d.model.firstLine;
  info.values["readOnly"] = d.model.readOnly ? 1 : 0;
  info.values["insert"] = d.model.insertMode ? 1 : 0;
  info.values["textSize"] = MultiEditText_TextSize(d.model);
}

template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  Kit_Change<MultiEditData>(h, kMultiEditClass, fn, SyncGeometry, kKitRepaint);
}

template <class T, class Fn>
T Read(WM_HWIN h, T fallback, Fn fn) {
  // No geometry sync is passed here, unlike in Change, so getters see the font and page as last
  // synced. KitPatch_MultiEditGetColLine does its own sync.
  return Kit_Read<MultiEditData>(h, kMultiEditClass, fallback, fn);
}

void Notify(WM_HWIN h) {
  if (KitWindow* w = Kit_Window(h)) Kit_NotifyParent(*w, WM_NOTIFICATION_VALUE_CHANGED);
}

}  // namespace

WM_HWIN MULTIEDIT_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int /*exFlags*/, int id,
                           int bufSize, const char* text) {
  KitLock lock;
  auto d = std::make_unique<MultiEditData>();
  // The size is set before any text goes in, and a negative one counts as 0.
  d->model.bufSize = std::max(bufSize, 0);
  const WM_HWIN h = Kit_CreateWindow(&kMultiEditClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id,
                                     nullptr);
  // The data now belongs to the window and d is empty, so the text has to be set through the
  // handle.
  if (text != nullptr) MULTIEDIT_SetText(h, text);
  return h;
}

void MULTIEDIT_SetFont(WM_HWIN h, const GUI_FONT* font) {
  Change(h, [&](MultiEditData& d) { d.font = font; });
}

void MULTIEDIT_SetText(WM_HWIN h, const char* s) {
  Change(h, [&](MultiEditData& d) { MultiEditText_SetText(d.model, s); });
}

void MULTIEDIT_GetText(WM_HWIN h, char* buf, int size) {
  // Without room for even a terminator nothing is written. Otherwise a handle without edit data
  // yields the empty string.
  if (buf == nullptr || size <= 0) return;
  KitLock lock;
  const MultiEditData* d = DataOf(h);
  GUI_DB_CopyWhole(buf, static_cast<size_t>(size), d ? d->model.text.c_str() : "");
}

int MULTIEDIT_GetTextSize(WM_HWIN h) {
  return Read(h, 0, [](const MultiEditData& d) { return MultiEditText_TextSize(d.model); });
}

void MULTIEDIT_SetReadOnly(WM_HWIN h, int onOff) {
  Change(h, [&](MultiEditData& d) { d.model.readOnly = onOff != 0; });
}

void MULTIEDIT_SetInsertMode(WM_HWIN h, int onOff) {
  Change(h, [&](MultiEditData& d) { d.model.insertMode = onOff != 0; });
}

void MULTIEDIT_SetCursorOffset(WM_HWIN h, int offset) { KitPatch_MultiEditSetCursorPos(h, offset); }

int MULTIEDIT_GetCursorCharPos(WM_HWIN h) {
  return Read(h, 0, [](const MultiEditData& d) { return d.model.cursor; });
}

void MULTIEDIT_SetMaxNumChars(WM_HWIN h, unsigned n) {
  // The cap keeps the cast to int from going negative: 0xFFFFFFFF becomes 1073741824.
  Change(h, [&](MultiEditData& d) { MultiEditText_SetMaxNumChars(d.model, static_cast<int>(std::min(n, 1u << 30))); });
}

void MULTIEDIT_SetBkColor(WM_HWIN h, unsigned index, GUI_COLOR color) {
  // The check relies on MULTIEDIT_CI_READONLY being the last index of the two-entry colour arrays.
  // The other colour functions do the same.
  if (index > MULTIEDIT_CI_READONLY) return;
  Change(h, [&](MultiEditData& d) { d.bkColor[index] = color; });
}

void MULTIEDIT_SetTextColor(WM_HWIN h, unsigned index, GUI_COLOR color) {
  if (index > MULTIEDIT_CI_READONLY) return;
  Change(h, [&](MultiEditData& d) { d.textColor[index] = color; });
}

GUI_COLOR MULTIEDIT_GetBkColor(WM_HWIN h, unsigned index) {
  if (index > MULTIEDIT_CI_READONLY) return GUI_INVALID_COLOR;
  return Read(h, GUI_INVALID_COLOR, [&](const MultiEditData& d) { return d.bkColor[index]; });
}

GUI_COLOR MULTIEDIT_GetTextColor(WM_HWIN h, unsigned index) {
  if (index > MULTIEDIT_CI_READONLY) return GUI_INVALID_COLOR;
  return Read(h, GUI_INVALID_COLOR, [&](const MultiEditData& d) { return d.textColor[index]; });
}

// ---- The program's cursor setter, key handler and added operations.

void KitPatch_MultiEditSetCursorPos(WM_HWIN edit, int pos) {
  Change(edit, [&](MultiEditData& d) { MultiEditText_SetCursorPos(d.model, pos); });
}

int KitPatch_MultiEditAddKey(WM_HWIN edit, int key) {
  KitLock lock;
  return AddKey(edit, key);
}

void KitPatch_MultiEditCursorLineEnd(WM_HWIN h) {
  Change(h, [](MultiEditData& d) { MultiEditText_CursorLineEnd(d.model); });
}

void KitPatch_MultiEditGetLineSpan(WM_HWIN h, int* first, int* last) {
  KitLock lock;
  // The span is that of the cursor's line. For a handle without edit data both outputs stay
  // untouched, so callers should set them beforehand.
  if (const MultiEditData* d = DataOf(h)) {
    MultiEditText_LineSpan(d->model, MultiEditText_CursorLine(d->model), first, last);
  }
}

int KitPatch_MultiEditGetInsertMode(WM_HWIN h) {
  return Read(h, 0, [](const MultiEditData& d) { return d.model.insertMode ? 1 : 0; });
}

int KitPatch_MultiEditGetReadOnly(WM_HWIN h) {
  return Read(h, 0, [](const MultiEditData& d) { return d.model.readOnly ? 1 : 0; });
}

void KitPatch_MultiEditGetColLine(WM_HWIN h, int* col, int* line) {
  KitLock lock;
  // As with the line span, col and line keep their old values when the handle has no edit data.
  if (MultiEditData* d = DataOf(h)) {
    SyncGeometry(*Kit_Window(h), *d);
    MultiEditText_GetColLine(d->model, col, line);
  }
}

void KitPatch_MultiEditSetColLine(WM_HWIN h, int col, int line) {
  Change(h, [&](MultiEditData& d) { MultiEditText_SetColLine(d.model, col, line); });
}

int KitPatch_MultiEditGetNumLines(WM_HWIN h) {
  return Read(h, 0, [](const MultiEditData& d) { return MultiEditText_NumLines(d.model); });
}

int KitPatch_MultiEditInsertText(WM_HWIN h, const char* s) {
  KitLock lock;
  int inserted = 0;
  // The count comes out through the captured variable and stays 0 if the edit never runs, in which
  // case the parent is not notified.
  Change(h, [&](MultiEditData& d) { inserted = MultiEditText_InsertText(d.model, s); });
  if (inserted) Notify(h);
  return inserted;
}

void KitPatch_MultiEditDeleteLine(WM_HWIN h) {
  KitLock lock;
  bool changed = false;
  Change(h, [&](MultiEditData& d) { changed = MultiEditText_DeleteLine(d.model); });
  // The parent is told only after Change has finished, so it sees the text without the line, and
  // only when a line was really removed.
  if (changed) Notify(h);
}
