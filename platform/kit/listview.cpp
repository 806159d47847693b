// The LISTVIEW widget: its window kind (rows under the header child, cell
// colours, grid, read-back) around the row model of listview_rows, and the
// program's key handler and scroll read-out.
#include <algorithm>
#include <array>
#include <string>

#include "platform/kit/DIALOG.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/header_internal.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/listview_rows.h"
#include "platform/kit/wm_internal.h"

namespace {

constexpr GUI_COLOR kGridColor = 0xC0C0C0;

// The header is a window of its own that holds the column widths and alignments, while rows holds
// the cells. Both are indexed by the same column number, so a column has to be added to both
// together, as LISTVIEW_AddColumn does.
struct ListviewData : KitWidgetData {
  ListviewRows rows;
  WM_HWIN header = 0;
  // Null stands for the kit's default font, which FontOf looks up at each use.
  const GUI_FONT* font = nullptr;
  bool grid = false;
  // One colour per LISTVIEW_CI_* state, in the order in which Describe names them: unsel, sel,
  // selfocus, disabled.
  std::array<GUI_COLOR, LISTVIEW_CI_COUNT> bk{GUI_WHITE, 0x808080, 0x800000, 0xC0C0C0};
  std::array<GUI_COLOR, LISTVIEW_CI_COUNT> text{GUI_BLACK, GUI_WHITE, GUI_WHITE, 0x808080};
};

void Paint(KitWindow& w);
bool Key(KitWindow& w, const WM_KEY_INFO& key);
void Describe(const KitWindow& w, KitWinInfo& info);

const KitWidgetClass kListviewClass{"LISTVIEW", Paint, Key, Describe};

ListviewData* DataOf(WM_HWIN h) { return Kit_Data<ListviewData>(h, kListviewClass); }
const GUI_FONT* FontOf(const ListviewData& d) { return d.font ? d.font : Kit_DefaultFont(); }
// At least 1, because SyncGeometry divides by it and the row and grid loops in Paint step by it; a
// zero step would never reach the bottom.
int RowHeight(const ListviewData& d) { return std::max<int>(FontOf(d)->ySize, 1); }

// Whole rows below the header follow the list's and the header's sizes.
void SyncGeometry(const KitWindow& w, ListviewData& d) {
  // With a client height of 200, a header covering 20 and rows of 16, 180 / 16 gives 11 whole
  // rows. The area can be zero or negative when the header covers the whole list, hence the
  // minimum of one row.
  const int area = Kit_ClientHeight(w) - Kit_HeaderCoveredHeight(d.header);
  // This also scrolls the selection back into view, so a sync can change the first visible row.
  ListviewRows_SetVisible(d.rows, std::max(1, area / RowHeight(d)));
}

// Each state has its own flag saying whether the cell's colour replaces the list's. A separate
// flag leaves every colour value, black (0) included, usable as a cell colour.
void PaintCell(const ListviewData& d, const ListviewCell& cell, const GUI_RECT& r, int state, int align) {
  GUI_SetColor(cell.ownBk[static_cast<size_t>(state)] ? cell.bkColor[static_cast<size_t>(state)]
                                                       : d.bk[static_cast<size_t>(state)]);
  GUI_FillRect(r.x0, r.y0, r.x1, r.y1);
  GUI_SetColor(cell.ownText[static_cast<size_t>(state)] ? cell.textColor[static_cast<size_t>(state)]
                                                         : d.text[static_cast<size_t>(state)]);
  const GUI_RECT inner{r.x0 + 2, r.y0, r.x1 - 2, r.y1};
  // The text is inset by 2 pixels at both sides. Edges are inclusive, so a column needs a width of
  // at least 5 to show text; at width 4 the inner rectangle is already inverted and only the
  // background is filled.
  if (inner.x0 <= inner.x1) GUI_DispStringInRect(cell.text.c_str(), &inner, align);
}

void Paint(KitWindow& w) {
  auto& d = static_cast<ListviewData&>(*w.data);
  // Syncing comes first because the row loop starts at the first visible row, which this call may
  // move.
  SyncGeometry(w, d);
  const int xs = Kit_ClientWidth(w);
  const int ys = Kit_ClientHeight(w);
  const int top = Kit_HeaderCoveredHeight(d.header);
  const int rowH = RowHeight(d);
  const int state0 = w.enabled ? LISTVIEW_CI_UNSEL : LISTVIEW_CI_DISABLED;
  // The area that no cell covers takes the list's unselected or disabled background.
  GUI_SetBkColor(d.bk[static_cast<size_t>(state0)]);
  GUI_Clear();
  GUI_SetFont(FontOf(d));
  // Text is drawn transparently: the background colour set above belongs to the empty area and
  // would otherwise show behind the glyphs of a selected or individually coloured cell.
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  const bool focused = Kit_HasFocus(w);
  const int count = ListviewRows_Count(d.rows);
  // The loop runs on while a row starts inside the window, so a partly visible row at the bottom
  // is painted although the visible count leaves it out.
  for (int r = d.rows.first, y = top; r < count && y < ys; ++r, y += rowH) {
    const int state = ListviewRows_State(d.rows, r, w.enabled, focused);
    int x = 0;
    for (int c = 0; c < d.rows.numColumns; ++c) {
      const int width = Kit_HeaderItemWidth(d.header, c);
      // The pointer needs no null test: the first row is never negative, and both loops stay below
      // the row and column counts.
      const ListviewCell* cell = ListviewRows_Cell(d.rows, c, r);
      PaintCell(d, *cell, GUI_RECT{x, y, x + width - 1, y + rowH - 1}, state, Kit_HeaderItemAlign(d.header, c));
      x += width;
    }
  }
  if (d.grid) {
    GUI_SetColor(kGridColor);
    // Drawn after the cells, or their fills would cover the lines. Each line lies on the last
    // pixel of its row: with top 20 and height 16 at y 35, 51 and so on, continuing below the last
    // row to the bottom.
    for (int y = top + rowH - 1; y < ys; y += rowH) GUI_DrawHLine(y, 0, xs - 1);
    for (int c = 0, x = 0; c < d.rows.numColumns; ++c) {
      x += Kit_HeaderItemWidth(d.header, c);
      GUI_DrawVLine(x - 1, top, ys - 1);
    }
  }
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
}

bool Key(KitWindow& w, const WM_KEY_INFO& key) { return KitPatch_ListviewAddKey(w.handle, key.Key) != 0; }

void Describe(const KitWindow& w, KitWinInfo& info) {
  const auto& d = static_cast<const ListviewData&>(*w.data);
  // The names are indexed like the colour arrays, so a new colour state needs a name here too.
  static constexpr const char* kStates[] = {"unsel", "sel", "selfocus", "disabled"};
  info.font = FontOf(d);
  for (size_t i = 0; i < d.bk.size(); ++i) {
    info.colors[std::string("bk.") + kStates[i]] = d.bk[i];
    info.colors[std::string("text.") + kStates[i]] = d.text[i];
  }
  info.values["sel"] = d.rows.sel;
  info.values["first"] = d.rows.first;
  info.values["visible"] = d.rows.visible;
  info.values["rows"] = ListviewRows_Count(d.rows);
  info.values["columns"] = d.rows.numColumns;
  info.values["grid"] = d.grid ? 1 : 0;
  info.values["header"] = d.header;
  for (const auto& row : d.rows.rows) {
    std::vector<std::string> texts;
    for (const ListviewCell& cell : row) texts.push_back(cell.text);
    info.rows.push_back(std::move(texts));
  }
  // A cell's own colours as "cell <row> <column> text.<state>" (and bk.).
  for (size_t r = 0; r < d.rows.rows.size(); ++r) {
    for (size_t c = 0; c < d.rows.rows[r].size(); ++c) {
      const ListviewCell& cell = d.rows.rows[r][c];
      // The row comes first here, whereas the setters take the column first: "cell 2 0 bk.sel" is
      // row 2, column 0. Only colours set on the cell itself are listed.
      const std::string at = "cell " + std::to_string(r) + " " + std::to_string(c) + " ";
      for (size_t i = 0; i < cell.textColor.size() && i < std::size(kStates); ++i) {
        if (cell.ownText[i]) info.colors[at + "text." + kStates[i]] = cell.textColor[i];
        if (cell.ownBk[i]) info.colors[at + "bk." + kStates[i]] = cell.bkColor[i];
      }
    }
  }
}

template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  Kit_Change<ListviewData>(h, kListviewClass, fn, SyncGeometry, kKitRepaint);
}

