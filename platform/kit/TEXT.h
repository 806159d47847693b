// A text widget: one line of text in a rectangle, aligned, on a transparent
// background unless a background colour is set.
#pragma once

#include "platform/kit/WM.h"

// align: GUI_TA_* of both axes (12 left, 13 right, 14 centred; all centred
// vertically).
WM_HWIN TEXT_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int align, int id,
                      const char* text);
void TEXT_SetText(WM_HWIN h, const char* text);
void TEXT_SetFont(WM_HWIN h, const GUI_FONT* font);
void TEXT_SetTextColor(WM_HWIN h, GUI_COLOR color);
void TEXT_SetBkColor(WM_HWIN h, GUI_COLOR color);  // GUI_INVALID_COLOR: transparent
void TEXT_SetTextAlign(WM_HWIN h, int align);
// Copies whole characters into buf (size bytes with the terminator); -1 for a bad handle.
int TEXT_GetText(WM_HWIN h, char* buf, int size);
// Font of texts made from here on (GUI_Font24_ASCII until set).
void TEXT_SetDefaultFont(const GUI_FONT* font);
