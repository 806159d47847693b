// Rows, selection and scroll arithmetic of the list view, apart from windows
// and drawing: cells with their own colours per state, a selection that
// stays on a row (or -1), and the first visible row that follows it with the
// smallest scroll.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/kit/LISTVIEW.h"

// Colour states of a row (LISTVIEW_CI_*).
inline constexpr int LISTVIEW_CI_COUNT = 4;

struct ListviewCell {
  std::string text;
  std::array<GUI_COLOR, LISTVIEW_CI_COUNT> textColor{};
  std::array<GUI_COLOR, LISTVIEW_CI_COUNT> bkColor{};
  std::array<bool, LISTVIEW_CI_COUNT> ownText{};  // the cell's colour wins
  std::array<bool, LISTVIEW_CI_COUNT> ownBk{};
};

struct ListviewRows {
  int numColumns = 0;
  std::vector<std::vector<ListviewCell>> rows;
  int sel = -1;
  int first = 0;    // first visible row
  int visible = 1;  // whole rows the area below the header shows
};

int ListviewRows_Count(const ListviewRows& l);
void ListviewRows_AddColumn(ListviewRows& l);
// Appends a row; texts (may be null) fill its first cells.
void ListviewRows_Add(ListviewRows& l, const char* const* texts, int n);
// Removes a row; the selection stays on its row, moves up with the rows
// below, and is clamped to the rows left (-1 when none).
void ListviewRows_Delete(ListviewRows& l, int row);
// Selects a row (-1: none; other values outside the rows do nothing) and
// scrolls it into view by the fewest rows.
void ListviewRows_SetSel(ListviewRows& l, int row);
// The number of visible rows changed (list or header resized).
void ListviewRows_SetVisible(ListviewRows& l, int visible);
ListviewCell* ListviewRows_Cell(ListviewRows& l, int col, int row);
const ListviewCell* ListviewRows_Cell(const ListviewRows& l, int col, int row);
// Colour state of a row for a list that is enabled or not and focused or not.
int ListviewRows_State(const ListviewRows& l, int row, bool enabled, bool focused);
