// A list box: one text per row, one selected row, scrolled so the selection
// stays in view; optional scroll bars appear when the rows do not fit. It
// takes no key.
#pragma once

#include "platform/kit/WM.h"

// items: null-terminated list of texts, or null.
WM_HWIN LISTBOX_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id,
                         const char* const* items);
void LISTBOX_AddString(WM_HWIN h, const char* text);
void LISTBOX_SetFont(WM_HWIN h, const GUI_FONT* font);
// Scroll bars shown only while the rows do not fit (vertical) or a text is
// wider than the box (horizontal).
void LISTBOX_SetAutoScrollV(WM_HWIN h, int on);
void LISTBOX_SetAutoScrollH(WM_HWIN h, int on);
// -1 for none; clamped to the rows.
void LISTBOX_SetSel(WM_HWIN h, int sel);
int LISTBOX_GetSel(WM_HWIN h);
int LISTBOX_GetNumItems(WM_HWIN h);
