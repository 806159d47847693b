// The file manager's part of the main loop's pass, as it registers it in
// the screen table (with the program editor's, which opens over its
// window). GUI thread.
#pragma once

// Once per pass, shown or not: the machine and work positions.
void FileMgr_PassValues();
// The request that takes a line the code reader sent over the serial port.
int FileMgr_ScanRequest();
// The editor follows a running program: the line run, the positions beside
// it, read-only.
void FileMgr_EditorFollowsRun(int line);
