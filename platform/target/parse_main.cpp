// The controller's process entry on the board: no options, no environment.
// The single-instance lock comes first, so a twin that the watchdog started
// ends before it touches the card.
#include "platform/instance_lock.h"
#include "ui/app_main.h"

int main() {
  if (!InstanceLock_Take("/parse.lock")) return 1;
  App_Main();
}
