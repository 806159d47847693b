// The SCROLLBAR widget: track and thumb, vertical or horizontal.
#include <algorithm>

#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/wm_internal.h"

namespace {

// Draws a track with a thumb whose length and place follow from an item count, a page size and a
// value. The setters pass through Change, which applies the edit, brings the numbers back into
// range and asks for a repaint if one of them differs. Paint relies on those ranges and computes
// the thumb anew each time. A bar can be placed freely or attached to a parent's edge, where a
// second request returns the bar already there.
constexpr GUI_COLOR kTrack = 0xE0E0E0;
constexpr GUI_COLOR kThumb = 0xA0A0A0;
constexpr GUI_COLOR kEdge = 0x404040;
// Keeps the thumb visible when the page is a tiny part of the items.
constexpr int kMinThumb = 6;

struct ScrollData : KitWidgetData {
  bool vertical = false;
  int numItems = 100;
  int pageSize = 10;
  int value = 0;
};

ScrollData& DataOf(const KitWindow& w) { return static_cast<ScrollData&>(*w.data); }

void Clamp(ScrollData& d) {
  d.numItems = std::max(d.numItems, 0);
  d.pageSize = std::max(d.pageSize, 0);
  // The counts are fixed first because the value's limit depends on them: 100 items with a page of
  // 10 allow 0 to 90. Shrinking the count pulls the value down for good, so set count and page
  // before the value.
  d.value = std::clamp(d.value, 0, std::max(d.numItems - d.pageSize, 0));
}

void Paint(KitWindow& w) {
  const ScrollData& d = DataOf(w);
  const int x1 = Kit_ClientWidth(w) - 1;
  const int y1 = Kit_ClientHeight(w) - 1;
  GUI_SetColor(kTrack);
  GUI_FillRect(0, 0, x1, y1);
  const int len = (d.vertical ? y1 : x1) + 1;
  int size = len;
  int pos = 0;
  // When everything fits on one page the thumb fills the track.
  if (d.numItems > 0 && d.pageSize < d.numItems) {
    // The product is formed in 64 bits so large counts don't overflow. A track of 200 with 100
    // items and a page of 10 gives a thumb of 20; value 45 puts it at 180 * 45 / 90 = 90.
    size = std::max(kMinThumb, static_cast<int>(int64_t{len} * d.pageSize / d.numItems));
    // A track shorter than the minimum thumb would otherwise be overrun.
    size = std::min(size, len);
    pos = static_cast<int>(int64_t{len - size} * d.value / std::max(d.numItems - d.pageSize, 1));
  }
  GUI_SetColor(kThumb);
  if (d.vertical) {
    GUI_FillRect(1, pos, x1 - 1, pos + size - 1);
  } else {
    GUI_FillRect(pos, 1, pos + size - 1, y1 - 1);
  }
  GUI_SetColor(kEdge);
  if (d.vertical) {
    GUI_DrawHLine(pos, 1, x1 - 1);
    GUI_DrawHLine(pos + size - 1, 1, x1 - 1);
  } else {
    GUI_DrawVLine(pos, 1, y1 - 1);
    GUI_DrawVLine(pos + size - 1, 1, y1 - 1);
  }
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const ScrollData& d = DataOf(w);
  info.values["vertical"] = d.vertical ? 1 : 0;
  info.values["numItems"] = d.numItems;
  info.values["pageSize"] = d.pageSize;
  info.values["value"] = d.value;
  info.colors["track"] = kTrack;
  info.colors["thumb"] = kThumb;
}

const KitWidgetClass kScrollClass{"SCROLLBAR", Paint, nullptr, Describe};

// Repaints only when the bar's place or size moved.
template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  ScrollData before;
  Kit_Change<ScrollData>(
      h, kScrollClass, fn, [&](KitWindow&, ScrollData& d) { before = d; },
      [&](KitWindow& w, ScrollData& d) {
        // Clamping comes before the comparison, so a value beyond the limit causes no repaint when
        // the bar already stands at that limit.
        Clamp(d);
        if (d.numItems != before.numItems || d.pageSize != before.pageSize || d.value != before.value) {
          Kit_Invalidate(w);
        }
      });
}

}  // namespace

WM_HWIN SCROLLBAR_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id) {
  KitLock lock;
  auto d = std::make_unique<ScrollData>();
  d->vertical = (exFlags & SCROLLBAR_CF_VERTICAL) != 0;
  return Kit_CreateWindow(&kScrollClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, nullptr);
}

WM_HWIN SCROLLBAR_CreateAttached(WM_HWIN hParent, int vertical) {
  KitLock lock;
  const KitWindow* p = Kit_Window(hParent);
  // A parent of 0 is refused here, whereas SCROLLBAR_CreateEx would put the bar on the desktop.
  if (p == nullptr) return 0;
  const int id = vertical ? GUI_ID_VSCROLL : GUI_ID_HSCROLL;
  for (WM_HWIN c : p->children) {
    // Both kind and id must match; a bar that is found keeps its position and size even if the
    // parent has been resized since.
    if (Kit_Data<ScrollData>(c, kScrollClass) != nullptr && WM_GetId(c) == id) return c;
  }
  const int w = Kit_ClientWidth(*p);
  const int h = Kit_ClientHeight(*p);
  constexpr int kW = SCROLLBAR_DEFAULT_WIDTH;
  return vertical ? SCROLLBAR_CreateEx(w - kW, 0, kW, h, hParent, WM_CF_SHOW, SCROLLBAR_CF_VERTICAL, id)
                  : SCROLLBAR_CreateEx(0, h - kW, w, kW, hParent, WM_CF_SHOW, 0, id);
}

void SCROLLBAR_SetNumItems(WM_HWIN h, int numItems) {
  Change(h, [&](ScrollData& d) { d.numItems = numItems; });
}
void SCROLLBAR_SetPageSize(WM_HWIN h, int pageSize) {
  Change(h, [&](ScrollData& d) { d.pageSize = pageSize; });
}
void SCROLLBAR_SetValue(WM_HWIN h, int value) {
  Change(h, [&](ScrollData& d) { d.value = value; });
}
int SCROLLBAR_GetValue(WM_HWIN h) {
  KitLock lock;
  const auto* d = Kit_Data<ScrollData>(h, kScrollClass);
  return d ? d->value : 0;
}
