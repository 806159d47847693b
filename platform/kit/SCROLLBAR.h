// A scroll bar: a track with a thumb that shows which page of a number of
// items is in view. It takes no key; lists move it.
#pragma once

#include "platform/kit/WM.h"

inline constexpr int SCROLLBAR_CF_VERTICAL = 8;
inline constexpr int GUI_ID_VSCROLL = 0xFE;
inline constexpr int GUI_ID_HSCROLL = 0xFF;
inline constexpr int SCROLLBAR_DEFAULT_WIDTH = 16;

WM_HWIN SCROLLBAR_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id);
// A bar along the right (vertical) or bottom edge inside hParent's client
// area, id GUI_ID_VSCROLL or GUI_ID_HSCROLL; the existing one when there is one.
WM_HWIN SCROLLBAR_CreateAttached(WM_HWIN hParent, int vertical);
void SCROLLBAR_SetNumItems(WM_HWIN h, int numItems);
void SCROLLBAR_SetPageSize(WM_HWIN h, int pageSize);
// Clamped to 0..numItems - pageSize.
void SCROLLBAR_SetValue(WM_HWIN h, int value);
int SCROLLBAR_GetValue(WM_HWIN h);
