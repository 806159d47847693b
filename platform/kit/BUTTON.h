// A push button: text and an optional bitmap on a raised face, sunk when
// pressed. It takes no key and shows no focus mark; the program presses it
// (BUTTON_SetPressed) to show a selection.
#pragma once

#include "platform/kit/WM.h"

inline constexpr int BUTTON_CI_UNPRESSED = 0;
inline constexpr int BUTTON_CI_PRESSED = 1;
inline constexpr int BUTTON_CI_DISABLED = 2;

WM_HWIN BUTTON_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id);
void BUTTON_SetText(WM_HWIN h, const char* text);
void BUTTON_SetFont(WM_HWIN h, const GUI_FONT* font);
void BUTTON_SetTextColor(WM_HWIN h, int index, GUI_COLOR color);
void BUTTON_SetBkColor(WM_HWIN h, int index, GUI_COLOR color);
GUI_COLOR BUTTON_GetTextColor(WM_HWIN h, int index);
GUI_COLOR BUTTON_GetBkColor(WM_HWIN h, int index);
void BUTTON_SetPressed(WM_HWIN h, int pressed);
int BUTTON_IsPressed(WM_HWIN h);
void BUTTON_SetTextAlign(WM_HWIN h, int align);
// Bitmap of a state (BUTTON_CI_*), drawn centred under the text; null removes it.
void BUTTON_SetBitmap(WM_HWIN h, int index, const GUI_BITMAP* bitmap);
