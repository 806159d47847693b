// The WINDOW widget: a plain window that paints its background colour.
#include "platform/kit/DIALOG.h"
#include "platform/kit/WINDOW.h"
#include "platform/kit/wm_internal.h"

namespace {

// Fills a window with one colour before the window's own callback gets its WM_PAINT, so the
// callback draws on top. The default colour is copied into a window at creation; changing it later
// affects new windows only, and a kit reset restores the constant.
constexpr GUI_COLOR kDefaultBk = 0xC0C0C0;
GUI_COLOR gDefaultBk = kDefaultBk;
KitResetHook gReset([] { gDefaultBk = kDefaultBk; });

struct WindowData : KitWidgetData {
  GUI_COLOR bk = kDefaultBk;
};

void Paint(KitWindow& w) {
  const auto& d = static_cast<const WindowData&>(*w.data);
  // With the invalid colour nothing is painted, and the pixels behind the window remain.
  if (d.bk == GUI_INVALID_COLOR) return;
  GUI_SetBkColor(d.bk);
  GUI_Clear();
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  info.colors["bk"] = static_cast<const WindowData&>(*w.data).bk;
}

const KitWidgetClass kWindowClass{"WINDOW", Paint, nullptr, Describe};

}  // namespace

WM_HWIN WINDOW_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int /*exFlags*/, int id,
                        WM_CALLBACK* cb) {
  KitLock lock;
  auto d = std::make_unique<WindowData>();
  d->bk = gDefaultBk;
  return Kit_CreateWindow(&kWindowClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, cb);
}

WM_HWIN WINDOW_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  // The callback is passed to creation itself, so it does receive WM_CREATE.
  return WINDOW_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW, 0, info->Id,
                         cb);
}

void WINDOW_SetBkColor(WM_HWIN h, GUI_COLOR color) {
  KitLock lock;
  // Setting the colour the window already has costs no repaint.
  if (auto* d = Kit_Data<WindowData>(h, kWindowClass); d != nullptr && d->bk != color) {
    d->bk = color;
    Kit_Invalidate(*Kit_Window(h));
  }
}

GUI_COLOR WINDOW_GetBkColor(WM_HWIN h) {
  KitLock lock;
  const auto* d = Kit_Data<WindowData>(h, kWindowClass);
  // This is also what a window without a background reports, so the result alone does not tell a
  // bad handle apart.
  return d ? d->bk : GUI_INVALID_COLOR;
}

void WINDOW_SetDefaultBkColor(GUI_COLOR color) {
  KitLock lock;
  gDefaultBk = color;
}
