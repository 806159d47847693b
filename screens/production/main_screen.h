// The production screen (screen 0): its window and widget ids, the request
// words its update pass serves, and the services the machine core and the
// interpreter call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/kit/DIALOG.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

// ---- Window and widgets.
inline constexpr int MAIN_DIALOG_ROWS = 204;
extern const std::array<GUI_WIDGET_CREATE_INFO, MAIN_DIALOG_ROWS> gMainScrDialogRes;

// Widget ids; a "_0" id is the base of a run (id = base + axis or + k).
inline constexpr int MAIN_ID_WINDOW = 2048;
inline constexpr int MAIN_ID_LETTER_0 = 2081;
inline constexpr int MAIN_ID_MARKER_0 = 2086;
inline constexpr int MAIN_ID_ENABLE_0 = 2154;
inline constexpr int MAIN_ID_FIRST_VALUE_0 = 2096;   // machine position
inline constexpr int MAIN_ID_SECOND_VALUE_0 = 2091;  // work position
inline constexpr int MAIN_ID_WORK_SET = 2073;
inline constexpr int MAIN_ID_HEAD_SECOND = 2074;
inline constexpr int MAIN_ID_HEAD_FIRST = 2075;
inline constexpr int MAIN_ID_MESSAGE_BAR = 2066;
inline constexpr int MAIN_ID_LISTING_0 = 2101;
inline constexpr int MAIN_ID_DIVIDER = 2070;
inline constexpr int MAIN_ID_WHITE_BLOCK = 2071;
inline constexpr int MAIN_ID_COMPACT_BLOCK = 2072;
inline constexpr int MAIN_ID_COORD_LIST = 2115;
inline constexpr int MAIN_ID_ZSTEP_CAPTION = 2116;
inline constexpr int MAIN_ID_ZSTEP_VALUE = 2117;
inline constexpr int MAIN_ID_PAGE_CAPTION_0 = 2120;
inline constexpr int MAIN_ID_PAGE_VALUE_0 = 2133;
inline constexpr int MAIN_ID_TOOL_BUTTON_0 = 2236;
inline constexpr int MAIN_ID_LAMP_0 = 2211;
inline constexpr int MAIN_ID_HINT_0 = 2144;
inline constexpr int MAIN_ID_HISTORY_LIST = 2152;
inline constexpr int MAIN_ID_WORK_LIST = 2189;
inline constexpr int MAIN_ID_KEY0_BUTTON_0 = 2190;
inline constexpr int MAIN_ID_HOMING_BUTTON_0 = 2257;
inline constexpr int MAIN_ID_KEY1_BUTTON_0 = 2280;
inline constexpr int MAIN_ID_KEY2_BUTTON_0 = 2298;
inline constexpr int MAIN_ID_STATION_CAPTION_0 = 2293;
inline constexpr int MAIN_ID_SETTING_LIST = 2309;
inline constexpr int MAIN_ID_SETTING_RANGE = 2310;
inline constexpr int MAIN_ID_SETTING_TEXT = 2311;
inline constexpr int MAIN_ID_TEACH_FILES = 2312;
inline constexpr int MAIN_ID_TEACH_STEPS = 2313;
inline constexpr int MAIN_ID_SETTING_PICTURE = 2314;
inline constexpr int MAIN_ITEM_PROG_FEED = 2063;  // programmed feed text
inline constexpr int MAIN_ID_ACTUAL_SPEED = 2064;
inline constexpr int MAIN_ID_PROG_SPEED = 2065;
inline constexpr int MAIN_ID_SPINDLE_LABEL = 2053;
inline constexpr int MAIN_ID_JOG_LABEL = 2051;
inline constexpr int MAIN_ID_JOG_VALUE = 2061;
inline constexpr int MAIN_ID_JOG_SPEED = 2151;
inline constexpr int MAIN_ID_TOOL_LENGTH = 2153;
inline constexpr int MAIN_ID_FEED_OVERRIDE = 2059;  // feed override value
inline constexpr int MAIN_ID_SPINDLE_OVERRIDE = 2060;  // spindle override value
inline constexpr int MAIN_ID_MEASURED_FEED = 2062;
inline constexpr int MAIN_ID_TOOL = 2107;
inline constexpr int MAIN_ID_PIECES = 2109;
inline constexpr int MAIN_ID_RUN_TIME = 2111;
inline constexpr int MAIN_ID_COUNTER = 2112;
inline constexpr int MAIN_ID_TARGET = 2114;
inline constexpr int MAIN_ID_HIST_PIECES = 2135;     // the history page's pieces, run and job times
inline constexpr int MAIN_ID_HIST_RUN_TIME = 2136;
inline constexpr int MAIN_ID_HIST_JOB_TIME = 2137;

