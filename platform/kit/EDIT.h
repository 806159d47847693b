// The single-line edit: a text of at most maxLen characters with a cursor,
// insert or overwrite mode, a numeric mode (a scaled integer shown with sign,
// leading zeros and point) and a password mode. Lengths and positions count
// characters of the double-byte encoding. Keys arrive through the window
// manager; every key also goes on to the parent (see KitPatch.h).
#pragma once

#include <cstdint>

#include "platform/kit/WM.h"

inline constexpr int EDIT_CI_DISABLED = 0;
inline constexpr int EDIT_CI_ENABLED = 1;
// Numeric mode flag: show the sign also when the minimum is not negative.
inline constexpr int GUI_EDIT_SIGNED = 1;

WM_HWIN EDIT_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id,
                      int maxLen);
void EDIT_SetFont(WM_HWIN h, const GUI_FONT* font);
// Font of edits made from here on (GUI_Font24_ASCII until set).
void EDIT_SetDefaultFont(const GUI_FONT* font);
void EDIT_SetTextColor(WM_HWIN h, unsigned index, GUI_COLOR color);
void EDIT_SetBkColor(WM_HWIN h, unsigned index, GUI_COLOR color);
GUI_COLOR EDIT_GetTextColor(WM_HWIN h, unsigned index);
GUI_COLOR EDIT_GetBkColor(WM_HWIN h, unsigned index);
void EDIT_SetTextAlign(WM_HWIN h, int align);
void EDIT_SetMaxLen(WM_HWIN h, int maxLen);
// Returns the previous mode (1 insert, 0 overwrite).
int EDIT_SetInsertMode(WM_HWIN h, int onOff);
// Cut to maxLen whole characters; the cursor goes to the end.
void EDIT_SetText(WM_HWIN h, const char* s);
// Whole characters in size - 1 bytes and the terminator.
void EDIT_GetText(WM_HWIN h, char* buf, int size);
int EDIT_GetNumChars(WM_HWIN h);
void EDIT_SetCursorAtChar(WM_HWIN h, int pos);
int EDIT_GetCursorCharPos(WM_HWIN h);
// Numeric mode: value, minimum and maximum scaled by 10^decimals (halves
// rounded up), filling maxLen characters; overwrite mode.
void EDIT_SetFloatMode(WM_HWIN h, float value, float min, float max, int decimals, int flags);
void EDIT_SetDecMode(WM_HWIN h, int32_t value, int32_t min, int32_t max, int decimals, int flags);
int32_t EDIT_GetValue(WM_HWIN h);  // the scaled integer
float EDIT_GetFloatValue(WM_HWIN h);
// Shows one '*' per character; the text itself is never drawn or read back.
void EDIT_SetPasswordMode(WM_HWIN h, int onOff);
