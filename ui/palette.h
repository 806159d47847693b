// The colours of the screens, each named once by its role (the kit's GUI_*
// names cover the pure colours). Colours are 0xBBGGRR.
#pragma once

#include "platform/kit/GUI.h"

inline constexpr GUI_COLOR PALETTE_BUTTON_FACE = 0xF0F0F0;    // buttons, list headers, released softkeys
inline constexpr GUI_COLOR PALETTE_PRESSED = 0x004080;        // pressed softkeys and buttons, marked lines
inline constexpr GUI_COLOR PALETTE_GREY = 0xC0C0C0;           // status bar, parameter group rows
inline constexpr GUI_COLOR PALETTE_SELECTED_ROW = 0xD0D0D0;   // the port list's selected row
inline constexpr GUI_COLOR PALETTE_CHOICE_ITEM = 0xAAAAAA;    // choice list items
inline constexpr GUI_COLOR PALETTE_DARK_CELL = 0x191919;      // lamps, tool buttons, directory rows
inline constexpr GUI_COLOR PALETTE_YELLOW_FACE = 0xF8DC08;    // file action buttons, the system caption
inline constexpr GUI_COLOR PALETTE_LISTING_GREEN = 0x66CC33;  // the program listing lines
inline constexpr GUI_COLOR PALETTE_ROW_GREEN = 0x29E339;      // file, history, work-list and teach rows
inline constexpr GUI_COLOR PALETTE_MDI_LINE = 0x424139;       // MDI lines
inline constexpr GUI_COLOR PALETTE_HEADER_GREEN = 0x313431;   // production list headers
inline constexpr GUI_COLOR PALETTE_STATUS_LINE = 0xB0E4EF;    // the file manager's and editor's status rows
inline constexpr GUI_COLOR PALETTE_HIGHLIGHT = 0xFF9933;      // the highlighted listing line
inline constexpr GUI_COLOR PALETTE_DARK_GREEN = 0x008000;     // a port's active level
