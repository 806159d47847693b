// Axis register operations, shadows, card words and override ramps (see
// axis_regs.h).
#include "core/motion/axis_regs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/control/jog.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "platform/clock.h"
#include "platform/convert.h"

namespace reg = motion_registers;

// Feed periods start at 100 %, not 0: the stop key divides by them.
AxisRegShadow gAxisRegShadow{.feedPeriod = {{{CARD_FULL_PERIOD},
                                             {CARD_FULL_PERIOD},
                                             {CARD_FULL_PERIOD},
                                             {CARD_FULL_PERIOD},
                                             {CARD_FULL_PERIOD}}}};
// The feed period list above spells out five values. With a larger AXIS_MAX the further axes would
// start with a period of 0, so both must change together.
static_assert(AXIS_MAX == 5);
// Bits are changed in these words and then the whole word is sent. The card cannot supply the old
// bits for AXIS_CFG_A, because a read at that number returns the axis position.
std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisCfgA{};
std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisCfgB{};
// Three words for each axis, each holding two separate byte selections. InputSelWrite replaces one
// byte and keeps its neighbour.
std::array<std::array<std::atomic<uint16_t>, 3>, AXIS_MAX> gAxisInputSel{};
std::array<std::atomic<int32_t>, AXIS_MAX> gSoftLimitPlus{};
std::array<std::atomic<int32_t>, AXIS_MAX> gSoftLimitMinus{};
std::atomic<uint32_t> gCardGlobalCfg{0};
// Last period given to Card_SetFeedPeriod; gAxisFeedPeriod is the same for Card_SetAllFeedPeriods.
// A single-axis Card_SetAxisFeedPeriod changes neither.
std::atomic<uint32_t> gProgramFeedPeriod{CARD_FULL_PERIOD};
std::atomic<uint32_t> gAxisFeedPeriod{CARD_FULL_PERIOD};

namespace {

constexpr int RAMP_MAX_TENTHS = 1200;  // 120 %
constexpr uint32_t DECEL_STOP = 4;
constexpr int64_t DECEL_HOLD_MS = 20;
constexpr int64_t HANDWHEEL_LOAD_US = 5;

size_t Ix(int a) { return static_cast<size_t>(a); }

// The clamp keeps loops over the present axes inside the arrays of AXIS_MAX entries, whatever
// gAxisCount holds.
int AxesPresent() { return std::clamp(gAxisCount.load(), 0, AXIS_MAX); }

// An axis number outside the table gives a factor of 0, so speed, acceleration and position values
// computed from it become 0 too.
double Ppu(int a) {
  if (a < 0 || a >= AXIS_MAX) return 0.0;
  return PlanPara_Current().pulsesPerUnit[Ix(a)];
}

// The unlocked writers below run inside a hold of gMotionMutex.
void Select(int a) { Card_WriteReg(reg::COMMAND, static_cast<uint32_t>(a)); }

// A 32-bit value takes two 16-bit registers, low half first: 0x12345678 puts 0x5678 in lowReg and
// 0x1234 in the next one. The caller holds gMotionMutex so that two values cannot mix their
// halves.
void Write32(uint32_t lowReg, uint32_t v) {
  Card_WriteReg(lowReg, v & 0xFFFFu);
  Card_WriteReg(lowReg + 1, v >> 16);
}

uint32_t Read32HighFirst(uint32_t lowReg) {
  const uint32_t hi = Card_ReadReg(lowReg + 1) & 0xFFFFu;
  const uint32_t lo = Card_ReadReg(lowReg) & 0xFFFFu;
  return (hi << 16) | lo;
}

// The selection stays in COMMAND until the next write there, so the select and the data write must
// fall within one hold of the mutex. Otherwise another thread could move the selection and the
// word would reach the wrong axis.
void WriteCfgALocked(int a) {
  Select(a);
  Card_WriteReg(reg::AXIS_CFG_A, gAxisCfgA[Ix(a)].load());
}

void WriteCfgBLocked(int a) {
  Select(a);
  Card_WriteReg(reg::AXIS_CFG_B, gAxisCfgB[Ix(a)].load());
}

// The load and the store are two separate steps, not one atomic change. Callers hold gMotionMutex,
// or two threads changing different bits of one word could lose one of the changes.
void SetBits(std::atomic<uint16_t>& word, uint16_t mask, bool on) {
  const uint16_t w = word.load();
  word = static_cast<uint16_t>(on ? (w | mask) : (w & ~mask));
}

// One select-and-write-32 sequence on a per-axis pair.
void AxisWrite32(int a, uint32_t lowReg, uint32_t v) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  Select(a);
  Write32(lowReg, v);
}

