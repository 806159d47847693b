// The #1994 write of the tool-centre-point mode: switching on at the program
// position, switching off back to the interpreter's own positions, and the
// empty "rtcp.txt" marker file on the first USB disk while the mode is on.
#pragma once

#include "planner/rtcp_state.h"

// The whole effect of a program's write of #1994. trunc(value) = 1: reload
// the offsets from the parameters, recompute the program position, switch on
// there and create "<first USB mount>/rtcp.txt" empty (only with a USB disk
// mounted; the mode switches on either way). Any other value: switch off,
// close the file, sync, then reload the offsets and the program position, so
// the interpreter's machine position is where the axes stand (parameters
// 380+) rather than at the programmed tip. Program-run thread; opens, closes
// and syncs a file (blocks on the disk) and builds its path (allocates).
void Rtcp_SwitchMode(double value);

// The RtcpFile handle: (re)created empty on every switch-on, closed at
// switch-off. Program-run thread; file calls block, the path allocates.
void Rtcp_OpenFile();
void Rtcp_CloseFile();
bool Rtcp_FileIsOpen();
