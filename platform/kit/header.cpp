// The HEADER widget: the caption row of a list view, one cell per column
// with its width and alignment.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/HEADER.h"
#include "platform/kit/header_internal.h"
#include "platform/kit/wm_internal.h"

namespace {

// Paints a row of captions whose cells lie side by side, and answers the width, alignment and
// height queries a list view needs to line up with it. Columns are kept in order in HeaderData,
// and a column's left edge is the sum of the widths before it. Setters reach the data through
// Change, while getters look it up with DataOf and return a neutral value when there is none.
constexpr GUI_COLOR kDividerColor = 0x808080;

struct HeaderItem {
  int width = 0;
  std::string caption;
  int align = GUI_TA_LEFT | GUI_TA_VCENTER;
};

struct HeaderData : KitWidgetData {
  std::vector<HeaderItem> items;
  // Null means the kit's default font, resolved by FontOf at each use.
  const GUI_FONT* font = nullptr;
  GUI_COLOR bk = 0xC0C0C0;
  GUI_COLOR text = GUI_BLACK;
};

// Declared early because kHeaderClass names both functions and DataOf in turn needs kHeaderClass.
void Paint(KitWindow& w);
void Describe(const KitWindow& w, KitWinInfo& info);

const KitWidgetClass kHeaderClass{"HEADER", Paint, nullptr, Describe, false};

HeaderData* DataOf(WM_HWIN h) { return Kit_Data<HeaderData>(h, kHeaderClass); }
const GUI_FONT* FontOf(const HeaderData& d) { return d.font ? d.font : Kit_DefaultFont(); }

void Paint(KitWindow& w) {
  const auto& d = static_cast<const HeaderData&>(*w.data);
  const int ys = Kit_ClientHeight(w);
  GUI_SetBkColor(d.bk);
  GUI_Clear();
  GUI_SetFont(FontOf(d));
  int x = 0;
  for (const HeaderItem& item : d.items) {
    GUI_SetColor(d.text);
    // The text keeps 2 pixels clear on each side of the cell, with the divider in its last column:
    // a width of 50 at x = 0 gives text in 2 to 47 and the line at 49. Below a width of 5 no text
    // column is left, so the caption is skipped but the divider is still drawn.
    const GUI_RECT cell{x + 2, 0, x + item.width - 3, ys - 1};
    if (cell.x0 <= cell.x1) GUI_DispStringInRect(item.caption.c_str(), &cell, item.align);
    x += item.width;
    GUI_SetColor(kDividerColor);
    GUI_DrawVLine(x - 1, 0, ys - 1);
  }
  GUI_SetColor(kDividerColor);
  GUI_DrawHLine(ys - 1, 0, Kit_ClientWidth(w) - 1);
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const auto& d = static_cast<const HeaderData&>(*w.data);
  info.font = FontOf(d);
  info.colors["bk"] = d.bk;
  info.colors["text"] = d.text;
  info.values["items"] = static_cast<long>(d.items.size());
  std::vector<std::string> captions;
  for (const HeaderItem& item : d.items) captions.push_back(item.caption);
  // All captions together form one row, matching how they are shown.
  info.rows.push_back(captions);
}

template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  Kit_Change<HeaderData>(h, kHeaderClass, fn);
}

}  // namespace

WM_HWIN Kit_HeaderCreate(WM_HWIN listview, int width) {
  KitLock lock;
  auto d = std::make_unique<HeaderData>();
  // The height comes from the default font, 20 for an 18-pixel one. HEADER_SetFont changes the
  // font alone, so a taller font needs HEADER_SetHeight as well.
  const int height = Kit_DefaultFont()->ySize + 2;
  return Kit_CreateWindow(&kHeaderClass, std::move(d), 0, 0, width, height, listview, WM_CF_SHOW, 0, nullptr);
}

void Kit_HeaderAddItem(WM_HWIN h, int width, const char* caption, int align) {
  // A negative width is stored as 0, so Paint's running x never moves left.
  Change(h, [&](HeaderData& d) { d.items.push_back(HeaderItem{std::max(width, 0), caption ? caption : "", align}); });
}

int Kit_HeaderNumItems(WM_HWIN h) {
  const HeaderData* d = DataOf(h);
  return d ? static_cast<int>(d->items.size()) : 0;
}

int Kit_HeaderItemWidth(WM_HWIN h, int i) {
  const HeaderData* d = DataOf(h);
  // The sign is tested before the cast to size_t, where -1 would turn into a huge index.
  return (d && i >= 0 && i < static_cast<int>(d->items.size())) ? d->items[static_cast<size_t>(i)].width : 0;
}

int Kit_HeaderItemAlign(WM_HWIN h, int i) {
  const HeaderData* d = DataOf(h);
  return (d && i >= 0 && i < static_cast<int>(d->items.size())) ? d->items[static_cast<size_t>(i)].align
                                                                 : GUI_TA_LEFT | GUI_TA_VCENTER;
}

int Kit_HeaderCoveredHeight(WM_HWIN h) {
  const KitWindow* w = Kit_Window(h);
  // The rectangle includes its last row, hence the + 1: rows 0 to 19 make 20. A hidden header
  // covers nothing.
  return (w != nullptr && w->visible) ? w->rect.y1 - w->rect.y0 + 1 : 0;
}

void HEADER_SetFont(WM_HWIN h, const GUI_FONT* font) {
  Change(h, [&](HeaderData& d) { d.font = font; });
}

void HEADER_SetHeight(WM_HWIN h, int height) {
  KitLock lock;
  // Without this check the handle of another kind of window would be resized.
  if (DataOf(h) == nullptr) return;
  WM_SetSize(h, WM_GetWindowSizeX(h), std::max(height, 0));
  // The rows below move with the header's bottom.
  if (const KitWindow* w = Kit_Window(h); w != nullptr) {
    // Invalidating the header alone would leave the list's rows drawn at their old place.
    if (const KitWindow* list = Kit_Window(w->parent)) Kit_Invalidate(*list);
  }
}

int HEADER_GetHeight(WM_HWIN h) {
  KitLock lock;
  return DataOf(h) ? WM_GetWindowSizeY(h) : 0;
}

void HEADER_SetBkColor(WM_HWIN h, GUI_COLOR color) {
  Change(h, [&](HeaderData& d) { d.bk = color; });
}

void HEADER_SetTextColor(WM_HWIN h, GUI_COLOR color) {
  Change(h, [&](HeaderData& d) { d.text = color; });
}

GUI_COLOR HEADER_GetBkColor(WM_HWIN h) {
  KitLock lock;
  const HeaderData* d = DataOf(h);
  // GUI_INVALID_COLOR tells the caller that h is not a header.
  return d ? d->bk : GUI_INVALID_COLOR;
}

GUI_COLOR HEADER_GetTextColor(WM_HWIN h) {
  KitLock lock;
  const HeaderData* d = DataOf(h);
  return d ? d->text : GUI_INVALID_COLOR;
}

void HEADER_SetTextAlign(WM_HWIN h, unsigned index, int align) {
  Change(h, [&](HeaderData& d) {
    // The index is unsigned, so a negative argument becomes a large value and fails this one test.
    if (index < d.items.size()) d.items[index].align = align;
  });
}
