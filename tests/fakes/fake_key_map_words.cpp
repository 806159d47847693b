// The on-screen keypad's and the program editor's words that choose the key
// map variant, without their modules; tests set them.
#include "ui/key_maps.h"

std::atomic<int> gKeyShift{0};
std::atomic<int> gKeypadPresent{0};
std::atomic<int> gEditorSidePanel{0};