void AxisWrite(int a, uint32_t r, uint32_t v) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  Select(a);
  Card_WriteReg(r, v);
}

void GlobalWrite32(uint32_t lowReg, uint32_t v) {
  std::lock_guard lock(gMotionMutex);
  Write32(lowReg, v);
}

void ControlWrite(uint32_t v) {
  std::lock_guard lock(gMotionMutex);
  Card_WriteReg(reg::CONTROL, v);
}

// Input selection word i (0, 1, 2 = registers 64, 65, 66) after a byte change.
void InputSelWrite(int a, int i, bool high, int v) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  auto& word = gAxisInputSel[Ix(a)][static_cast<size_t>(i)];
  // Only the low 8 bits of v count, so -1 becomes 0xFF. With a stored word of 0x1234 and a value
  // of 0x56, the high byte case gives 0x5634 and the low byte case 0x1256.
  const uint16_t byte = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFu);
  const uint16_t w = word.load();
  word = high ? static_cast<uint16_t>((w & 0x00FFu) | (byte << 8)) : static_cast<uint16_t>((w & 0xFF00u) | byte);
  Select(a);
  Card_WriteReg(reg::INPUT_SEL_1 + static_cast<uint32_t>(i), word.load());
}

// The plus limit must be strictly above the minus limit, so two equal limits, such as both 0,
// switch the check off even when bit 0 of PARAM_SOFT_LIMITS is set.
bool SoftLimitsApply(int a) {
  return Param_Get(PARAM_LIMIT_PLUS + a) > Param_Get(PARAM_LIMIT_MINUS + a) && (Param_Int(PARAM_SOFT_LIMITS) & 1);
}

uint32_t LimitNotZero(uint32_t w) { return w == 0 ? 1 : w; }

// A handwheel speed whose speed word is 0 on the handwheel's axis (0,
// negative, NaN, or below one word): the card would start the move and hold
// it at once, the axis busy until a new speed comes, so such a speed is not
// applied. Without a handwheel axis the speed must be above 0.
bool MoveSpeedRuns(double v) {
  const int a = gHandwheelAxis.load();
  if (a >= 0 && a < AxesPresent()) return Card_SpeedWord(a, v) != 0;
  return v > 0;
}

// Period of an override in tenths of a percent; 0 gives 0x7FFFFFFF.
uint32_t TenthsPeriod(int tenths) {
  if (tenths <= 0) return CARD_ZERO_TENTHS_PERIOD;
  return Conv_TruncU32(CARD_FULL_PERIOD / (tenths * 0.001), CARD_HOLD_PERIOD);
}

// An override that ends at exactly 0 gets the hold period, while a 0 met on the way, as at the
// start of a rising ramp, gets the period from TenthsPeriod.
uint32_t FinalPeriod(int tenths) { return tenths == 0 ? CARD_HOLD_PERIOD : TenthsPeriod(tenths); }

// Both ends are in percent. Equal ends count as no ramp, so a caller can pass such a pair for an
// override that stays as it is.
bool RampPairValid(int from, int to) { return from >= 0 && from <= 120 && to >= 0 && to <= 120 && from != to; }

// Values are tenths of a percent. From 1000 down to 700 with a step of 100, it writes 900 and 800
// with a pause after each, then 700. Going up from 700 to 1000 it writes 700, 800 and 900, then
// 1000. The closing write uses the end value itself, so a step that doesn't divide the range still
// lands on it.
void RampOne(void (*write)(uint32_t), int c, int e, int step, int64_t pause) {
  if (e < c) {
    for (;;) {
      c -= step;
      if (c <= e) break;
      write(TenthsPeriod(c));
      Clock_SleepUs(pause);
    }
    write(FinalPeriod(e));
  } else if (e > c) {
    for (;;) {
      write(TenthsPeriod(c));
      c += step;
      if (c >= e) break;
      Clock_SleepUs(pause);
    }
    write(TenthsPeriod(e));
  }
}

