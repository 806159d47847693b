// The LISTBOX widget: rows of text as high as the font, the selected one
// highlighted, with scroll bars attached on demand.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/DIALOG.h"
#include "platform/kit/LISTBOX.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/wm_internal.h"

namespace {

// Shows a list of strings in rows of font height and keeps the selected row in view. Creation and
// every setter end in Update, which settles the scroll position, creates or deletes the attached
// scroll bars and invalidates the window. Paint then draws from the first visible row downwards.
// The scroll bars are child windows found by their id, so whether one exists is read from the
// children and not from a flag.
constexpr GUI_COLOR kBk = GUI_WHITE;
constexpr GUI_COLOR kText = GUI_BLACK;
constexpr GUI_COLOR kSelBk = 0x808080;
constexpr GUI_COLOR kSelText = GUI_WHITE;

struct ListData : KitWidgetData {
  std::vector<std::string> items;
  const GUI_FONT* font = nullptr;
  // -1 means no selection; otherwise an index below the number of items, as LISTBOX_SetSel
  // ensures.
  int sel = -1;
  // Index of the item drawn in the top row; Update keeps it in range.
  int first = 0;
  bool autoV = false;
  bool autoH = false;
};

ListData& DataOf(const KitWindow& w) { return static_cast<ListData&>(*w.data); }

// At least 1, because VisibleRows divides by it and Paint steps by it.
int RowHeight(const ListData& d) { return std::max<int>(d.font->ySize, 1); }

WM_HWIN Bar(const KitWindow& w, int id) {
  for (WM_HWIN c : w.children) {
    if (WM_GetId(c) == id) return c;
  }
  return 0;
}

int VisibleRows(const KitWindow& w) {
  const ListData& d = DataOf(w);
  int h = Kit_ClientHeight(w);
  // The horizontal bar takes its height from the rows, so the result depends on whether that bar
  // exists at the time of the call.
  if (Bar(w, GUI_ID_HSCROLL) != 0) h -= SCROLLBAR_DEFAULT_WIDTH;
  // Only whole rows count: 100 pixels with a 16-pixel font give 6. The minimum of 1 keeps the
  // scroll arithmetic valid in a box lower than one row.
  return std::max(h / RowHeight(d), 1);
}

int WidestText(const ListData& d) {
  // Text is measured in the current font, so the list's font is selected for the loop and the
  // caller's put back afterwards.
  const GUI_FONT* old = GUI_SetFont(d.font);
  int widest = 0;
  for (const std::string& s : d.items) widest = std::max(widest, GUI_GetStringDistX(s.c_str()));
  GUI_SetFont(old);
  return widest;
}

// Scroll position and scroll bars after a change.
void Update(KitWindow& w) {
  ListData& d = DataOf(w);
  const int n = static_cast<int>(d.items.size());
  // The horizontal bar is settled first, since VisibleRows below subtracts its height; counting
  // rows earlier would use the old state.
  const bool needH = d.autoH && WidestText(d) > Kit_ClientWidth(w);
  const WM_HWIN hBar = Bar(w, GUI_ID_HSCROLL);
  if (needH && hBar == 0) SCROLLBAR_CreateAttached(w.handle, 0);
  if (!needH && hBar != 0) WM_DeleteWindow(hBar);
  const int rows = VisibleRows(w);
  if (d.sel >= 0) {
    if (d.sel < d.first) d.first = d.sel;
    // Scrolls just far enough to make the selection the last row: selection 7 with 5 rows gives
    // first = 3, showing items 3 to 7.
    if (d.sel >= d.first + rows) d.first = d.sel - rows + 1;
  }
  // Leaves no empty rows below the last item while there are items above to show: 10 items in 4
  // rows limit first to 6. With fewer items than rows the limit is 0. The selection stays visible,
  // as it never lies past the last item.
  d.first = std::clamp(d.first, 0, std::max(n - rows, 0));
  const bool needV = d.autoV && n > rows;
  WM_HWIN vBar = Bar(w, GUI_ID_VSCROLL);
  if (needV && vBar == 0) vBar = SCROLLBAR_CreateAttached(w.handle, 1);
  if (!needV && vBar != 0) {
    WM_DeleteWindow(vBar);
    vBar = 0;
  }
  // An existing bar is refreshed too, because the item count, page size or position may have
  // changed since it was created.
  if (vBar != 0) {
    SCROLLBAR_SetNumItems(vBar, n);
    SCROLLBAR_SetPageSize(vBar, rows);
    SCROLLBAR_SetValue(vBar, d.first);
  }
  Kit_Invalidate(w);
}

void Paint(KitWindow& w) {
  const ListData& d = DataOf(w);
  const int x1 = Kit_ClientWidth(w) - 1;
  const int y1 = Kit_ClientHeight(w) - 1;
  GUI_SetColor(kBk);
  GUI_FillRect(0, 0, x1, y1);
  GUI_SetFont(d.font);
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  const int rh = RowHeight(d);
  // Runs until y leaves the client area, so a partly visible row is drawn as well: in 100 pixels
  // with 16-pixel rows, a seventh starts at y = 96.
  for (int i = d.first, y = 0; i < static_cast<int>(d.items.size()) && y <= y1; ++i, y += rh) {
    if (i == d.sel) {
      GUI_SetColor(kSelBk);
      // The highlight spans the full width and comes before the text, which is drawn transparently
      // over it.
      GUI_FillRect(0, y, x1, y + rh - 1);
    }
    GUI_SetColor(i == d.sel ? kSelText : kText);
    const GUI_RECT r{2, y, x1, y + rh - 1};
    GUI_DispStringInRect(d.items[static_cast<size_t>(i)].c_str(), &r, GUI_TA_LEFT | GUI_TA_VCENTER);
  }
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const ListData& d = DataOf(w);
  info.font = d.font;
  for (const std::string& s : d.items) info.rows.push_back({s});
  info.values["sel"] = d.sel;
  info.values["first"] = d.first;
  info.colors["bk.unsel"] = kBk;
  info.colors["text.unsel"] = kText;
  info.colors["bk.sel"] = kSelBk;
  info.colors["text.sel"] = kSelText;
}

const KitWidgetClass kListClass{"LISTBOX", Paint, nullptr, Describe};

template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  // Update runs after any change, since items, font, selection and scroll switches can each alter
  // the layout.
  Kit_Change<ListData>(h, kListClass, fn, kKitNoStep, [](KitWindow& w, ListData&) { Update(w); });
}

}  // namespace

