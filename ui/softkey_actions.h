// The softkey actions ui owns: menu 0, the screen choice, which the screen
// keys of the panel also ask for. GUI thread.
#pragma once

#include "ui/app_main.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

// Screen n named the shown one and asked for its show request (the request
// the screen keys, the softkeys and the next-screen key make): it shows
// itself when that request runs. That switch finds it shown already, so a
// menu it selects on entry only is selected here. Here, above both the
// screen table and the softkey bar, so neither includes the other's
// header for it. GUI thread.
inline void Screen_Choose(int n) {
  App_NameShownScreen(n);
  const ScreenCalls& calls = Screen_Calls(n);
  if (calls.setSubState == nullptr || calls.showRequest < 0) return;
  calls.setSubState(calls.showRequest);
  if (calls.place.onEntry && calls.place.menu >= 0) Softkey_SetMenu(calls.place.menu, calls.place.menuKey);
}

// Cell key of menu 0: the screen whose place has that choice key, under the
// place's busy rule (idle only: nothing, silently, while busy). While shown
// already a screen with its own shown menu selects that menu; otherwise its
// chosen call runs and its show request shows it (Screen_Choose), or it is
// shown at once with its menu when it has none. A key no screen has does
// nothing.
void Softkey_ChooseScreen(int key);