// T is deduced from the fallback, so callers pass 0u or WM_HWIN{0} to fix the result type.
template <class T, class Fn>
T Read(WM_HWIN h, T fallback, Fn fn) {
  return Kit_Read<ListviewData>(h, kListviewClass, fallback, fn, SyncGeometry);
}

void SetCellColor(WM_HWIN h, unsigned col, unsigned row, unsigned index, GUI_COLOR color, bool bk) {
  if (index >= LISTVIEW_CI_COUNT) return;
  Change(h, [&](ListviewData& d) {
    // A column or row too large for int turns negative in the cast, for example 0xFFFFFFFF into
    // -1, and the lookup rejects it with null.
    if (ListviewCell* cell = ListviewRows_Cell(d.rows, static_cast<int>(col), static_cast<int>(row))) {
      (bk ? cell->bkColor : cell->textColor)[index] = color;
      (bk ? cell->ownBk : cell->ownText)[index] = true;
    }
  });
}

}  // namespace

WM_HWIN LISTVIEW_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int /*exFlags*/,
                          int id) {
  KitLock lock;
  const WM_HWIN h = Kit_CreateWindow(&kListviewClass, std::make_unique<ListviewData>(), x0, y0, xSize, ySize, hParent,
                                     winFlags, id, nullptr);
  // The header needs the list's handle as its parent, so it can only follow the window. Without
  // list data behind the handle this step is skipped and h is returned as it is.
  if (ListviewData* d = DataOf(h)) d->header = Kit_HeaderCreate(h, std::max(xSize, 0));
  return h;
}

