// Register operations of the machine core above the raw device requests:
// select an axis and access its registers under gMotionMutex, keep the
// program-side copies (shadows) of values the card cannot give back, turn
// speeds, accelerations and override percentages into card words, set the
// axis configuration bits, ramp overrides, preset positions and wrap rotary
// axes into one turn. An axis index outside 0..gAxisCount-1 (negative too)
// makes every per-axis operation do nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"

inline constexpr uint32_t CARD_FULL_PERIOD = 25000000;  // feed period of 100 %
inline constexpr uint32_t CARD_HOLD_PERIOD = 0xFFFFFFFF;  // holds motion
inline constexpr uint32_t CARD_ZERO_TENTHS_PERIOD = 0x7FFFFFFF;  // the ramp's period of 0 %

// Configuration word A (register 2) bits.
inline constexpr uint16_t CFGA_TRIPLE1_ENABLE = 1u << 0;
inline constexpr uint16_t CFGA_TRIPLE3_ENABLE = 1u << 2;
inline constexpr uint16_t CFGA_TRIPLE2_ENABLE = 1u << 3;
inline constexpr int CFGA_STOP_MASK_SHIFT = 4;    // bit 4+k: stop channel k stops the axis
inline constexpr int CFGA_STOP_LEVEL_SHIFT = 12;  // bit 12+k: its active level
// Configuration word B (register 3) bits.
inline constexpr uint16_t CFGB_MODE_MASK = 3u;  // 0 follow records, 1 rotate, 2 distance move
inline constexpr uint16_t CFGB_INDEPENDENT = 1u << 2;
inline constexpr uint16_t CFGB_STOP_ENABLE = 1u << 7;
inline constexpr uint16_t CFGB_SOFT_LIMIT = 1u << 15;
inline constexpr int AXIS_MODE_DISTANCE = 2;

// Last values written to the per-axis 32-bit registers.
struct AxisRegShadow {
  std::array<std::atomic<uint32_t>, AXIS_MAX> feedPeriod{};  // 12/13
  std::array<std::atomic<uint32_t>, AXIS_MAX> speedLimit{};  // 14/15, never 0
  std::array<std::atomic<uint32_t>, AXIS_MAX> speed{};       // 16/17
  std::array<std::atomic<uint32_t>, AXIS_MAX> accel{};       // 18/19
  std::array<std::atomic<uint32_t>, AXIS_MAX> accel2{};      // 20/21
  std::array<std::atomic<uint32_t>, AXIS_MAX> pulseTicks{};  // 82/83
  std::array<std::atomic<uint32_t>, AXIS_MAX> startTicks{};  // 84/85
};
extern AxisRegShadow gAxisRegShadow;

extern std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisCfgA;  // register 2 per axis
extern std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisCfgB;  // register 3 per axis
// Registers 64, 65, 66 per axis, each written whole after one byte changed.
extern std::array<std::array<std::atomic<uint16_t>, 3>, AXIS_MAX> gAxisInputSel;
extern std::array<std::atomic<int32_t>, AXIS_MAX> gSoftLimitPlus;   // pulses
extern std::array<std::atomic<int32_t>, AXIS_MAX> gSoftLimitMinus;  // pulses
extern std::atomic<uint32_t> gCardGlobalCfg;      // register 22
extern std::atomic<uint32_t> gProgramFeedPeriod;  // registers 24/25, 25000000 at start
extern std::atomic<uint32_t> gAxisFeedPeriod;     // last Card_SetAllFeedPeriods, 25000000 at start

// ---- words ------------------------------------------------------------------
// Every word from a double saturates (NaN gives 0, huge values 0xFFFFFFFF).
uint32_t Card_SpeedWord(int a, double unitsPerMinute);  // trunc(v x ppu / 120)
uint32_t Card_AccelWord(int a, double unitsPerSec2);    // trunc(c x ppu / 4)
// Feed period of an override percentage: trunc(25000000 / (p x 0.01));
// p <= 0 or NaN holds (0xFFFFFFFF): 100 -> 25000000, 50 -> 50000000.
uint32_t Card_PeriodOfPercent(double percent);
// The spindle axis (parameter 79 = 1 and a = gSpindleAxis).
bool Card_IsSpindleAxis(int a);

