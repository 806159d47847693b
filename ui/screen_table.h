// The screens as ui/ reaches them: each screen registers one table of its
// calls when its window is made, and the screen switch, the main loop and
// the key dispatcher look the shown screen's calls up by its number, so ui/
// needs no screen's header for them. A null call, or a request of -1, is
// none.
#pragma once

struct ScreenCalls {
  void (*entered)() = nullptr;           // the production screen shown again from another one
  void (*setSubState)(int s) = nullptr;  // a request for its next update (the arrows: 1 to 4)
  void (*update)() = nullptr;            // once per pass while shown and no pop-up is open
  void (*everyPass)() = nullptr;         // once per pass while shown, pop-up or not
  int enterRequest = -1;                 // the request Enter makes
  int escapeRequest = -1;                // the request Escape makes; -1: back to the production screen
};

// Screen n's calls (a number outside 0..6 is ignored). GUI thread.
void Screen_Register(int n, const ScreenCalls& calls);
// Screen n's calls; all none for a number outside or a screen not made.
const ScreenCalls& Screen_Calls(int n);