WM_HWIN LISTVIEW_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                                WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  KitLock lock;
  const WM_HWIN h =
      LISTVIEW_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW, 0, info->Id);
  // The callback is installed after creation, so it does not see what happens while the list and
  // its header are being created.
  if (h != 0 && cb != nullptr) WM_SetCallback(h, cb);
  return h;
}

void LISTVIEW_AddColumn(WM_HWIN h, int width, const char* caption, int align) {
  Change(h, [&](ListviewData& d) {
    Kit_HeaderAddItem(d.header, width, caption, align);
    ListviewRows_AddColumn(d.rows);
  });
}

void LISTVIEW_SetFont(WM_HWIN h, const GUI_FONT* font) {
  Change(h, [&](ListviewData& d) { d.font = font; });
}

void LISTVIEW_SetGridVis(WM_HWIN h, int show) {
  Change(h, [&](ListviewData& d) { d.grid = show != 0; });
}

void LISTVIEW_SetBkColor(WM_HWIN h, unsigned index, GUI_COLOR color) {
  if (index >= LISTVIEW_CI_COUNT) return;
  Change(h, [&](ListviewData& d) { d.bk[index] = color; });
}

void LISTVIEW_SetTextColor(WM_HWIN h, unsigned index, GUI_COLOR color) {
  if (index >= LISTVIEW_CI_COUNT) return;
  Change(h, [&](ListviewData& d) { d.text[index] = color; });
}

GUI_COLOR LISTVIEW_GetBkColor(WM_HWIN h, unsigned index) {
  if (index >= LISTVIEW_CI_COUNT) return GUI_INVALID_COLOR;
  return Read(h, GUI_INVALID_COLOR, [&](const ListviewData& d) { return d.bk[index]; });
}

GUI_COLOR LISTVIEW_GetTextColor(WM_HWIN h, unsigned index) {
  if (index >= LISTVIEW_CI_COUNT) return GUI_INVALID_COLOR;
  return Read(h, GUI_INVALID_COLOR, [&](const ListviewData& d) { return d.text[index]; });
}

WM_HWIN LISTVIEW_GetHeader(WM_HWIN h) {
  return Read(h, WM_HWIN{0}, [](const ListviewData& d) { return d.header; });
}

void LISTVIEW_AddRow(WM_HWIN h, const char* const* texts) {
  // The column count is passed as the length of texts, so a non-null array must have at least that
  // many entries. Null entries leave their cells empty.
  Change(h, [&](ListviewData& d) { ListviewRows_Add(d.rows, texts, d.rows.numColumns); });
}

void LISTVIEW_DeleteRow(WM_HWIN h, unsigned row) {
  // The cap keeps the cast to int from going negative: 0xFFFFFFFF becomes 1073741824, which is
  // past the last row and therefore ignored.
  Change(h, [&](ListviewData& d) { ListviewRows_Delete(d.rows, static_cast<int>(std::min(row, 1u << 30))); });
}

unsigned LISTVIEW_GetNumRows(WM_HWIN h) {
  return Read(h, 0u, [](const ListviewData& d) { return static_cast<unsigned>(ListviewRows_Count(d.rows)); });
}

void LISTVIEW_SetSel(WM_HWIN h, int row) {
  Change(h, [&](ListviewData& d) { ListviewRows_SetSel(d.rows, row); });
}

int LISTVIEW_GetSel(WM_HWIN h) {
  return Read(h, -1, [](const ListviewData& d) { return d.rows.sel; });
}

void LISTVIEW_SetItemText(WM_HWIN h, unsigned col, unsigned row, const char* s) {
  Change(h, [&](ListviewData& d) {
    if (ListviewCell* cell = ListviewRows_Cell(d.rows, static_cast<int>(col), static_cast<int>(row))) {
      cell->text = s ? s : "";
    }
  });
}

void LISTVIEW_SetItemTextColor(WM_HWIN h, unsigned col, unsigned row, unsigned index, GUI_COLOR color) {
  SetCellColor(h, col, row, index, color, false);
}

void LISTVIEW_SetItemBkColor(WM_HWIN h, unsigned col, unsigned row, unsigned index, GUI_COLOR color) {
  SetCellColor(h, col, row, index, color, true);
}

// ---- The program's key handler and scroll read-out.

// A list view never moves its selection by keys: every key goes on to the
// screen that owns it.
int KitPatch_ListviewAddKey(WM_HWIN /*listview*/, int /*key*/) { return 0; }

int LISTVIEW_GetFirstVisibleRow(WM_HWIN listview) {
  return Read(listview, 0, [](const ListviewData& d) { return d.rows.first; });
}
