// The system screen's softkeys: its access, system and backup menus and the
// software update from a USB disk, whose cells it registers with the softkey
// bar when its window is made.
#pragma once

// Registers the cells of the system screen's menu. GUI thread.
void SysScr_RegisterSoftkeys();
