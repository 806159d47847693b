// Recording fake of the manual-move poster: each request logged, nothing moves.
#include "core/control/manual_move.h"
#include "tests/fakes/call_log.h"

int32_t Jog_RequestAxisMove(int axis, double value, int absolute) {
  FakeCalls_Record("Jog_RequestAxisMove", {static_cast<double>(axis), value, static_cast<double>(absolute)});
  return 1;
}

void* Jog_WorkerThread(void*) { return nullptr; }  // ends at once
