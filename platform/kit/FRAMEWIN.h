// A frame window: 1-pixel border, a title bar as high as its caption font
// plus 4 (no close button) and the client area below. Its bar shows the
// active colour only when it was made with FRAMEWIN_CF_ACTIVE and it or a
// descendant has the focus.
#pragma once

#include "platform/kit/WM.h"

inline constexpr int FRAMEWIN_CF_ACTIVE = 16;

WM_HWIN FRAMEWIN_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id,
                          const char* title, WM_CALLBACK* cb);
void FRAMEWIN_SetText(WM_HWIN h, const char* text);
void FRAMEWIN_SetFont(WM_HWIN h, const GUI_FONT* font);
void FRAMEWIN_SetClientColor(WM_HWIN h, GUI_COLOR color);
// index 0 inactive, 1 active.
void FRAMEWIN_SetBarColor(WM_HWIN h, int index, GUI_COLOR color);
void FRAMEWIN_SetTextColor(WM_HWIN h, GUI_COLOR color);
void FRAMEWIN_SetTextAlign(WM_HWIN h, int align);
void FRAMEWIN_SetTitleVis(WM_HWIN h, int show);
// Caption font of frames made from here on (GUI_Font24_ASCII until set).
void FRAMEWIN_SetDefaultFont(const GUI_FONT* font);
bool FRAMEWIN_IsActive(WM_HWIN h);
