// The manual-move worker: a thread that takes single-axis moves and the move
// to the work zero from a three-word mailbox and runs them on the card's
// distance-mode axes, so the GUI thread never waits for motion (see
// positioning.h; Jog_RequestAxisMove is the poster, jog.h).
#pragma once

#include "core/control/jog.h"
#include "core/control/positioning.h"

// Posts a single-axis move to the manual-move worker: by value units
// (absolute 0) or to the work position value (absolute 1). Returns the
// pulses; 0 posts nothing. GUI thread; lock-free.
int32_t Jog_RequestAxisMove(int axis, double value, int absolute);

// Moves the axes by the distances (units) with the Z rule (Z alone and first
// when it rises, last when it goes down), at parameter 63 with Z capped by
// parameter 66; the independent bits are left alone. 0 done, 101 stop
// request. Worker thread; blocks for the move.
int32_t Jog_MoveToPositionsWorker(const std::array<double, AXIS_MAX>& distances);

extern std::atomic<int> gManualMoveRequest;
extern std::atomic<int> gManualMoveAxis;
extern std::atomic<int32_t> gManualMovePulses;

// One pass of the worker: drops a request while a stop is requested, else
// runs the posted move to its end. Worker thread; blocks for the move.
void Jog_WorkerPass();
// Thread body (argument ignored): a pass every 10 ms until gJogWorkerExit
// is 1 (tests; the controller never sets it).
void* Jog_WorkerThread(void* arg);
extern std::atomic<int> gJogWorkerExit;
