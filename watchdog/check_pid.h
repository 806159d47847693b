// The restart guard `watchdog`: every three seconds it looks for the
// controller "./parse.out" in the process list and, when it is missing,
// starts it in "/mnt/nand1-1" and waits for it to end.
#pragma once

#include <functional>

// One check: the process list into "/pid", then a start of the controller
// when no line shows "./parse.out" at the command column. Returns when the
// list shows the controller, when "/pid" cannot be read, or when a
// controller started here has ended.
void CheckPid();

// The guard's life: CheckPid, then 3 s, for as long as keepGoing() says
// (always on the board; tests stop it).
void Watchdog_Run(const std::function<bool()>& keepGoing);
