// What the I/O port screen's softkeys do, in any machine state: each asks
// the screen for its sub-state on the selected port.
#include "screens/management/port_softkeys.h"

#include "screens/management/port_screen.h"
#include "ui/softkeys.h"

namespace {

void PortKey(int index) {
  if (index == 0) PortScr_SetSubState(PORTS_SUB_FORCE_ON);
  if (index == 1) PortScr_SetSubState(PORTS_SUB_FORCE_OFF);
  if (index == 3) PortScr_SetSubState(PORTS_SUB_TOGGLE_POLARITY);
}

}  // namespace

void PortScr_RegisterSoftkeys() { Softkey_SetCells(SOFTKEY_MENU_PORTS, {PortKey, PortKey, nullptr, PortKey}); }