// Moves the program override (c1 to e1) and the axis override (c2 to e2) in the same steps, until
// both have arrived. The first pair alone picks the direction. A second pair that runs the other
// way keeps its start value through the loop and takes its end value in the closing write.
void RampBoth(int c1, int e1, int c2, int e2, int step, int64_t pause) {
  if (e1 < c1) {
    for (;;) {
      if (c1 > e1) c1 -= step;
      if (c2 > e2) c2 -= step;
      if (c1 <= e1 && c2 <= e2) break;
      // A value that has reached 0 or less is not written here, so its last period stays until the
      // closing write. With 300 to 0 and 500 to 0 in steps of 100, the first stops at 100 while
      // the second goes on through 200 and 100; then both get the hold period.
      if (c1 > 0) Card_SetFeedPeriod(TenthsPeriod(c1));
      if (c2 > 0) Card_SetAllFeedPeriods(TenthsPeriod(c2));
      Clock_SleepUs(pause);
    }
    Card_SetFeedPeriod(FinalPeriod(e1));
    Card_SetAllFeedPeriods(FinalPeriod(e2));
  } else if (e1 > c1) {
    for (;;) {
      Card_SetFeedPeriod(TenthsPeriod(c1));
      Card_SetAllFeedPeriods(TenthsPeriod(c2));
      if (c1 < e1) c1 += step;
      if (c2 < e2) c2 += step;
      if (c1 >= e1 && c2 >= e2) break;
      Clock_SleepUs(pause);
    }
    Card_SetFeedPeriod(TenthsPeriod(e1));
    Card_SetAllFeedPeriods(TenthsPeriod(e2));
  }
}

}  // namespace

// ---- words ----------------------------------------------------------------------

uint32_t Card_SpeedWord(int a, double unitsPerMinute) { return Conv_TruncU32(unitsPerMinute * Ppu(a) / 120.0); }

// For 100 units/s² and 400 pulses per unit the word is 100 * 400 / 4 = 10000.
uint32_t Card_AccelWord(int a, double unitsPerSec2) { return Conv_TruncU32(unitsPerSec2 * Ppu(a) / 4.0); }

// The period grows as the override falls: 50 % divides CARD_FULL_PERIOD by 0.5 and so doubles it.
// TenthsPeriod gives the same scale for 500 tenths.
uint32_t Card_PeriodOfPercent(double percent) {
  if (!(percent > 0)) return CARD_HOLD_PERIOD;  // 0, negative, NaN
  return Conv_TruncU32(CARD_FULL_PERIOD / (percent * 0.01), CARD_HOLD_PERIOD);
}

bool Card_IsSpindleAxis(int a) { return Param_Int(PARAM_SPINDLE_MODE) == 1 && a == gSpindleAxis.load(); }

// ---- register writers -------------------------------------------------------------

void Card_WriteAxisCfgA(int a) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  WriteCfgALocked(a);
}

void Card_WriteAxisCfgB(int a) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  WriteCfgBLocked(a);
}

void Card_WriteGlobalCfg() {
  std::lock_guard lock(gMotionMutex);
  Card_WriteReg(reg::GLOBAL_CFG, gCardGlobalCfg.load());
}

void Card_WriteAxisSpeeds(int a) {
  if (!Axis_Valid(a)) return;
  const size_t i = Ix(a);
  const bool spindle = Card_IsSpindleAxis(a);
  // One hold covers the whole group, so the single select below is good for all the pairs that
  // follow.
  std::lock_guard lock(gMotionMutex);
  Select(a);
  Write32(reg::AXIS_FEED_PERIOD, gAxisRegShadow.feedPeriod[i]);
  Write32(reg::SPEED_LIMIT, gAxisRegShadow.speedLimit[i]);
  // The spindle axis keeps the speed already in its register; its shadow speed is not sent.
  if (!spindle) Write32(reg::AXIS_SPEED, gAxisRegShadow.speed[i]);
  Write32(reg::AXIS_ACCEL, gAxisRegShadow.accel[i]);
  Write32(reg::AXIS_ACCEL2, gAxisRegShadow.accel2[i]);
  Write32(reg::PULSE_TICKS, gAxisRegShadow.pulseTicks[i]);
  Write32(reg::START_TICKS, gAxisRegShadow.startTicks[i]);
}

