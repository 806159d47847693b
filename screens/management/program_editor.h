// The program editor pop-up: the operations its softkeys and the key
// commands ask for.
#pragma once

#include <atomic>

// 1 while the side panel shows the axis positions (the panel's number block
// then jogs, see ui/key_maps). GUI thread writes it; the key thread reads it.
extern std::atomic<int> gEditorSidePanel;

// Line and column texts, refreshed only while the editor is open.
void Editor_ShowLineCol();
// Shift text for the shift state (1 shifted). GUI thread.
void Editor_ShowShift(int on);
// INS/OVR text after the edit toggled its mode. GUI thread.
void Editor_ShowInsertMode();
// Stores the edited block, writes the file and closes the editor. GUI thread.
void Editor_SaveQuit();
// Closes the editor without saving. GUI thread.
void Editor_Quit();
// Side panel beside the text: 0 none, 1 the axis positions. GUI thread.
void Editor_SetSidePanel(int panel);
// Cursor to line `line` (from 1); storeFirst 1 stores the edited block
// before paging. GUI thread.
void Editor_GotoLine(int line, int storeFirst);
