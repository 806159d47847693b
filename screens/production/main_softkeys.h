// The production screen's softkeys: its two pages of menu 1 and the menus
// they open (probing, go-to-zero, homing, set-zero, start line, I/O, work
// coordinates, centre, MDI, history, work list, teach), whose cells it
// registers with the softkey bar when its window is made.
#pragma once

// Registers the cells of menus 1, 11..20 and 22..27. GUI thread.
void MainScr_RegisterSoftkeys();