// The limits are signed pulses sent as their bit pattern: -1 becomes 0xFFFF in both halves.
void Card_WriteAxisLimits(int a) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  Select(a);
  Write32(reg::SOFT_LIMIT_PLUS, static_cast<uint32_t>(gSoftLimitPlus[Ix(a)].load()));
  Write32(reg::SOFT_LIMIT_MINUS, static_cast<uint32_t>(gSoftLimitMinus[Ix(a)].load()));
}

void Card_SetAxisFeedPeriod(int a, uint32_t v) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  // The shadow changes in the same hold as the register. Card_WriteAxisSpeeds resends the shadow,
  // and would put back the old period if only the register were written.
  gAxisRegShadow.feedPeriod[Ix(a)] = v;
  Select(a);
  Write32(reg::AXIS_FEED_PERIOD, v);
}

// This setter and the three below write the register but not gAxisRegShadow. A later
// Card_WriteAxisSpeeds replaces the limit, acceleration and AXIS_ACCEL2 values, and the speed
// unless it is the spindle axis, with those in the shadow.
void Card_SetAxisMaxSpeed(int a, uint32_t v) { AxisWrite32(a, reg::SPEED_LIMIT, v); }
void Card_SetAxisSpeed(int a, uint32_t v) { AxisWrite32(a, reg::AXIS_SPEED, v); }
void Card_SetAxisAccel(int a, uint32_t v) { AxisWrite32(a, reg::AXIS_ACCEL, v); }
void Card_SetAxisReg20(int a, uint32_t v) { AxisWrite32(a, reg::AXIS_ACCEL2, v); }

void Card_SetAxisReg68(int a, uint32_t x, uint32_t y) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  Select(a);
  Write32(reg::AXIS_REG68, x);
  Write32(reg::AXIS_REG68 + 2, y);
  Card_WriteReg(reg::COMMAND, 0);
}

// Bit 0 starts the move and bit 1 gives the direction: 3 for positive, 1 for negative. Only the
// lowest bit of the argument counts, so 2 means negative.
void Card_StartAxis(int a, int positive) {
  AxisWrite(a, reg::AXIS_COMMAND, 1u + 2u * (static_cast<uint32_t>(positive) & 1u));
}

void Card_StopAxis(int a) { AxisWrite(a, reg::AXIS_COMMAND, 0); }

// Command 4 is held for 20 ms and then cleared. The mutex stays held through the sleep, which
// keeps this axis selected for the closing 0 but makes other users of the mutex wait that long.
void Card_DecelStopAxis(int a) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  Select(a);
  Card_WriteReg(reg::AXIS_COMMAND, DECEL_STOP);
  Clock_SleepMs(DECEL_HOLD_MS);
  Card_WriteReg(reg::AXIS_COMMAND, 0);
}

// The direction comes from Card_StartAxis, so a distance must be positive. A distance of 0 is
// dropped silently and the register keeps its earlier value.
void Card_SetAxisDistance(int a, int32_t pulses) {
  if (!Axis_Valid(a) || pulses == 0) return;
  if (pulses < 0) {
    std::printf("axis %d: distance of %d pulses refused\n", a, static_cast<int>(pulses));
    return;
  }
  AxisWrite32(a, reg::DISTANCE, static_cast<uint32_t>(pulses));
}

// The value must be in the PRESET pair before bit 3 rises. For axis 2, COMMAND then receives 2,
// 10, 2 and 0. Card_LoadEncoderCount uses the same pair, so the load and the pulse share one hold.
void Card_PresetAxisPosition(int a, int32_t pulses) {
  if (!Axis_Valid(a)) return;
  const auto sel = static_cast<uint32_t>(a);
  std::lock_guard lock(gMotionMutex);
  Write32(reg::PRESET, static_cast<uint32_t>(pulses));
  Card_WriteReg(reg::COMMAND, sel);
  Card_WriteReg(reg::COMMAND, sel + 8);  // bit 3: the counter takes 10/11
  Card_WriteReg(reg::COMMAND, sel);
  Card_WriteReg(reg::COMMAND, 0);
}