// ---- register writers (M: under gMotionMutex; S: select the axis first) ------
// Callers: GUI, control-loop, streaming, program-run and worker threads. Each
// operation blocks only on gMotionMutex and the waits it names; none allocates.
void Card_WriteAxisCfgA(int a);   // M S  2 := gAxisCfgA[a]
void Card_WriteAxisCfgB(int a);   // M S  3 := gAxisCfgB[a]
void Card_WriteGlobalCfg();       // M    22 := gCardGlobalCfg
void Card_WriteAxisSpeeds(int a);  // M S  all seven speed pairs (16/17 not for the spindle axis)
void Card_WriteAxisLimits(int a);  // M S  4/5, 6/7 from the soft-limit shadows
void Card_SetAxisFeedPeriod(int a, uint32_t v);  // M S 12/13 and its shadow
void Card_SetAxisMaxSpeed(int a, uint32_t v);    // M S 14/15
void Card_SetAxisSpeed(int a, uint32_t v);       // M S 16/17
void Card_SetAxisAccel(int a, uint32_t v);       // M S 18/19
void Card_SetAxisReg20(int a, uint32_t v);       // M S 20/21
void Card_SetAxisReg68(int a, uint32_t x, uint32_t y);  // M S 68/69, 70/71, then 1 := 0
void Card_StartAxis(int a, int positive);        // M S 23 := 1 + 2 x (positive & 1)
void Card_StopAxis(int a);                       // M S 23 := 0
// M S 23 := 4, 20 ms later 23 := 0, holding the lock throughout (a status
// poll waits meanwhile). Blocks 20 ms; no allocation.
void Card_DecelStopAxis(int a);
// M S 8/9 := pulses; nothing for 0 (the next start reuses the last distance).
// A negative count writes nothing and prints one line: the register holds a
// magnitude, so a sign slip would become a four-billion-pulse move.
void Card_SetAxisDistance(int a, int32_t pulses);
void Card_PresetAxisPosition(int a, int32_t pulses);  // M 10/11, then 1 := a, a+8, a, 0
int32_t Card_ReadAxisPosition(int a);                 // M S reads 3, then 2
void Card_SetAxisInputSel(int a, int which, int port);  // M S which 0/1: word 65 low/high, 2: word 66 low
void Card_SetAxisReg64Byte(int a, int which, int v);    // M S which 0: word 64 high, else low
void Card_SetAxisReg66High(int a, int v);               // M S word 66 high byte
void Card_PulseClear();             // M 1 := 0x40, then 0
void Card_SetControlBit2(int on);   // M 0 := 4 or 0
void Card_SetControl3();            // M 0 := 3
void Card_StartInterpolator();      // M 0 := 1
void Card_ClearControl();           // M 0 := 0
void Card_SetReg110(uint32_t v);    // M 110, 111 := v
// Feed-period words are uint32; 0xFFFFFFFF (-1 as an int) holds.
void Card_SetFeedPeriod(uint32_t v);  // M gProgramFeedPeriod, 24/25
void Card_SetReg56(uint32_t v);       // M 56/57
void Card_SetReg26(uint32_t v);       // M 26/27
void Card_SetReg28(uint32_t v);       // M 28/29
void Card_SetReg86(uint32_t v);       // M 86/87
void Card_SetReg55(uint32_t v);       // 55 := v (single register, no lock)
void Card_SetReg58(uint32_t v);       // 58 := v
// 54 := 1 whatever v is: every caller that passes 0 gets 1 as well, which is
// what the card has always been sent.
void Card_SetReg54(int v = 1);
// M 10/11 := v, 1 := 0x20, 5 us, 1 := 0: the handwheel counter takes v.
void Card_LoadEncoderCount(int32_t v);
int32_t Card_ReadEncoderCount();  // (9 x 65536) + 8, no lock
void Io_PulseReg58();             // 58 := 1, then 0
void Io_SetAuxOut1(int on);       // 161 := on != 0
void Io_SetAuxOut2(int on);       // 162 := on != 0
void Io_SetAuxOut3(int on);       // 163..166 active low: 0 when on = 1, else 1
void Io_SetAuxOut4(int on);
void Io_SetAuxOut5(int on);
void Io_SetAuxOut6(int on);

// ---- queries and composites -----------------------------------------------------
int Card_AxisBusy(int a);  // bit a+1 of gCardStatus as last polled
// Configuration bit setters: the shadow changes and the word is written in
// one hold of gMotionMutex, so two threads changing different bits of one
// axis word keep each other's bits.
void Card_SetAxisMode(int a, int mode);            // B bits 0-1 := mode & 3
void Card_SetAxisIndependent(int a, int on);       // B bit 2 := on & 1
void Card_SetCfgBStopEnable(int a, int on);        // B bit 7 := on != 0
void Card_SetCfgAStopMask(int a, int k, int level, int enable);  // A bits 4+k, 12+k; B bit 7
void Card_ClearCfgAStopMask(int a, int k);         // A bit 4+k := 0
void Card_SetCfgALimitEnable(int a, int on);       // A bits 3, 2 from parameters 516+3a, 531+3a
void Card_SetCfgBSoftLimit(int a, int on);         // B bit 15 by the soft-limit rule
void Card_SetAxisMoveSpeed(int a, double v);
void Card_ApplyMoveSpeeds(double v);
void Card_ApplyJogSpeeds(int set);
void Card_ApplyAxisAccel(int k);  // -1 jog, 0..2 handwheel step
void Card_SetAllFeedPeriods(uint32_t v);
// Ramps the program feed period (mode 0), the axis feed periods (1) or both
// (2) from one override percentage to another in steps of parameter 225
// (228 when slow) tenths of a percent, parameter 227 (229) microseconds apart.
// Blocks for the ramp; no allocation.
void Card_RampOverride(int from, int to, int from2, int to2, int mode, int slow);
void Io_PresetAxisUnits(int a, double units);
// Presets rotary axes 3 and 4 (parameter 446+a = 1) into one turn; an axis
// whose turn of parameter 1+a x 360 pulses is not positive is skipped with a
// line.
void Card_WrapRotaryAxes();
