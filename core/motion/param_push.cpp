// Parameter push to the motion card (see param_push.h).
#include "core/motion/param_push.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/machine/alarm.h"
#include "core/motion/axis_regs.h"
#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "platform/clock.h"
#include "platform/convert.h"

// Turns the parameter table into card register values and writes them in one fixed sequence.
// Card_ApplyParameters either runs Push at once or, during a run, sets gParamPushPending, which
// Card_ApplyPendingParameters checks on later passes. Push holds gJogMutex throughout, stops the
// card, writes the per-axis groups and then the global words, and releases the stop at the end.
// Most per-axis helpers fill shadow variables first and then call a writer that takes only the
// axis number, so the shadows must be complete before that call.
std::atomic<int> gParamPushPending{0};

namespace {

constexpr int CARD_TRIPLES = 8;
constexpr double TICKS_PER_SECOND_HALF = CARD_FULL_PERIOD;  // 50 MHz clock / 2

namespace reg {
constexpr uint32_t INPUT_SEL = 64;  // 64, 65, 66 per axis
constexpr uint32_t REG67 = 67;
constexpr uint32_t REG81 = 81;
constexpr uint32_t REG96 = 96;
constexpr uint32_t REG97 = 97;
constexpr uint32_t REG128 = 128;
constexpr uint32_t REG134 = 134;
constexpr uint32_t TRIPLE_PORTS = 176;  // 176..179
constexpr uint32_t TRIPLE_BITS = 180;
constexpr uint32_t REG208 = 208;
constexpr uint32_t REG209 = 209;
constexpr uint32_t REG210 = 210;
}  // namespace reg

size_t Ix(int a) { return static_cast<size_t>(a); }

double Ppu(int a) { return PlanPara_Current().pulsesPerUnit[Ix(a)]; }

// Only bit 0 counts: a parameter of 3 gives 1, a parameter of 2 gives 0.
uint32_t Bit(int param) { return static_cast<uint32_t>(Param_Int(param)) & 1u; }

uint32_t Byte(int param) { return static_cast<uint32_t>(Param_Int(param)) & 0xFFu; }

// Card clock ticks per pulse at 1 unit per minute: trunc(2 x (25000000 /
// pulsesPerSecondAtOne) x 60); a zero divisor saturates.
uint32_t TicksOf(double divisor) { return Conv_TruncU32(2.0 * (TICKS_PER_SECOND_HALF / divisor) * 60.0); }

// A requested run counts as active even before the machine reports busy.
bool RunActive() { return Machine_IsBusy() != 0 || gRunRequest.load() != 0; }

void SoftLimits(int a) {
  // Limits become whole pulses, cut toward zero: 10.0009 units at 1000 pulses per unit give 10000.
  gSoftLimitPlus[Ix(a)] = Conv_TruncI32(Param_Get(PARAM_LIMIT_PLUS + a) * Ppu(a));
  gSoftLimitMinus[Ix(a)] = Conv_TruncI32(Param_Get(PARAM_LIMIT_MINUS + a) * Ppu(a));
  Card_WriteAxisLimits(a);
}

// Configuration words A and B and the three input selection words of an
// axis, shadows and registers in one hold of gMotionMutex.
void AxisConfiguration(int a) {
  const int t1 = PARAM_AXIS_INPUT1 + 3 * a, t2 = PARAM_AXIS_INPUT2 + 3 * a, t3 = PARAM_AXIS_INPUT3 + 3 * a;  // axis triples 1, 2, 3
  auto& sel = gAxisInputSel[Ix(a)];
  // In each triple the second parameter lands in the low byte and the third eight bits higher, for
  // example bits 3 and 11 for triple 2.
  const uint32_t cfgA = (Bit(t2 + 1) << 3) | (Bit(t2 + 2) << 11) | (Bit(t3 + 1) << 2) | (Bit(t3 + 2) << 10) |
                        (Bit(t1 + 1) << 0) | (Bit(t1 + 2) << 8);
  // Equal or reversed limits keep bit 15 clear even when PARAM_SOFT_LIMITS is set, so an axis with
  // both limits at 0 is not confined.
  const bool limits = Param_Get(PARAM_LIMIT_PLUS + a) > Param_Get(PARAM_LIMIT_MINUS + a);
  const uint32_t cfgB = (Bit(PARAM_CARD_OPTION_B10 + a) << 10) | (Bit(PARAM_CARD_OPTION_B11 + a) << 11) |
                        (Bit(PARAM_CARD_OPTION_B5 + a) << 5) | (Bit(PARAM_CARD_OPTION_B6 + a) << 6) |
                        CFGB_INDEPENDENT | ((limits ? Bit(PARAM_SOFT_LIMITS) : 0u) << 15);
  std::lock_guard lock(gMotionMutex);
  gAxisCfgA[Ix(a)] = static_cast<uint16_t>(cfgA);
  gAxisCfgB[Ix(a)] = static_cast<uint16_t>(cfgB);
  sel[0] = static_cast<uint16_t>((Byte(t2) << 8) | Byte(t3));
  // Only the high byte is replaced: input 5 turns 0x1234 into 0x0534. This read and write back
  // needs the lock, or another holder's change to the low byte could be lost.
  sel[2] = static_cast<uint16_t>((Byte(t1) << 8) | (sel[2].load() & 0xFFu));
  // Selects the axis that the following writes apply to; another select in between would send them
  // to the wrong axis.
  Card_WriteReg(motion_registers::COMMAND, static_cast<uint32_t>(a));
  Card_WriteReg(motion_registers::AXIS_CFG_A, cfgA);
  Card_WriteReg(motion_registers::AXIS_CFG_B, cfgB);
  for (uint32_t i = 0; i < 3; ++i) Card_WriteReg(reg::INPUT_SEL + i, sel[i].load());
}

void GlobalConfiguration() {
  gCardGlobalCfg = (Bit(PARAM_CARD_GLOBAL_B4) << 4) | (Bit(PARAM_CARD_GLOBAL_B5) << 5) | (Bit(PARAM_CARD_GLOBAL_B6) << 6) |
                   (Bit(PARAM_CARD_GLOBAL_B7) << 7) | (Bit(PARAM_CARD_GLOBAL_B8) << 8);
  Card_WriteGlobalCfg();
  Card_WriteReg(reg::REG67, static_cast<uint32_t>(Param_Int(PARAM_REG67_INPUT)));
  Card_WriteReg(reg::REG210, static_cast<uint32_t>(Param_Int(PARAM_REG210_INPUT)));
}

void AxisSpeeds(int a) {
  const double ppu = Ppu(a);
  const int base = gJogSpeedSelect.load() != 0 ? PARAM_JOG_SPEED_FAST : PARAM_JOG_SPEED_SLOW;
  auto& sh = gAxisRegShadow;
  if (Card_IsSpindleAxis(a)) {
    sh.feedPeriod[Ix(a)] = Card_PeriodOfPercent(gSpindleOverride.load());
    sh.startTicks[Ix(a)] = TicksOf(Param_Get(PARAM_SPINDLE_MAX) * ppu);
  } else {
    sh.feedPeriod[Ix(a)] = Card_PeriodOfPercent(gRapidOverride.load());
    // Must precede the limit below, which may read this word back.
    sh.speed[Ix(a)] = Card_SpeedWord(a, Param_Get(base + a));
    sh.startTicks[Ix(a)] = TicksOf(Param_Get(PARAM_START_FEED + a) * ppu);
  }
  // The lower of the jog speed and PARAM_START_SPEED sets the limit: with 200 against 500 the
  // axis's own speed word is used.
  const uint32_t limit = Param_Get(base + a) < Param_Get(PARAM_START_SPEED) ? sh.speed[Ix(a)].load()
                                                                           : Card_SpeedWord(a, Param_Get(PARAM_START_SPEED));
  // A limit word of 0 is raised to 1, so the card is never given zero here.
  sh.speedLimit[Ix(a)] = limit == 0 ? 1 : limit;
  sh.accel[Ix(a)] = Card_AccelWord(a, Param_Get(PARAM_ACCEL + a));
  sh.accel2[Ix(a)] = Card_AccelWord(a, Param_Get(PARAM_ACCEL2 + a));
  sh.pulseTicks[Ix(a)] = TicksOf(ppu);
  Card_WriteAxisSpeeds(a);
}

// The eight card-side I/O triples: input numbers two per register, then one
// word of enable bits 0-7 and level bits 8-15 (bit 0 of each parameter, so
// a 2 cannot set a neighbour's bit).
void CardTriples() {
  for (uint32_t r = 0; r < 4; ++r) {
    // Each register takes two triples of three parameters: r = 1 starts at offset 6 and puts the
    // input at offset 9 in the high byte.
    const int low = PARAM_CARD_TRIPLES + 6 * static_cast<int>(r);
    Card_WriteReg(reg::TRIPLE_PORTS + r, (Byte(low + 3) << 8) | Byte(low));
  }
  uint32_t bits = 0;
  for (int i = 0; i < CARD_TRIPLES; ++i) {
    const int k = PARAM_CARD_TRIPLES + 3 * i;
    // Triple 2 starts at offset 6 and sets bits 2 and 10.
    bits |= (Bit(k + 1) << i) | (Bit(k + 2) << (i + 8));
  }
  Card_WriteReg(reg::TRIPLE_BITS, bits);
}

void Push() {
  // Taken before gMotionMutex, which the helpers lock inside; the opposite order could deadlock.
  std::lock_guard jog(gJogMutex);
  gProgramRunning = 0;
  Card_SetReg110(0);
  Card_SetReg54();
  Card_SetReg55(0);
  // Paired with Alarm_CardStopRelease near the end; an early return between them would skip the
  // release.
  Alarm_CardStopPulse();  // a halt pulse
  // The clamp keeps axis numbers within the per-axis arrays whatever count the board reported.
  const int axes = std::min(std::max(gAxisCount.load(), 0), AXIS_MAX);
  for (int a = 0; a < axes; ++a) SoftLimits(a);
  for (int a = 0; a < axes; ++a) AxisConfiguration(a);
  GlobalConfiguration();
  for (int a = 0; a < axes; ++a) AxisSpeeds(a);

  const double ppu0 = Ppu(0);
  Card_SetFeedPeriod(Card_PeriodOfPercent(gFeedOverride.load()));
  Card_SetReg56(CARD_FULL_PERIOD);
  Card_SetReg26(Card_SpeedWord(0, Param_Get(PARAM_START_SPEED)));
  Card_SetReg28(Card_AccelWord(0, Param_Get(PARAM_NODE_ACCEL)));
  Card_SetReg86(TicksOf(ppu0));
  Card_WriteReg(reg::REG81, static_cast<uint32_t>(Param_Int(PARAM_REG81)));
  Card_WriteReg(reg::REG96, 0xFFFF);
  Card_WriteReg(reg::REG97, 0xFFFF);
  CardTriples();

  // A factor of 100 gives q = 5 and writes 7; anything below 20 gives q < 1 and writes 0.
  const int q = Conv_TruncI32(Param_Get(PARAM_PULSE_FACTOR) / 20.0);
  Card_WriteReg(reg::REG128, q < 1 ? 0u : static_cast<uint32_t>(q + 2));
  Clock_SleepMs(1);
  // Register 134 is held at 1 for at least a millisecond before returning to 0, so the sleeps
  // belong to the sequence.
  Card_WriteReg(reg::REG134, 1);
  Clock_SleepMs(1);
  Card_WriteReg(reg::REG134, 0);

  // The replacement goes into the parameter table itself, so later readers also see 1 instead of
  // 0.
  if (Param_Get(PARAM_REG208) == 0) Param_Set(PARAM_REG208, 1.0);
  // A 32-bit value split over two registers: 120 gives 1000000, or 0xF4240, so 208 gets 0x4240 and
  // 209 gets 0xF.
  const uint32_t v = Conv_TruncU32(Param_Get(PARAM_REG208) * 1000000.0 / 120.0);
  Card_WriteReg(reg::REG208, v & 0xFFFFu);
  Card_WriteReg(reg::REG209, v >> 16);

  gHandwheelReset = 1;  // the follow starts afresh
  Alarm_CardStopRelease();
  // Cleared by every push, so a direct one also settles a request that was still waiting.
  gParamPushPending = 0;
}

}  // namespace

void Card_ApplyParameters() {
  if (RunActive()) {
    // The exchange prints the line only for the first request of a wait; repeated calls stay
    // silent.
    if (gParamPushPending.exchange(1) == 0) std::printf("parameter push kept until the machine is idle\n");
    return;
  }
  Push();
}

void Card_ApplyPendingParameters() {
  // While a run is active the flag stays set, so a later pass tries again.
  if (gParamPushPending.load() == 0 || RunActive()) return;
  Push();
}
