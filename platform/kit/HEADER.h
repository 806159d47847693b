// The header of a list view: one caption cell per column, its height set by
// HEADER_SetHeight (or WM_SetSize). The list view makes it (LISTVIEW_GetHeader).
#pragma once

#include "platform/kit/WM.h"

void HEADER_SetFont(WM_HWIN h, const GUI_FONT* font);
void HEADER_SetHeight(WM_HWIN h, int height);
int HEADER_GetHeight(WM_HWIN h);
void HEADER_SetBkColor(WM_HWIN h, GUI_COLOR color);
void HEADER_SetTextColor(WM_HWIN h, GUI_COLOR color);
GUI_COLOR HEADER_GetBkColor(WM_HWIN h);
GUI_COLOR HEADER_GetTextColor(WM_HWIN h);
// Alignment of column index's caption (GUI_TA_*).
void HEADER_SetTextAlign(WM_HWIN h, unsigned index, int align);