inline constexpr int MAIN_LISTING_LINES = 5;
inline constexpr int MAIN_PAGE_FIELDS = 8;
inline constexpr int MAIN_TOOL_BUTTONS = 20;
inline constexpr int MAIN_LAMPS = 24;
inline constexpr int MAIN_POSITION_ROWS = 5;

// Creates the screen window from gMainScrDialogRes on the desktop and
// returns it (0 when the kit cannot make it). GUI thread, once.
WM_HWIN MainScr_Create();
// Window procedure: paint and dialog initialisation; the rest to the kit.
void MainScr_DialogProc(WM_MESSAGE* msg);
// Places the position rows, the work-set caption and the headings in the
// full (0) or compact (1) layout. GUI thread.
void MainScr_DrawPage(int layout);

// ---- Requests (sub-states) and the update pass. GUI thread words.
inline constexpr int MAIN_SUB_IDLE = 0;
inline constexpr int MAIN_SUB_ACTIVATE = 1;
inline constexpr int MAIN_SUB_LIVE_EDIT = 2;
inline constexpr int MAIN_SUB_UP = 3;
inline constexpr int MAIN_SUB_DOWN = 4;
inline constexpr int MAIN_SUB_VALUE_ENTRY = 6;
inline constexpr int MAIN_SUB_CHOICE = 7;
inline constexpr int MAIN_SUB_LIST_ENTER = 8;
inline constexpr int MAIN_SUB_LEAVE = 9;
inline constexpr int MAIN_SUB_COORD_TABLE = 10;
inline constexpr int MAIN_SUB_SELECT_PAGE = 11;
inline constexpr int MAIN_SUB_CENTRE_PAGE = 12;
inline constexpr int MAIN_SUB_LIST_PAGE = 13;
inline constexpr int MAIN_SUB_HISTORY = 14;  // redraw the processing history
inline constexpr int MAIN_SUB_WORKLIST = 15;
inline constexpr int MAIN_SUB_SCAN_OPEN = 16;
inline constexpr int MAIN_SUB_KEY_PAGE = 17;
inline constexpr int MAIN_SUB_SCAN_QUEUE = 18;
inline constexpr int MAIN_SUB_PAGE_CHOICE = 20;
inline constexpr int MAIN_SUB_TEACH_FILES = 21;
inline constexpr int MAIN_SUB_TEACH_STEPS = 22;
inline constexpr int MAIN_SUB_TEACH_TYPE = 23;
inline constexpr int MAIN_SUB_TEACH_PARAMS = 24;
inline constexpr int MAIN_SUB_TEACH_TYPE2 = 25;

inline constexpr int MAIN_FOCUS_NONE = 85;  // no element: the first idle pass takes the count

