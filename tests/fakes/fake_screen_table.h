// Screen fakes put their calls into the screen table while the test program
// loads, one field at a time (several fakes may share a screen), as a real
// screen registers its own when its window is made.
#pragma once

#include <type_traits>

#include "ui/screen_table.h"

template <class T>
bool FakeScreen_Set(int n, T ScreenCalls::*field, std::type_identity_t<T> value) {
  ScreenCalls calls = Screen_Calls(n);
  calls.*field = value;
  Screen_Register(n, calls);
  return true;
}
