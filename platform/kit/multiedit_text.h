// Text, cursor and key logic of the multi-line edit, apart from windows and
// drawing. Lines end at '\n' ("\r\n" is one line end) and never wrap; the
// cursor is a character offset that never stands inside a line end or a
// two-byte character, and every move of it is reported to the encoder.
#pragma once

#include <string>

#include "platform/kit/kit_font.h"

struct MultiEditModel {
  std::string text;          // double-byte encoding
  bool textSet = false;      // GetTextSize is 0 until a text is set
  int bufSize = 0;           // bytes with the terminator; 0: no limit
  int maxNumChars = 0;       // 0: no limit
  bool readOnly = false;
  bool insertMode = true;
  int cursor = 0;            // characters
  int firstLine = 0;         // vertical scroll position
  int visibleLines = 1;      // lines the text area shows (page size)
  const GUI_FONT* font = nullptr;
};

struct MultiEditKeyResult {
  bool consumed = false;
  bool changed = false;  // the text changed: notify the parent
};

int MultiEditText_NumChars(const MultiEditModel& m);
int MultiEditText_NumLines(const MultiEditModel& m);
int MultiEditText_CursorByte(const MultiEditModel& m);
int MultiEditText_CursorLine(const MultiEditModel& m);
// Pixel x of the cursor in its line (the font's advances).
int MultiEditText_CursorX(const MultiEditModel& m);
// Character offsets of the start of a line and of its line end (or the end
// of the text).
void MultiEditText_LineSpan(const MultiEditModel& m, int line, int* first, int* last);

// The cursor setter: pos snapped to the nearest valid offset; a change goes
// to the encoder and scrolls the cursor's line into view.
void MultiEditText_SetCursorPos(MultiEditModel& m, int pos);
// The key handler of pressed and repeated keys.
MultiEditKeyResult MultiEditText_AddKey(MultiEditModel& m, int key);

// Replaces the text (whole characters within the buffer and the character
// limit); cursor at the start.
void MultiEditText_SetText(MultiEditModel& m, const char* s);
void MultiEditText_SetMaxNumChars(MultiEditModel& m, int n);
// Bytes of the text with its terminator; 0 before a text was set.
int MultiEditText_TextSize(const MultiEditModel& m);

void MultiEditText_CursorLineEnd(MultiEditModel& m);
void MultiEditText_GetColLine(const MultiEditModel& m, int* col, int* line);
void MultiEditText_SetColLine(MultiEditModel& m, int col, int line);
// 1 when s was inserted at the cursor (limits allow), else 0.
int MultiEditText_InsertText(MultiEditModel& m, const char* s);
// Removes the cursor's line with its line end; true when the text changed.
bool MultiEditText_DeleteLine(MultiEditModel& m);
