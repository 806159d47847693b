// The production screen's own words in one record, shared by the files of
// the screen (screens/production) and by no one else: other modules and the
// tests go through the functions of main_screen.h. main_state.cpp owns the
// record; MainScr_ResetState makes it as at start-up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/probing.h"
#include "screens/production/teach.h"

struct MainScrState {
  // The request the next update performs (MAIN_SUB_*). The GUI thread
  // writes it; the history append requests a redraw from the program-run
  // thread.
  std::atomic<int> subState{MAIN_SUB_IDLE};
  int focus = MAIN_FOCUS_NONE;
  int editing = 0;
  int valueField = 0;
  int choiceSet = 0;
  int pageKind = -1;   // key page 2: 0 quick-run slots, 1 parameter list; -1 none yet
  int teachType = -1;  // -1 none
  // Focus range of the page shown (the panel switch sets it).
  int focusFirst = 0;
  int focusEnd = 9;
  int focusEndBack = 1;
  // The last focus below 9 (MAIN_FOCUS_NONE: none yet), and the focus at
  // the end of the previous refresh.
  int lastFieldFocus = MAIN_FOCUS_NONE;
  int prevFocus = MAIN_FOCUS_NONE;
  // Probe page: tool buttons T1..T20 selected for the multi-tool probe.
  std::array<int, MAIN_TOOL_BUTTONS> toolSelected{};
  // Lamp refresh: pass counter, the states shown on key pages 0 and 1, and
  // the input word shown (seeded so that the first pass paints every lamp).
  int lampPass = 0;
  std::array<std::array<int, 14>, 2> keyLampState{};
  uint32_t inputLampWord = 0xAAAAAAAA;
  // Panel switch: the menu, lit key and page kind whose panel was laid out
  // last (-1 none yet).
  int panelMenu = -1;
  int panelKey = -1;
  int panelPageKind = -1;
  // Listing row marked last (MAIN_LISTING_UNMARKED: none yet).
  int listingShownRow = MAIN_LISTING_UNMARKED;
  // 1 while the probe panel lists its tools (the probe commands set it).
  int multiProbeArmed = 0;
  // The screen window (MainScr_Create) and its listing line widgets 0..4.
  WM_HWIN window = 0;
  std::array<WM_HWIN, MAIN_LISTING_LINES> listing{};
  // Quick-run slots' program paths (in memory only) and the MDI lines as
  // the MDI file stores them.
  char quickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE] = {};
  char mdiBlocks[MDI_LINE_COUNT][MDI_LINE_SIZE] = {};
  // Rows listed on the history page.
  int historyRows = 0;
  // Touched points and centres of the centre-finding pages (probing.h) and
  // the Z fine step index.
  float centreTwoPoint[CENTRE_TWO_POINT_VALUES] = {};
  float centreThreePoint[CENTRE_THREE_POINT_VALUES] = {};
  int zFineStep = 0;
  // Teach pages: the edit mode of the instruction page (0 append, 1 insert,
  // 2 replace; -1 none), and the file page's folder, selected path and the
  // entries listed (teachFileCount of them).
  int teachEditMode = -1;
  char teachDir[TEACH_NAME_SIZE] = "/local";
  char teachPath[TEACH_PATH_SIZE] = {};
  std::vector<TeachFileEntry> teachFiles;
  int teachFileCount = 0;
};
static_assert(sizeof(MainScrState::mdiBlocks) == 720);

// The record. GUI thread, but for subState.
extern MainScrState gMainScr;
