// The screens' places in the screen table (their menus, titles, menu owners
// and next-screen order) for tests that make some screens as plain windows:
// each screen gets the place its own window registers, so the screen
// switch, the title and the keys treat the plain ones as the controller
// does. The calls a test's real screens registered stay; the screen fakes
// call it while the program loads.
#pragma once

#include <array>

#include "screens/management/file_manager.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "screens/production/main_screen.h"
#include "ui/screen_table.h"

inline void TestScreens_RegisterPlaces() {
  std::array<ScreenPlace, SCREEN_COUNT> places{};
  places[SCREEN_MAIN] = MAIN_SCREEN_PLACE;
  places[SCREEN_FILES] = FILES_SCREEN_PLACE;
  places[SCREEN_PARAMS] = PARAMS_SCREEN_PLACE;
  places[SCREEN_PORTS] = PORTS_SCREEN_PLACE;
  places[SCREEN_TRAIL] = TRAIL_SCREEN_PLACE;
  places[SCREEN_MESSAGES] = MESSAGES_SCREEN_PLACE;
  places[SCREEN_SYSTEM] = SYSTEM_SCREEN_PLACE;
  for (int n = 0; n < SCREEN_COUNT; ++n) {
    ScreenCalls calls = Screen_Calls(n);
    calls.place = places[static_cast<size_t>(n)];
    Screen_Register(n, calls);
  }
}
