// The FRAMEWIN widget: border, title bar and client colour; the client area
// is the window's inset area, so children and the user's WM_PAINT start
// below the title.
#include <string>

#include "platform/kit/DIALOG.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/wm_internal.h"

namespace {

// Draws a bordered frame with an optional title bar and keeps the window's insets matched to both,
// so that client row 0 lies just below the title. The look lives in a FrameData owned by the
// window. Setters go through Change, which alters the data, recomputes the insets and invalidates
// the window. Paint then draws border, title and client from that same data. The font must not be
// null by the time the layout runs, because the title height is read from it.
constexpr GUI_COLOR kBorder = 0x404040;
constexpr GUI_COLOR kBarInactive = 0x808080;
constexpr GUI_COLOR kBarActive = 0x8C3A00;  // dark blue
constexpr GUI_COLOR kClient = 0xC0C0C0;
constexpr int kBorderPx = 1;
constexpr int kTitleMargin = 4;

const GUI_FONT* gDefaultFont = nullptr;
// The hook puts the default back to null, the state in which FRAMEWIN_CreateEx falls back to
// Kit_DefaultFont().
KitResetHook gReset([] { gDefaultFont = nullptr; });

struct FrameData : KitWidgetData {
  std::string text;
  const GUI_FONT* font = nullptr;
  GUI_COLOR client = kClient;
  // Index 0 is the inactive colour and 1 the active one; Paint and FRAMEWIN_SetBarColor rely on
  // this order.
  GUI_COLOR bar[2] = {kBarInactive, kBarActive};
  GUI_COLOR textColor = GUI_WHITE;
  int align = GUI_TA_LEFT | GUI_TA_VCENTER;
  bool titleVis = true;
  bool mayBeActive = false;
};

// The cast is unchecked, so the caller must already know that w is a frame.
FrameData& DataOf(const KitWindow& w) { return static_cast<FrameData&>(*w.data); }

// Layout and painting both take the height from here, so bar and client area cannot drift apart.
// An 18-pixel font gives 22, a hidden title 0.
int TitleHeight(const FrameData& d) { return d.titleVis ? d.font->ySize + kTitleMargin : 0; }

void Relayout(KitWindow& w) {
  const FrameData& d = DataOf(w);
  // The top inset is border plus title: 1 + 22 = 23 with an 18-pixel font, or 1 without a title.
  Kit_SetInsets(w, kBorderPx, kBorderPx + TitleHeight(d), kBorderPx, kBorderPx);
}

// Worked out from the focus at each call and never stored; a frame created without
// FRAMEWIN_CF_ACTIVE stays inactive even with the focus inside.
bool Active(const KitWindow& w) { return DataOf(w).mayBeActive && Kit_FocusInside(w); }

void Paint(KitWindow& w) {
  const FrameData& d = DataOf(w);
  // Client coordinates: the window starts at (-insetLeft, -insetTop).
  const int x0 = -w.insetLeft;
  // With a top inset of 23 the border row is -23 and the bar fills rows -22 to -1, ending right
  // above client row 0.
  const int y0 = -w.insetTop;
  const int x1 = x0 + (w.rect.x1 - w.rect.x0);
  const int y1 = y0 + (w.rect.y1 - w.rect.y0);
  GUI_SetColor(kBorder);
  GUI_DrawHLine(y0, x0, x1);
  GUI_DrawHLine(y1, x0, x1);
  GUI_DrawVLine(x0, y0, y1);
  GUI_DrawVLine(x1, y0, y1);
  const int th = TitleHeight(d);
  if (th > 0) {
    GUI_SetColor(d.bar[Active(w) ? 1 : 0]);
    GUI_FillRect(x0 + 1, y0 + 1, x1 - 1, y0 + th);
    GUI_SetFont(d.font);
    GUI_SetColor(d.textColor);
    GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
    const GUI_RECT title{x0 + 3, y0 + 1, x1 - 3, y0 + th};
    GUI_DispStringInRect(d.text.c_str(), &title, d.align);
    GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  }
  GUI_SetColor(d.client);
  GUI_FillRect(0, 0, Kit_ClientWidth(w) - 1, Kit_ClientHeight(w) - 1);
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const FrameData& d = DataOf(w);
  info.text = d.text;
  info.font = d.font;
  info.align = d.align;
  info.colors["client"] = d.client;
  info.colors["bar.inactive"] = d.bar[0];
  info.colors["bar.active"] = d.bar[1];
  info.colors["text"] = d.textColor;
  info.values["active"] = Active(w) ? 1 : 0;
  info.values["titleVis"] = d.titleVis ? 1 : 0;
  info.values["titleHeight"] = TitleHeight(d);
}

const KitWidgetClass kFrameClass{"FRAMEWIN", Paint, nullptr, Describe, true, true};

// Runs fn on the frame's data and re-lays it out.
template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  // Even a colour change recomputes the insets, so no setter has to know whether it affects the
  // layout.
  Kit_Change<FrameData>(h, kFrameClass, fn, kKitNoStep, [](KitWindow& w, FrameData&) {
    Relayout(w);
    Kit_Invalidate(w);
  });
}

}  // namespace

