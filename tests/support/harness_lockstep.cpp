// The run harness in virtual time (see run_harness.h): the lockstep clock,
// with the test thread as one more participant, and a virtual-time card.
#include "tests/fakes/lockstep_clock.h"
#include "tests/support/run_harness.h"

void HarnessClock_Reset() { LockstepClock_Reset(); }

void HarnessClock_ConfigureCard(SimCardConfig& cfg) { cfg.time = SimTime::Virtual; }

void HarnessClock_Begin(int threads) { LockstepClock_Begin(threads + 1); }

void HarnessClock_End() { LockstepClock_End(); }
