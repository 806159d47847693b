// Recording fake of the card's feed periods and the outputs as the production
// screen's overrides write them (the override ramp is fake_axis_regs'). The
// period of a percentage is the card's own rule, so a test sees the period
// that reaches the card.
#include "core/control/io_outputs.h"
#include "core/motion/axis_regs.h"
#include "platform/convert.h"
#include "tests/fakes/call_log.h"

uint32_t Card_PeriodOfPercent(double percent) {
  if (!(percent > 0)) return CARD_HOLD_PERIOD;
  return Conv_TruncU32(CARD_FULL_PERIOD / (percent * 0.01), CARD_HOLD_PERIOD);
}
void Card_SetFeedPeriod(uint32_t v) { FakeCalls_Record("Card_SetFeedPeriod", {static_cast<double>(v)}); }
void Card_SetAxisFeedPeriod(int a, uint32_t v) {
  FakeCalls_Record("Card_SetAxisFeedPeriod", {static_cast<double>(a), static_cast<double>(v)});
}
void Io_WriteOutputs(uint32_t mask, uint32_t levels, double s) {
  FakeCalls_Record("Io_WriteOutputs", {static_cast<double>(mask), static_cast<double>(levels), s});
}
