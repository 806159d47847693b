// The multi-line edit: a text whose lines end at '\n' ("\r\n" is one line
// end) and never wrap, a cursor that is a character offset, read-only and
// insert modes and a character limit. Keys arrive through the window
// manager; keys it does not consume go on to the parent (see KitPatch.h).
#pragma once

#include "platform/kit/WM.h"

inline constexpr int MULTIEDIT_CI_EDIT = 0;
inline constexpr int MULTIEDIT_CI_READONLY = 1;

// bufSize: bytes of the text with its terminator (0: no limit); text may be
// null (no text set yet).
WM_HWIN MULTIEDIT_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int exFlags, int id,
                           int bufSize, const char* text);
void MULTIEDIT_SetFont(WM_HWIN h, const GUI_FONT* font);
// Whole characters within the buffer and the limit; cursor at the start.
void MULTIEDIT_SetText(WM_HWIN h, const char* s);
// Whole characters in size - 1 bytes and the terminator.
void MULTIEDIT_GetText(WM_HWIN h, char* buf, int size);
// Bytes of the text with its terminator; 0 until a text was set.
int MULTIEDIT_GetTextSize(WM_HWIN h);
void MULTIEDIT_SetReadOnly(WM_HWIN h, int onOff);
void MULTIEDIT_SetInsertMode(WM_HWIN h, int onOff);
// Cursor to a character offset (snapped out of line ends).
void MULTIEDIT_SetCursorOffset(WM_HWIN h, int offset);
int MULTIEDIT_GetCursorCharPos(WM_HWIN h);
// 0: no limit; a longer text is cut.
void MULTIEDIT_SetMaxNumChars(WM_HWIN h, unsigned n);
void MULTIEDIT_SetBkColor(WM_HWIN h, unsigned index, GUI_COLOR color);
void MULTIEDIT_SetTextColor(WM_HWIN h, unsigned index, GUI_COLOR color);
GUI_COLOR MULTIEDIT_GetBkColor(WM_HWIN h, unsigned index);
GUI_COLOR MULTIEDIT_GetTextColor(WM_HWIN h, unsigned index);
