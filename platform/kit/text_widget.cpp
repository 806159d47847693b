// The TEXT widget: a line of text drawn in its rectangle by its alignment.
#include <string>

#include "platform/kit/DIALOG.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/wm_internal.h"

namespace {

// Shows one string inside its window's client rectangle. Creation fills a TextData, the setters
// edit it through Change, and Paint turns it into drawing calls. The default font is shared by the
// whole kit but read only at creation, so changing it leaves existing widgets as they are.
const GUI_FONT* gDefaultFont = nullptr;
// Registered during static construction and run by Kit_WmReset, so a font set before a reset does
// not carry over.
KitResetHook gReset([] { gDefaultFont = nullptr; });

struct TextData : KitWidgetData {
  std::string text;
  const GUI_FONT* font = nullptr;
  GUI_COLOR color = GUI_BLACK;
  // With this value Paint fills nothing, and what lies behind the text stays visible.
  GUI_COLOR bk = GUI_INVALID_COLOR;
  int align = GUI_TA_LEFT | GUI_TA_TOP;
  // The defaulted comparison takes in the base and all fields, so a new field joins by itself.
  // Fonts compare by address.
  bool operator==(const TextData&) const = default;
};

void Paint(KitWindow& w) {
  const auto& d = static_cast<const TextData&>(*w.data);
  const GUI_RECT r{0, 0, Kit_ClientWidth(w) - 1, Kit_ClientHeight(w) - 1};
  if (d.bk != GUI_INVALID_COLOR) {
    GUI_SetColor(d.bk);
    GUI_FillRect(r.x0, r.y0, r.x1, r.y1);
  }
  GUI_SetFont(d.font);
  GUI_SetColor(d.color);
  // Normal mode would paint each glyph's cell in the context's background colour and cover what
  // lies behind.
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DispStringInRect(d.text.c_str(), &r, d.align);
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const auto& d = static_cast<const TextData&>(*w.data);
  info.text = d.text;
  info.font = d.font;
  info.align = d.align;
  info.colors["text"] = d.color;
  info.colors["bk"] = d.bk;
}

const KitWidgetClass kTextClass{"TEXT", Paint, nullptr, Describe};

template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  Kit_ChangeShown<TextData>(h, kTextClass, fn);
}

}  // namespace

WM_HWIN TEXT_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int align, int id,
                      const char* text) {
  KitLock lock;
  auto d = std::make_unique<TextData>();
  d->text = text ? text : "";
  d->font = gDefaultFont ? gDefaultFont : Kit_DefaultFont();
  d->align = align;
  return Kit_CreateWindow(&kTextClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, nullptr);
}

WM_HWIN TEXT_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  // The template's position is relative to x0 and y0, its Flags hold the alignment and pName the
  // text.
  const WM_HWIN h = TEXT_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW,
                                  info->Flags, info->Id, info->pName);
  // The callback is attached after creation, so it does not receive WM_CREATE.
  if (cb != nullptr) WM_SetCallback(h, cb);
  return h;
}

void TEXT_SetText(WM_HWIN h, const char* text) {
  Change(h, [&](TextData& d) { d.text = text ? text : ""; });
}
void TEXT_SetFont(WM_HWIN h, const GUI_FONT* font) {
  // A null font is ignored here, while in TEXT_SetDefaultFont it brings back the kit's own default
  // for new widgets.
  if (font == nullptr) return;
  Change(h, [&](TextData& d) { d.font = font; });
}
void TEXT_SetTextColor(WM_HWIN h, GUI_COLOR color) {
  Change(h, [&](TextData& d) { d.color = color; });
}
void TEXT_SetBkColor(WM_HWIN h, GUI_COLOR color) {
  Change(h, [&](TextData& d) { d.bk = color; });
}
void TEXT_SetTextAlign(WM_HWIN h, int align) {
  Change(h, [&](TextData& d) { d.align = align; });
}

int TEXT_GetText(WM_HWIN h, char* buf, int size) {
  KitLock lock;
  const auto* d = Kit_Data<TextData>(h, kTextClass);
  // A dead handle or another kind of window gives -1; otherwise the result is the number of bytes
  // copied, without the terminator.
  if (d == nullptr || buf == nullptr || size <= 0) return -1;
  return GUI_DB_CopyWhole(buf, static_cast<size_t>(size), d->text.c_str());
}

void TEXT_SetDefaultFont(const GUI_FONT* font) {
  KitLock lock;
  gDefaultFont = font;
}
