// A plain window with a background colour: the background is painted, then
// the user's WM_PAINT.
#pragma once

#include "platform/kit/WM.h"

WM_HWIN WINDOW_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id,
                        WM_CALLBACK* cb);
void WINDOW_SetBkColor(WM_HWIN h, GUI_COLOR color);
GUI_COLOR WINDOW_GetBkColor(WM_HWIN h);
// Background of windows made from here on (0xC0C0C0 until set).
void WINDOW_SetDefaultBkColor(GUI_COLOR color);
