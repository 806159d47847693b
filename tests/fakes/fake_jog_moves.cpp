// Recording fake of the jog moves and keys and the work zeros: each call logged.
#include "core/control/jog_moves.h"
#include "tests/fakes/call_log.h"

// Step jog choice as the tests and the screen set it.
std::atomic<int> gJogStepIndex{0};
std::atomic<float> gJogCustomStep{1.0f};

void Jog_ZeroSpindleAxis() { FakeCalls_Record("Jog_ZeroSpindleAxis"); }
int Jog_Move(int axis, int positive, int keyState) {
  FakeCalls_Record("Jog_Move", {static_cast<double>(axis), static_cast<double>(positive), static_cast<double>(keyState)});
  return 0;
}
void Jog_SetAxisWorkZero(int axis, double value, int mode) {
  FakeCalls_Record("Jog_SetAxisWorkZero", {static_cast<double>(axis), value, static_cast<double>(mode)});
}
void Jog_ShiftWorkZeroHalf(int axis) { FakeCalls_Record("Jog_ShiftWorkZeroHalf", {static_cast<double>(axis)}); }
