// Board console (see console.h): ring lines stay on the screen.
#include "platform/console.h"

void Console_RingLine(const char*, const char*, int) {}