// An invalid axis returns 0, which the caller cannot tell from a real position of 0.
int32_t Card_ReadAxisPosition(int a) {
  if (!Axis_Valid(a)) return 0;
  std::lock_guard lock(gMotionMutex);
  Select(a);
  return static_cast<int32_t>(Read32HighFirst(reg::AXIS_CFG_A));
}

// Channels 0 and 1 are the low and high bytes of word 1, and channel 2 is the low byte of word 2.
// The high byte of word 2 is set through Card_SetAxisReg66High.
void Card_SetAxisInputSel(int a, int which, int port) {
  switch (which) {
    case 0: InputSelWrite(a, 1, false, port); break;
    case 1: InputSelWrite(a, 1, true, port); break;
    case 2: InputSelWrite(a, 2, false, port); break;
    default: break;  // no such stop channel
  }
}

// Here 0 means the high byte and any other value the low byte, the reverse of the order for
// channels 0 and 1 above.
void Card_SetAxisReg64Byte(int a, int which, int v) { InputSelWrite(a, 0, which == 0, v); }

void Card_SetAxisReg66High(int a, int v) { InputSelWrite(a, 2, true, v); }

// Raises bit 6 of COMMAND and drops it again. The lock keeps an axis select by another thread from
// falling between the two writes.
void Card_PulseClear() {
  std::lock_guard lock(gMotionMutex);
  Card_WriteReg(reg::COMMAND, 0x40);
  Card_WriteReg(reg::COMMAND, 0);
}

// CONTROL is written as a whole by these four functions, so each call replaces the value left by
// the one before: switching bit 2 on after a start leaves 4, not 5.
void Card_SetControlBit2(int on) { ControlWrite(on != 0 ? 4 : 0); }
void Card_SetControl3() { ControlWrite(3); }
void Card_StartInterpolator() { ControlWrite(1); }
void Card_ClearControl() { ControlWrite(0); }

// Both registers receive v itself; it is not split into a low and a high half as in Write32.
void Card_SetReg110(uint32_t v) {
  std::lock_guard lock(gMotionMutex);
  Card_WriteReg(reg::REG110, v);
  Card_WriteReg(reg::REG110 + 1, v);
}

void Card_SetFeedPeriod(uint32_t v) {
  std::lock_guard lock(gMotionMutex);
  gProgramFeedPeriod = v;
  Write32(reg::PROGRAM_FEED_PERIOD, v);
}

void Card_SetReg56(uint32_t v) { GlobalWrite32(reg::FULL_FEED_PERIOD, v); }
void Card_SetReg26(uint32_t v) { GlobalWrite32(reg::START_SPEED, v); }
void Card_SetReg28(uint32_t v) { GlobalWrite32(reg::START_ACCEL, v); }
void Card_SetReg86(uint32_t v) { GlobalWrite32(reg::AXIS0_TICKS, v); }
void Card_SetReg55(uint32_t v) { Card_WriteReg(reg::REG55, v); }
void Card_SetReg58(uint32_t v) { Card_WriteReg(reg::REG58, v); }

void Card_SetReg54(int v) {
  (void)v;
  Card_WriteReg(reg::REG54, 1);
}

// The count must be in the PRESET pair before bit 5 rises, and the bit is held for 5 microseconds
// before it drops. One hold covers it all, since Card_PresetAxisPosition shares both PRESET and
// COMMAND.
void Card_LoadEncoderCount(int32_t v) {
  std::lock_guard lock(gMotionMutex);
  Write32(reg::PRESET, static_cast<uint32_t>(v));
  Card_WriteReg(reg::COMMAND, 0x20);  // bit 5: the handwheel counter takes 10/11
  Clock_SleepUs(HANDWHEEL_LOAD_US);
  Card_WriteReg(reg::COMMAND, 0);
}

