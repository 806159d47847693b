// Recording fake of the axis register operations: records the card's stop bit.
#include "core/motion/axis_regs.h"
#include "tests/fakes/fake_axis_regs.h"
#include "tests/fakes/call_log.h"

// Stands in for the axis register calls without any hardware: most of them only leave their
// arguments, as doubles, in the shared call log. The stop bit goes to its own list and an optional
// hook instead, and position reads come from an array that tests fill. Nothing here clears these
// globals, so a test has to reset what it relies on.
std::vector<int> gFakeControlBit2;
std::array<int32_t, 5> gFakeAxisPositions{};

int32_t Card_ReadAxisPosition(int a) {
  // Indices 0 to 4 are backed by the array; others, such as -1 or 5, read 0 instead of running
  // past it.
  return a >= 0 && a < 5 ? gFakeAxisPositions[static_cast<size_t>(a)] : 0;
}

void (*gFakeControlBit2Hook)(int on) = nullptr;
void Card_SetControlBit2(int on) {
  gFakeControlBit2.push_back(on);
  // The value is stored first, so the hook already finds it at the back of the list.
  if (gFakeControlBit2Hook != nullptr) gFakeControlBit2Hook(on);
}

// Logged in the shared call log (tests/fakes/call_log.h).
void Io_PulseReg58() { FakeCalls_Record("Io_PulseReg58"); }
void Card_SetAxisIndependent(int a, int on) {
  FakeCalls_Record("Card_SetAxisIndependent", {static_cast<double>(a), static_cast<double>(on)});
}
void Io_PresetAxisUnits(int a, double units) { FakeCalls_Record("Io_PresetAxisUnits", {static_cast<double>(a), units}); }
void Card_PresetAxisPosition(int a, int32_t pulses) {
  FakeCalls_Record("Card_PresetAxisPosition", {static_cast<double>(a), static_cast<double>(pulses)});
}
void Card_PulseClear() { FakeCalls_Record("Card_PulseClear"); }
void Card_ApplyAxisAccel(int k) { FakeCalls_Record("Card_ApplyAxisAccel", {static_cast<double>(k)}); }

std::atomic<uint32_t> gProgramFeedPeriod{CARD_FULL_PERIOD};
std::atomic<uint32_t> gAxisFeedPeriod{CARD_FULL_PERIOD};

// Logged in the shared call log (the stop bit also as above).
void Card_RampOverride(int from, int to, int from2, int to2, int mode, int slow) {
  FakeCalls_Record("Card_RampOverride", {static_cast<double>(from), static_cast<double>(to), static_cast<double>(from2),
                                         static_cast<double>(to2), static_cast<double>(mode), static_cast<double>(slow)});
}
void Card_WrapRotaryAxes() { FakeCalls_Record("Card_WrapRotaryAxes"); }
void Card_ApplyJogSpeeds(int set) { FakeCalls_Record("Card_ApplyJogSpeeds", {static_cast<double>(set)}); }
