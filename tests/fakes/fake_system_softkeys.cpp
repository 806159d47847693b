// Fake of the system screen's softkey cells: none registered (the tests that
// link it drive the screen, not the softkey bar).
#include "screens/management/system_softkeys.h"

void SysScr_RegisterSoftkeys() {}