// Reading the DISTANCE pair gives the encoder count, while writing it loads an axis distance. The
// joined halves are taken as signed: 0xFFFF and 0xFFFE make -2.
int32_t Card_ReadEncoderCount() {
  const uint32_t hi = Card_ReadReg(reg::DISTANCE + 1) & 0xFFFFu;
  const uint32_t lo = Card_ReadReg(reg::DISTANCE) & 0xFFFFu;
  return static_cast<int32_t>((hi << 16) | lo);
}

void Io_PulseReg58() {
  Card_WriteReg(reg::REG58, 1);
  Card_WriteReg(reg::REG58, 0);
}

void Io_SetAuxOut1(int on) { Card_WriteReg(reg::AUX_OUT_1, on != 0 ? 1 : 0); }
void Io_SetAuxOut2(int on) { Card_WriteReg(reg::AUX_OUT_1 + 1, on != 0 ? 1 : 0); }
// Outputs 3 to 6 are inverted: exactly 1 writes 0, and any other argument, including 2, writes 1.
// Outputs 1 and 2 write 1 for any nonzero argument.
void Io_SetAuxOut3(int on) { Card_WriteReg(reg::AUX_OUT_1 + 2, on == 1 ? 0 : 1); }
void Io_SetAuxOut4(int on) { Card_WriteReg(reg::AUX_OUT_1 + 3, on == 1 ? 0 : 1); }
void Io_SetAuxOut5(int on) { Card_WriteReg(reg::AUX_OUT_1 + 4, on == 1 ? 0 : 1); }
void Io_SetAuxOut6(int on) { Card_WriteReg(reg::AUX_OUT_1 + 5, on == 1 ? 0 : 1); }

// ---- queries and composites --------------------------------------------------------

int Card_AxisBusy(int a) {
  if (!Axis_Valid(a)) return 0;
  // Axis 0 is bit 1 of the status word and axis 4 is bit 5. The answer is as old as the last value
  // stored in gCardStatus; the card is not read here.
  return static_cast<int>((gCardStatus.load() >> (a + 1)) & 1u);
}

void Card_SetAxisMode(int a, int mode) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  auto& w = gAxisCfgB[Ix(a)];
  w = static_cast<uint16_t>((w.load() & ~CFGB_MODE_MASK) | (static_cast<uint32_t>(mode) & CFGB_MODE_MASK));
  WriteCfgBLocked(a);
}

// Only bit 0 of the argument counts, so 2 clears the flag, unlike Card_SetCfgBStopEnable, where
// any nonzero value sets it.
void Card_SetAxisIndependent(int a, int on) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  SetBits(gAxisCfgB[Ix(a)], CFGB_INDEPENDENT, (on & 1) != 0);
  WriteCfgBLocked(a);
}

void Card_SetCfgBStopEnable(int a, int on) {
  if (!Axis_Valid(a)) return;
  std::lock_guard lock(gMotionMutex);
  SetBits(gAxisCfgB[Ix(a)], CFGB_STOP_ENABLE, on != 0);
  WriteCfgBLocked(a);
}

void Card_SetCfgAStopMask(int a, int k, int level, int enable) {
  if (!Axis_Valid(a)) return;
  // Brings any k into 0 to 3, negative ones too, so the shifts stay within the four channel bits:
  // 5 becomes 1 and -1 becomes 3.
  const int ch = ((k % 4) + 4) % 4;
  std::lock_guard lock(gMotionMutex);
  SetBits(gAxisCfgA[Ix(a)], static_cast<uint16_t>(1u << (CFGA_STOP_MASK_SHIFT + ch)), true);
  SetBits(gAxisCfgA[Ix(a)], static_cast<uint16_t>(1u << (CFGA_STOP_LEVEL_SHIFT + ch)), level != 0);
  // There is one enable bit for the axis, not one for each channel, so this argument replaces what
  // a call for another channel had set.
  SetBits(gAxisCfgB[Ix(a)], CFGB_STOP_ENABLE, enable != 0);
  // Word A goes first, so the mask and level are on the card before word B can enable the stop.
  WriteCfgALocked(a);
  WriteCfgBLocked(a);
}

