// The production screen (screen 0): the services the machine core and the
// interpreter call.
#pragma once

#include <atomic>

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

// Sets the five program-listing fields from the listing the control loop has
// just rebuilt. Control-loop thread; takes the kit lock.
void MainScr_ApplyFieldTexts();

// Rewrites the jog step and override texts (a run ended while handwheel-
// guided running was on in handwheel mode). Control-loop thread; takes the
// kit lock.
void MainScr_JogOverrideText();

// Requests action n of the production screen on its next update (GUI
// thread reads it; the history append sets it from the program-run thread).
inline constexpr int MAIN_SUB_HISTORY = 14;  // redraw the processing history
void MainScr_SetSubState(int n);

// Clears the program fields (five field texts, selection 0, axis rows
// refreshed) when another program becomes current. GUI thread.
void MainScr_ClearFields();

// Step jog size chosen on the screen: index 0..4 for 0.001, 0.01, 0.1, 1.0
// units or the custom size gJogCustomStep (units). GUI thread writes, the
// jog keys read.
extern std::atomic<int> gJogStepIndex;
extern std::atomic<float> gJogCustomStep;