WM_HWIN LISTBOX_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int /*exFlags*/, int id,
                         const char* const* items) {
  KitLock lock;
  auto d = std::make_unique<ListData>();
  d->font = Kit_DefaultFont();
  // The array ends with a null pointer; a null array gives an empty list.
  for (; items != nullptr && *items != nullptr; ++items) d->items.emplace_back(*items);
  const WM_HWIN h = Kit_CreateWindow(&kListClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, nullptr);
  if (KitWindow* w = Kit_Window(h)) Update(*w);
  return h;
}

WM_HWIN LISTBOX_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                               WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  // The list starts empty, so a dialog adds its strings later through LISTBOX_AddString.
  const WM_HWIN h = LISTBOX_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW, 0,
                                     info->Id, nullptr);
  if (cb != nullptr) WM_SetCallback(h, cb);
  return h;
}

void LISTBOX_AddString(WM_HWIN h, const char* text) {
  // A null text still adds an empty row, so later items keep the index the caller expects.
  Change(h, [&](ListData& d) { d.items.emplace_back(text ? text : ""); });
}
void LISTBOX_SetFont(WM_HWIN h, const GUI_FONT* font) {
  // Null is ignored because RowHeight dereferences the font.
  if (font == nullptr) return;
  Change(h, [&](ListData& d) { d.font = font; });
}
void LISTBOX_SetAutoScrollV(WM_HWIN h, int on) {
  Change(h, [&](ListData& d) { d.autoV = on != 0; });
}
void LISTBOX_SetAutoScrollH(WM_HWIN h, int on) {
  Change(h, [&](ListData& d) { d.autoH = on != 0; });
}
void LISTBOX_SetSel(WM_HWIN h, int sel) {
  Change(h, [&](ListData& d) {
    const int n = static_cast<int>(d.items.size());
    // Too large an index selects the last item: 12 of 5 items becomes 4. In an empty list the
    // result is -1, so items have to be added before one is selected.
    d.sel = (sel < 0 || n == 0) ? -1 : std::min(sel, n - 1);
  });
}
int LISTBOX_GetSel(WM_HWIN h) {
  KitLock lock;
  const auto* d = Kit_Data<ListData>(h, kListClass);
  // -1 stands both for no selection and for a handle that is not a list box.
  return d ? d->sel : -1;
}
int LISTBOX_GetNumItems(WM_HWIN h) {
  KitLock lock;
  const auto* d = Kit_Data<ListData>(h, kListClass);
  return d ? static_cast<int>(d->items.size()) : 0;
}
