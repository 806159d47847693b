// The production screen (screen 0): the services the machine core and the
// interpreter call.
#pragma once

inline constexpr int MAIN_ITEM_PROG_FEED = 2063;  // programmed feed text

// Rearranges the coordinate display (fonts, titles, visible rows) for the
// spindle mode 0..2 of parameter 79. GUI and program-run thread.
void MainScr_SetCoordMode(int mode);

// Sets the screen's font of text item `item` again (the parameter commit
// restores that of MAIN_ITEM_PROG_FEED). GUI thread.
void MainScr_ReapplyItemFont(int item);

// Shows the coordinate display for spindle mode 0..2 (parameter 79): called
// when a program writes parameter 79. Program-run thread; takes the kit lock.
void MainScr_ShowSpindleMode(int mode);
