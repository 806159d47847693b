// Parameter push: writes the machine configuration held in the parameter
// table into the motion card.
#pragma once

#include <atomic>

// 1 while a push waits for the machine to become idle.
extern std::atomic<int> gParamPushPending;

// Soft limits, per-axis configuration and input selections, the global
// configuration, speed and timing words and the card-side I/O triples; runs
// under gJogMutex. While a program run is active (or the machine is busy)
// nothing is written: the push is kept pending and one line is printed, as
// the push's halt pulse and run-flag reset would break the run. GUI thread;
// blocks about 2 ms and on gJogMutex.
void Card_ApplyParameters();

// Performs a pending push once Machine_IsBusy is 0; nothing otherwise. The
// main loop calls it every pass. GUI thread.
void Card_ApplyPendingParameters();
