// List view rows: cells, selection and the minimal scroll that keeps the
// selected row visible.
#include "platform/kit/listview_rows.h"

#include <algorithm>

namespace {

// The last page stays full: 10 rows with 4 visible allow a first row of at most 6, and fewer rows
// than the page holds force it to 0.
void ClampFirst(ListviewRows& l) {
  const int maxFirst = std::max(0, ListviewRows_Count(l) - std::max(l.visible, 1));
  l.first = std::clamp(l.first, 0, maxFirst);
}

void ScrollToSel(ListviewRows& l) {
  const int visible = std::max(l.visible, 1);
  if (l.sel >= 0) {
    if (l.sel < l.first) l.first = l.sel;
    // With 4 visible rows from 0, selecting row 5 gives 5 - 4 + 1 = 2, so rows 2 to 5 show.
    if (l.sel >= l.first + visible) l.first = l.sel - visible + 1;
  }
  ClampFirst(l);
}

}  // namespace

int ListviewRows_Count(const ListviewRows& l) { return static_cast<int>(l.rows.size()); }

void ListviewRows_AddColumn(ListviewRows& l) {
  ++l.numColumns;
  // Existing rows grow too, because ListviewRows_Cell checks the column against numColumns only,
  // not against the row's own length.
  for (auto& row : l.rows) row.emplace_back();
}

void ListviewRows_Add(ListviewRows& l, const char* const* texts, int n) {
  std::vector<ListviewCell> row(static_cast<size_t>(l.numColumns));
  for (int i = 0; texts != nullptr && i < std::min(n, l.numColumns); ++i) {
    if (texts[i] != nullptr) row[static_cast<size_t>(i)].text = texts[i];
  }
  l.rows.push_back(std::move(row));
}

void ListviewRows_Delete(ListviewRows& l, int row) {
  if (row < 0 || row >= ListviewRows_Count(l)) return;
  l.rows.erase(l.rows.begin() + row);
  // Deleting row 2 moves selection 5 to 4. Deleting the selected row keeps the index, which then
  // names the following row.
  if (l.sel > row) --l.sel;
  l.sel = std::min(l.sel, ListviewRows_Count(l) - 1);
  ScrollToSel(l);
}

void ListviewRows_SetSel(ListviewRows& l, int row) {
  if (row < -1 || row >= ListviewRows_Count(l)) return;
  l.sel = row;
  ScrollToSel(l);
}

void ListviewRows_SetVisible(ListviewRows& l, int visible) {
  l.visible = std::max(visible, 1);
  ScrollToSel(l);
}

ListviewCell* ListviewRows_Cell(ListviewRows& l, int col, int row) {
  if (row < 0 || row >= ListviewRows_Count(l) || col < 0 || col >= l.numColumns) return nullptr;
  return &l.rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

const ListviewCell* ListviewRows_Cell(const ListviewRows& l, int col, int row) {
  // The cast is sound because the other overload only reads the list, and the result becomes const
  // again.
  return ListviewRows_Cell(const_cast<ListviewRows&>(l), col, row);
}

int ListviewRows_State(const ListviewRows& l, int row, bool enabled, bool focused) {
  // Disabled wins over selection, so a disabled list does not show its selected row.
  if (!enabled) return LISTVIEW_CI_DISABLED;
  if (row != l.sel) return LISTVIEW_CI_UNSEL;
  return focused ? LISTVIEW_CI_SELFOCUS : LISTVIEW_CI_SEL;
}