// The screen's words live in one record (main_screen_state.h, this folder
// only). MainScr_ResetState makes it as at start-up (window none); the
// queries read it. GUI thread.
void MainScr_ResetState();
int MainScr_SubState();
int MainScr_Focus();
int MainScr_Editing();  // 1 while the focused override follows the encoder
int MainScr_ValueField();
int MainScr_ChoiceSet();
int MainScr_TeachType();  // -1 none
// Focus range of the page shown: first, end and the step back from the end.
struct MainScrFocusRange {
  int first, end, endBack;
};
MainScrFocusRange MainScr_FocusRange();
int MainScr_LastFieldFocus();     // the last focus below 9; MAIN_FOCUS_NONE none yet
int MainScr_ToolSelected(int k);  // probe page tool button k (0..19) selected
int MainScr_ProbeArmed();         // 1 while the probe panel lists its tools
// The screen window (MainScr_Create) and listing line widget k (0..4).
WM_HWIN MainScr_Window();
WM_HWIN MainScr_ListingWidget(int k);
// Setters of the words the screen's own handlers change, for a caller that
// puts the screen into a given case (the tests).
void MainScr_SetFocus(int focus);
void MainScr_SetEditing(int editing);
void MainScr_SetFocusRange(int first, int end);
void MainScr_SetLastFieldFocus(int focus);
void MainScr_SetTeachType(int type);
void MainScr_SetProbeArmed(int armed);

// One pass of the screen: performs the pending request. Main loop, while
// screen 0 is shown and no pop-up is open.
void MainScr_Update();
// Requests action n of the screen on its next update (GUI thread; the
// history append sets it from the program-run thread).
void MainScr_SetSubState(int n);
void MainScr_SetValueField(int field);

// ---- Panels (which widgets a softkey menu shows) and their softkeys.
// Back to the production screen from another one: focus, pages and fields
// as after start-up. GUI thread.
void MainScr_Reset();
// Lays out the panel that belongs to softkey menu m. GUI thread.
void MainScr_SwitchPanel(int menu);
// Letters, colours and visibility of the position rows. GUI thread.
void MainScr_AxisRows();
// Letter of position row a: the axis word it carries (parameter 440 + a),
// the row's own letter when that word is not one of "XYZABC".
char MainScr_AxisLetter(int a);
// The probe panel's tool list, shown while MainScr_ProbeArmed() is 1. GUI thread.
void MainScr_ToolPanel();

// Listing row marked last: none yet.
inline constexpr int MAIN_LISTING_UNMARKED = 255;
// #1970..#1989: the tool numbers the multi-tool probe measures.
inline constexpr int MAIN_PROBE_TOOL_VARS = 1970;

// Choice set of the start-line choice that MainScr_OpenChoice opens.
inline constexpr int MAIN_CHOICE_START_LINE = 5;
// Opens choice list `set` on the next update. GUI thread.
void MainScr_OpenChoice(int set);

// Kind of the I/O page (1: station programs). GUI thread.
inline constexpr int MAIN_PAGE_STATION = 1;
int MainScr_GetPageKind();
void MainScr_SetPageKind(int kind);

// The override keys: feed clamped to 0..120 % and ramped to; spindle
// clamped to 0..150 % and applied at once. GUI thread.
void MainScr_SetFeedOverride(int percent);
void MainScr_SetSpindleOverride(int percent);
// Softkeys of the start-from-line, work-coordinate, MDI and teach-panel
// menus, each with its cell index. GUI thread.
void MainScr_StartLineKey(int index);
void MainScr_SetWorkZero(int index);
void MainScr_RunMdiLine(int index);
void MainScr_SubPanelKey(int index);

