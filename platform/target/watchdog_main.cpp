// The restart guard on the board: no options, no environment.
#include "watchdog/check_pid.h"

int main() { Watchdog_Run([] { return true; }); }