WM_HWIN FRAMEWIN_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id,
                          const char* title, WM_CALLBACK* cb) {
  KitLock lock;
  auto d = std::make_unique<FrameData>();
  d->text = title ? title : "";
  d->font = gDefaultFont ? gDefaultFont : Kit_DefaultFont();
  d->mayBeActive = (exFlags & FRAMEWIN_CF_ACTIVE) != 0;
  const WM_HWIN h = Kit_CreateWindow(&kFrameClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, cb);
  // The insets depend on the font and title flag, so they are set once the data is complete; the
  // lookup guards against a window that was not created.
  if (KitWindow* w = Kit_Window(h)) Relayout(*w);
  return h;
}

WM_HWIN FRAMEWIN_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                                WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  // The table's position is an offset from x0, y0, and its Flags arrive as exFlags, which is how a
  // table entry asks for FRAMEWIN_CF_ACTIVE.
  return FRAMEWIN_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW, info->Flags,
                           info->Id, info->pName, cb);
}

void FRAMEWIN_SetText(WM_HWIN h, const char* text) {
  Change(h, [&](FrameData& d) { d.text = text ? text : ""; });
}
void FRAMEWIN_SetFont(WM_HWIN h, const GUI_FONT* font) {
  // A null font is ignored because TitleHeight dereferences the font without a check.
  if (font == nullptr) return;
  Change(h, [&](FrameData& d) { d.font = font; });
}
void FRAMEWIN_SetClientColor(WM_HWIN h, GUI_COLOR color) {
  Change(h, [&](FrameData& d) { d.client = color; });
}
void FRAMEWIN_SetBarColor(WM_HWIN h, int index, GUI_COLOR color) {
  if (index != 0 && index != 1) return;
  Change(h, [&](FrameData& d) { d.bar[index] = color; });
}
void FRAMEWIN_SetTextColor(WM_HWIN h, GUI_COLOR color) {
  Change(h, [&](FrameData& d) { d.textColor = color; });
}
void FRAMEWIN_SetTextAlign(WM_HWIN h, int align) {
  Change(h, [&](FrameData& d) { d.align = align; });
}
void FRAMEWIN_SetTitleVis(WM_HWIN h, int show) {
  Change(h, [&](FrameData& d) { d.titleVis = show != 0; });
}
void FRAMEWIN_SetDefaultFont(const GUI_FONT* font) {
  KitLock lock;
  // Read only at creation: existing frames keep their font, and null brings back the kit's default
  // for later ones.
  gDefaultFont = font;
}
bool FRAMEWIN_IsActive(WM_HWIN h) {
  KitLock lock;
  const KitWindow* w = Kit_Window(h);
  // The class check must come before Active, which casts the window's data unchecked.
  return w != nullptr && Kit_Data<FrameData>(h, kFrameClass) != nullptr && Active(*w);
}
