// What the production screen's focus, activation and value-entry modules
// share: the focus layout of the pages they act on (the softkey menus are
// named in ui/softkeys.h, the colours in ui/palette.h) and a few helpers.
#pragma once

#include "platform/kit/GUI.h"
#include "ui/palette.h"
#include "ui/softkeys.h"  // the softkey menu numbers

// Focus layout: fields 0..8 of the right-hand column (0..2 the overrides),
// page elements from 9.
inline constexpr int MAIN_FIELD_COUNT = 9;
inline constexpr int MAIN_OVERRIDE_FIELDS = 3;
inline constexpr int MAIN_PAGE_FIRST = 9;
inline constexpr int MAIN_PROBE_VALUES = 6;       // focus 9..14
inline constexpr int MAIN_PROBE_FIRST_TOOL = 15;  // focus of tool button T1
inline constexpr int MAIN_GRID_FIRST = 9;         // key page 0: the homing grid
inline constexpr int MAIN_GRID_COLUMNS = 6;
inline constexpr int MAIN_GRID_CELLS = 18;
inline constexpr int MAIN_KEY0_FIRST_BUTTON = 27;  // key page 0: the external buttons
inline constexpr int MAIN_SLOT_BUTTONS = 6;        // key page 2: slots 0..3, clear-local, USB copy

// Value text id of override field 0..2 (2059, 2060, 2061).
int MainScr_OverrideValueId(int field);
// Tool buttons of the probe page: parameter 801 bounded to 0..20.
int MainScr_ProbeToolCount();
// Draws the screen with nothing focused while a pop-up opens: the focus is
// kept, the edit ends.
void MainScr_DrawUnfocused();
