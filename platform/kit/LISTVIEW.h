// The list view: rows of cells under a header, as high as the font, with
// colours per state (unselected, selected, selected with focus, disabled)
// that a cell's own colours override. It moves no selection by keys: the
// screens set it (see KitPatch.h).
#pragma once

#include "platform/kit/WM.h"

inline constexpr int LISTVIEW_CI_UNSEL = 0;
inline constexpr int LISTVIEW_CI_SEL = 1;
inline constexpr int LISTVIEW_CI_SELFOCUS = 2;
inline constexpr int LISTVIEW_CI_DISABLED = 3;

WM_HWIN LISTVIEW_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id);
void LISTVIEW_AddColumn(WM_HWIN h, int width, const char* caption, int align);
void LISTVIEW_SetFont(WM_HWIN h, const GUI_FONT* font);
void LISTVIEW_SetGridVis(WM_HWIN h, int show);
void LISTVIEW_SetBkColor(WM_HWIN h, unsigned index, GUI_COLOR color);
void LISTVIEW_SetTextColor(WM_HWIN h, unsigned index, GUI_COLOR color);
GUI_COLOR LISTVIEW_GetBkColor(WM_HWIN h, unsigned index);
GUI_COLOR LISTVIEW_GetTextColor(WM_HWIN h, unsigned index);
WM_HWIN LISTVIEW_GetHeader(WM_HWIN h);
// Appends a row; texts (null, or one per column, each may be null) fill it.
void LISTVIEW_AddRow(WM_HWIN h, const char* const* texts);
// The selection stays on its row, follows the rows below and is clamped to
// the rows left (-1 when none).
void LISTVIEW_DeleteRow(WM_HWIN h, unsigned row);
unsigned LISTVIEW_GetNumRows(WM_HWIN h);
// Row to select (-1: none); scrolls it into view by the fewest rows.
void LISTVIEW_SetSel(WM_HWIN h, int row);
int LISTVIEW_GetSel(WM_HWIN h);
void LISTVIEW_SetItemText(WM_HWIN h, unsigned col, unsigned row, const char* s);
void LISTVIEW_SetItemTextColor(WM_HWIN h, unsigned col, unsigned row, unsigned index, GUI_COLOR color);
void LISTVIEW_SetItemBkColor(WM_HWIN h, unsigned col, unsigned row, unsigned index, GUI_COLOR color);
