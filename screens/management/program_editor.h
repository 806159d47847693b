// The program editor: a program of any size edited in the editor pop-up one
// block of 19 lines at a time over the file manager's window, with a status
// row (line, column, file, insert mode, shift) and a side panel that shows
// either the on-screen keypad or the axis positions (ui/keypad.h's
// gEditorSidePanel says which to the key maps). GUI thread.
#pragma once

#include "core/machine/text_numbers.h"  // TEXT_EDIT_OPEN_FAILED, TEXT_EDIT_SAVE_FAILED

// Loads path into the block store and opens the editor at line `line`
// (0: the start); the path becomes the current program and the one saved
// to. 0 (nothing changed, nothing shown) when the file cannot be read or
// does not fit in memory, else 1.
int Editor_OpenFile(const char* path, int line);
// Shows the block holding line `line` (from 1) with the cursor at that
// line's end; storeFirst 1 stores the edited block first.
void Editor_GotoLine(int line, int storeFirst);
// Paging hooks of the editor's multi-line edit: the previous block (cursor
// on its last line with toLastLine 1) and the next block (with flag 1 the
// cursor on its last line). Refused while a program runs.
void Editor_PrevBlock(int toLastLine);
void Editor_NextBlock(int flag);
// Finish callback of the editor pop-up: with ok (and a writable editor) the
// blocks are saved to the path opened; then the editor closes. A save that
// fails keeps the editor open with the text as typed, after a box naming the
// file and the reason.
void Editor_CloseCb(int ok, int = 0);
// Stores the edited block, writes the file and closes the editor.
void Editor_SaveQuit();
// Closes the editor through the pop-up's cancel path.
void Editor_Quit();
// Side panel beside the text: 0 the keypad, 1 the axis positions.
void Editor_SetSidePanel(int panel);
// Places the position rows for gAxisCount (window creation).
void Editor_PlaceSidePanel();
// Line and column texts, refreshed only while the editor is open.
void Editor_ShowLineCol();
// Shift text for the shift state (1 shifted).
void Editor_ShowShift(int on);
// INS/OVR text after the edit toggled its mode.
void Editor_ShowInsertMode();
// The path the open editor saves to ("" while closed).
const char* Editor_Path();
