// The run harness in real time (see run_harness.h): the real clock and a
// real-time card, slowed under the sanitizers.
#include "tests/support/run_harness.h"

namespace {
#ifdef CNC_SANITIZED
constexpr double kCardScale = 0.25;  // card time per real time
#else
constexpr double kCardScale = 1.0;
#endif
}  // namespace

void HarnessClock_Reset() {}

void HarnessClock_ConfigureCard(SimCardConfig& cfg) {
  cfg.time = SimTime::Real;
  cfg.realScale = kCardScale;
}

void HarnessClock_Begin(int) {}

void HarnessClock_End() {}
