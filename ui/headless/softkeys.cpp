// Headless stand-in for the softkey bar until the operator interface exists:
// menu 0 (the production screen's first menu) is always shown.
#include "ui/softkeys.h"

int Softkey_GetMenu() { return 0; }