// The level bit of the channel and the axis-wide stop enable stay as they were.
void Card_ClearCfgAStopMask(int a, int k) {
  if (!Axis_Valid(a)) return;
  const int ch = ((k % 4) + 4) % 4;
  std::lock_guard lock(gMotionMutex);
  SetBits(gAxisCfgA[Ix(a)], static_cast<uint16_t>(1u << (CFGA_STOP_MASK_SHIFT + ch)), false);
  WriteCfgALocked(a);
}

void Card_SetCfgALimitEnable(int a, int on) {
  if (!Axis_Valid(a)) return;
  // Each axis has three parameters in a row and the middle one is tested: for axis 2 the offset is
  // 1 + 6 = 7. Switching on therefore sets only the inputs whose parameter has bit 0 set, while
  // switching off clears both.
  const bool triple2 = on != 0 && (Param_Int(PARAM_AXIS_INPUT2 + 1 + 3 * a) & 1);
  const bool triple3 = on != 0 && (Param_Int(PARAM_AXIS_INPUT3 + 1 + 3 * a) & 1);
  std::lock_guard lock(gMotionMutex);
  SetBits(gAxisCfgA[Ix(a)], CFGA_TRIPLE2_ENABLE, triple2);
  SetBits(gAxisCfgA[Ix(a)], CFGA_TRIPLE3_ENABLE, triple3);
  WriteCfgALocked(a);
}

// A request to switch on still clears the bit when the limits are not in order or the parameter
// disables them.
void Card_SetCfgBSoftLimit(int a, int on) {
  if (!Axis_Valid(a)) return;
  const bool limits = on != 0 && SoftLimitsApply(a);
  std::lock_guard lock(gMotionMutex);
  SetBits(gAxisCfgB[Ix(a)], CFGB_SOFT_LIMIT, limits);
  WriteCfgBLocked(a);
}

// The limit written is that of the lower of v and the start speed. A v of 0 leaves the speed
// register alone but still updates the limit. The shadow is not changed, so the next
// Card_WriteAxisSpeeds ends this setting.
void Card_SetAxisMoveSpeed(int a, double v) {
  if (!Axis_Valid(a)) return;
  const uint32_t w = std::max<uint32_t>(Card_SpeedWord(a, v), 1);
  if (v != 0) Card_SetAxisSpeed(a, w);
  const double start = Param_Get(PARAM_START_SPEED);
  Card_SetAxisMaxSpeed(a, start > v ? w : Card_SpeedWord(a, start));
}

void Card_ApplyMoveSpeeds(double v) {
  const double start = Param_Get(PARAM_START_SPEED);
  for (int a = 0; a < AxesPresent(); ++a) {
    const size_t i = Ix(a);
    if (!Card_IsSpindleAxis(a)) gAxisRegShadow.speed[i] = Card_SpeedWord(a, v);
    // With 100 pulses per unit, a move at 1200 and a start speed of 300 units/min give a speed
    // word of 1000 and a limit of 250. A move at 60 gives 50 for both. On the spindle axis the
    // speed used here is the one already in the shadow.
    gAxisRegShadow.speedLimit[i] = LimitNotZero(start <= v ? Card_SpeedWord(a, start) : gAxisRegShadow.speed[i].load());
    Card_WriteAxisSpeeds(a);
  }
}

void Card_ApplyJogSpeeds(int set) {
  // Two sets of jog speeds, one parameter per axis: a nonzero set starts at 40, set 0 at 45.
  const int base = set != 0 ? 40 : 45;
  const double start = Param_Get(PARAM_START_SPEED);
  for (int a = 0; a < AxesPresent(); ++a) {
    const size_t i = Ix(a);
    const double jog = Param_Get(base + a);
    if (!Card_IsSpindleAxis(a)) gAxisRegShadow.speed[i] = Card_SpeedWord(a, jog);
    gAxisRegShadow.speedLimit[i] = LimitNotZero(jog >= start ? Card_SpeedWord(a, start) : gAxisRegShadow.speed[i].load());
    Card_WriteAxisSpeeds(a);
  }
}

