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
inline constexpr int MAIN_SUB_ACTIVATE = 1;      // act on the focused element
inline constexpr int MAIN_SUB_LEAVE = 9;         // leave the page
inline constexpr int MAIN_SUB_COORD_TABLE = 10;  // work-coordinate page
inline constexpr int MAIN_SUB_SELECT_PAGE = 11;  // probe page
inline constexpr int MAIN_SUB_CENTRE_PAGE = 12;  // centre-finding page
inline constexpr int MAIN_SUB_LIST_PAGE = 13;    // MDI and list pages
inline constexpr int MAIN_SUB_HISTORY = 14;      // redraw the processing history
inline constexpr int MAIN_SUB_WORKLIST = 15;     // fill and focus the work list
inline constexpr int MAIN_SUB_KEY_PAGE = 17;     // key page of the I/O panel
inline constexpr int MAIN_SUB_PAGE_CHOICE = 20;  // open the page choice
inline constexpr int MAIN_SUB_TEACH_FILES = 21;  // teach program files
void MainScr_SetSubState(int n);

// The screen's pass while it is shown and no pop-up is open. GUI thread.
void MainScr_Update();
// Back to the production screen from another one: focus, pages and fields
// as after start-up. GUI thread.
void MainScr_Reset();
// Lays out the panel that belongs to softkey menu m. GUI thread.
void MainScr_SwitchPanel(int menu);
// Letters, colours and visibility of the position rows. GUI thread.
void MainScr_AxisRows();
// Softkeys of the start-from-line, work-coordinate, MDI and teach-panel
// menus, each with its cell index. GUI thread.
void MainScr_StartLineKey(int index);
void MainScr_SetWorkZero(int index);
void MainScr_RunMdiLine(int index);
void MainScr_SubPanelKey(int index);

// Clears the program fields (five field texts, selection 0, axis rows
// refreshed) when another program becomes current. GUI thread.
void MainScr_ClearFields();

// Step jog size chosen on the screen: index 0..4 for 0.001, 0.01, 0.1, 1.0
// units or the custom size gJogCustomStep (units). GUI thread writes, the
// jog keys read.
extern std::atomic<int> gJogStepIndex;
extern std::atomic<float> gJogCustomStep;
