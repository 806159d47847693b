// The softkey bar: which of the softkey menus is shown.
#pragma once

inline constexpr int SOFTKEY_MENU_HISTORY = 22;  // the production screen's history page

// Number of the softkey menu shown. Any thread (a plain read).
int Softkey_GetMenu();
