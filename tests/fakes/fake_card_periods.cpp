// Recording fake of the card's feed periods and outputs as the production
// screen's overrides write them (the override ramp is fake_axis_regs'). The period of a percentage
// is 1000 + percent here, so a test sees which percentage reached the card
// (the real mapping is the axis registers' own test).
#include "core/control/io_outputs.h"
#include "core/motion/axis_regs.h"
#include "tests/fakes/call_log.h"

uint32_t Card_PeriodOfPercent(double percent) { return static_cast<uint32_t>(1000 + percent); }
void Card_SetFeedPeriod(uint32_t v) { FakeCalls_Record("Card_SetFeedPeriod", {static_cast<double>(v)}); }
void Card_SetAxisFeedPeriod(int a, uint32_t v) {
  FakeCalls_Record("Card_SetAxisFeedPeriod", {static_cast<double>(a), static_cast<double>(v)});
}
void Io_WriteOutputs(uint32_t mask, uint32_t levels, double s) {
  FakeCalls_Record("Io_WriteOutputs", {static_cast<double>(mask), static_cast<double>(levels), s});
}
std::atomic<double> gSpindleSpeed{0.0};
std::atomic<int> gEncoderCount{0};