// A k of 0 or more picks a handwheel speed, and -1 picks the jog speeds; anything lower is
// ignored. A handwheel speed that would not run also falls back to the jog speeds.
void Card_ApplyAxisAccel(int k) {
  if (k < -1) return;
  const bool handwheel = k >= 0;
  const double speed = handwheel ? Param_Get(PARAM_HANDWHEEL_SPEED + k) : 0.0;
  if (handwheel && MoveSpeedRuns(speed)) {
    Card_ApplyMoveSpeeds(speed);
  } else {
    Card_ApplyJogSpeeds(gJogSpeedSelect.load());
  }
  for (int a = 0; a < AxesPresent(); ++a) {
    // The handwheel acceleration is looked up by axis, not by k. If its word comes out as 0, the
    // normal acceleration of the axis is used instead.
    uint32_t word = handwheel ? Card_AccelWord(a, Param_Get(PARAM_HANDWHEEL_ACCEL + a)) : 0;
    if (word == 0) word = Card_AccelWord(a, Param_Get(PARAM_ACCEL + a));
    // The speed calls above have just sent the old acceleration from the shadow, so the new word
    // must go to both the shadow and the register, or a later Card_WriteAxisSpeeds would bring the
    // old one back.
    gAxisRegShadow.accel[Ix(a)] = word;
    Card_SetAxisAccel(a, word);
  }
}

// The spindle axis is left out, so its own period stays. The mutex is taken anew for each axis, so
// the axes change one after another.
void Card_SetAllFeedPeriods(uint32_t v) {
  gAxisFeedPeriod = v;
  for (int a = 0; a < AxesPresent(); ++a) {
    if (!Card_IsSpindleAxis(a)) Card_SetAxisFeedPeriod(a, v);
  }
}

// Mode 0 ramps the program override, 1 the axis overrides and 2 both. If the first pair is no
// ramp, mode 2 goes on as mode 1. The call returns only when the ramp is done: from 100 to 0 with
// a step of 50 tenths and a pause of 1000 microseconds it sleeps 19 times, about 19 ms. The step
// must be at least 1, or the loops would never end.
void Card_RampOverride(int from, int to, int from2, int to2, int mode, int slow) {
  if (mode < 0 || mode > 2) return;
  if (!RampPairValid(from, to)) {
    if (mode == 0) return;
    if (mode == 2) mode = 1;
  }
  if (mode != 0 && !RampPairValid(from2, to2)) return;
  // A step beyond the whole 0..120 % range finishes in one go; bounding it
  // keeps the sums below from overflowing.
  const int step = std::clamp(Param_Int(slow == 0 ? PARAM_RAMP_STEP : PARAM_RAMP_STEP_SLOW), 1, RAMP_MAX_TENTHS + 1);
  const int64_t pause = std::max(Param_Int(slow == 0 ? PARAM_RAMP_PAUSE : PARAM_RAMP_PAUSE_SLOW), 1);
  switch (mode) {
    case 0: RampOne(Card_SetFeedPeriod, from * 10, to * 10, step, pause); break;
    case 1: RampOne(Card_SetAllFeedPeriods, from2 * 10, to2 * 10, step, pause); break;
    default: RampBoth(from * 10, to * 10, from2 * 10, to2 * 10, step, pause); break;
  }
}

void Io_PresetAxisUnits(int a, double units) { Card_PresetAxisPosition(a, Conv_TruncI32(units * Ppu(a))); }

// Brings rotary axes from number 3 up into 0 to one turn. At 100 pulses per degree a turn is 36000
// pulses, so a position of 73000 becomes 1000 and -1000 becomes 35000.
void Card_WrapRotaryAxes() {
  for (int a = 3; a < AXIS_MAX; ++a) {
    if (!Axis_Valid(a) || Param_Int(PARAM_ROTARY + a) != 1) continue;
    const int32_t turn = Conv_TruncI32(Param_Get(PARAM_PULSES_PER_UNIT + a) * 360.0);
    // A turn of 0 would make the remainder below a division by zero, so the axis keeps its
    // position and the others are still handled.
    if (turn <= 0) {
      std::printf("axis %d: turn of %d pulses, not wrapped\n", a, static_cast<int>(turn));
      continue;
    }
    int32_t r = gAxisPosition[Ix(a)].load() % turn;  // sign of the dividend
    if (r >= turn) r -= turn;
    if (r < 0) r += turn;
    Card_PresetAxisPosition(a, r);
  }
}
