// The screens' places in the screen table while the program loads, for
// tests of the key thread that make no screen: the key maps find the home
// screen there as the controller's do once its screens are made.
#include "tests/support/screen_places.h"

namespace {
[[maybe_unused]] const bool kPlaces = (TestScreens_RegisterPlaces(), true);
}  // namespace
