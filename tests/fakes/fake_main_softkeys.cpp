// Fake of the production screen's softkey cells: none registered (the tests
// that link it drive the screen, not the softkey bar).
#include "screens/production/main_softkeys.h"

void MainScr_RegisterSoftkeys() {}