// ---- Handlers of the requests (focus, activation, overrides; value entry
// and choice lists; pages of the panels).
void MainScr_TrackFocus();
void MainScr_Activate();
// Redraws the focus marking of the right-hand column and of the page shown
// (after every change of the focus, an edit or a page value). GUI thread.
void MainScr_Refresh();
// Button and input lamps of the I/O panel's key pages 0 and 1: every 5th
// call, only what changed. GUI thread, every idle pass.
void MainScr_IoLamps();
// Live edit of the focused override (fields 0..2) while editing (MainScr_Editing):
// the encoder count, clamped, becomes the override at once, unramped.
void MainScr_EditOverride();
void MainScr_FocusUp();
void MainScr_FocusDown();
void MainScr_ValueEntry();
void MainScr_Choice();
void MainScr_PageChoice();
// Callbacks of the screen's number inputs and choice lists (called once by
// the pop-up on the GUI thread).
void MainScr_ValueEntryCb(int ok, double value, int cellParam);
void MainScr_CounterChoiceCb(int ok, int item, int = 0);
void MainScr_DisplayModeChoiceCb(int ok, int item, int = 0);
void MainScr_SpindleChoiceCb(int ok, int item, int = 0);
void MainScr_StartLineChoiceCb(int ok, int item, int = 0);
void MainScr_JogStepChoiceCb(int ok, int item, int = 0);
void MainScr_PageChoiceCb(int ok, int item, int = 0);
// Active work coordinate set := item (the coordinate table's key 0 calls it
// with ok 1).
void MainScr_WorkSetChoiceCb(int ok, int item);
// list: 0 the types 0..7 (7 opens the second list), 1 the types 10..12.
void Teach_TypeChoiceCb(int ok, int item, int list);
void MainScr_EnterListPage();
void MainScr_LeavePage();
void MainScr_CoordTablePage();
void MainScr_SelectPage();
// Scanned codes (scan_codes.cpp): an idle machine makes the scanned program
// current and shows this screen; the queue puts an existing one into the
// focused quick-run slot. Both consume the line and return to idle on every
// path, so a line is used once.
void MainScr_ScanOpen();
void MainScr_KeyPage();
void MainScr_ScanQueue();
void MainScr_ParamPage(int group);
void History_Page();
void WorkList_Page();
void Teach_FilePage();
void Teach_ShowSteps(int row);  // 0: open the selected file; n > 0: list again, focus row n
void Teach_TypeChoice(int list);  // 0: types 0..7, 1: types 10..17
void Teach_ResetProgram();

// ---- Services of the machine core and the interpreter.
// Rearranges the coordinate display (fonts, titles, visible rows) for the
// spindle mode 0..2 of parameter 79. GUI and program-run thread.
void MainScr_SetCoordMode(int mode);

// Sets the screen's font of text item `item` again (the parameter commit
// restores that of MAIN_ITEM_PROG_FEED). GUI thread.
void MainScr_ReapplyItemFont(int item);

// Shows the coordinate display for spindle mode 0..2 (parameter 79). Any
// thread: off the GUI thread the change is posted to it.
void MainScr_ShowSpindleMode(int mode);

// Sets the five program-listing fields from the listing just rebuilt. Any
// thread (the control loop): off the GUI thread the copy is posted to it.
void MainScr_ApplyFieldTexts();

// Rewrites the jog step and override texts of focus field 2. Any thread
// (the control loop): off the GUI thread the rewrite is posted to it.
void MainScr_JogOverrideText();

// Highlights the listing line of the current program row when it changed.
// GUI thread (main loop, after each listing rebuild and while a program runs).
void MainScr_HighlightField();
// Empties the operator message text. GUI thread (main loop).
void MainScr_ClearMessage();

// Clears the program fields (listing and its row) when another program
// becomes current. Any thread: off the GUI thread posted to it.
void MainScr_ClearFields();

// Its place among the screens: the screen choice lit on its first key once
// it is entered (and the handwheel counting from its first field), its title
// that key's label; the screen choice, its pages
// and their sub-menus are its own (all but the file manager's, the
// parameter, port and system screens' menus), and the next-screen key leads
// on to the file manager. It is the home screen (Escape's way back, the
// production key map, the run keys, the program a cycle start runs); chosen
// again while shown it selects its own menu.
inline constexpr ScreenPlace MAIN_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_SCREENS,
    .menuKey = 0,
    .onEntry = true,
    .wheelFromZero = true,
    .choiceKey = 0,
    .ownMenus = ScreenMenuBits(SOFTKEY_MENU_SCREENS, SOFTKEY_MENU_MAIN) |
                ScreenMenuBits(SOFTKEY_MENU_PROBE, SOFTKEY_MENU_MDI) |
                ScreenMenuBits(SOFTKEY_MENU_HISTORY, SOFTKEY_MENU_TEACH_PARAMS2),
    .nextScreen = SCREEN_FILES,
    .home = true,
    .shownMenu = SOFTKEY_MENU_MAIN,
};
