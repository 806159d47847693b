// The per-pass actions of the file manager screen: selection movement,
// walking directories, opening a program (optionally starting its preview
// run), the work-list pick and opening a program by a scanned name. Key
// handlers only request them through FileMgr_SetSubState. GUI thread.
#pragma once

#include "core/machine/text_numbers.h"  // TEXT_WORKLIST_REFUSED

inline constexpr int FILES_PAGE_ROWS = 13;

// Performs the requested sub-state, then idles (the storage switch leaves
// its own request for the next pass).
void FileMgr_Update();
void FileMgr_TrackSelection();
void FileMgr_PageUp();
void FileMgr_PageDown();
void FileMgr_LineUp();
void FileMgr_LineDown();
// Enter on the list: 1 when a program was opened.
int FileMgr_OpenSelected();
void FileMgr_OpenAndPrepare();
void FileMgr_ScanOpen();
// Refresh, select the current program when it lies in the current directory, show
// screen 1.
void FileMgr_Enter();
