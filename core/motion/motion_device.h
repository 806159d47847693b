// The motion card device "/dev/motion": opening it, its register and record
// requests, the board information that decides the axis count, and the
// requests the driver serves itself (switch, encoder, LEDs, spindle value,
// panel key word). Register meanings are listed in motion_registers below;
// the select-then-access sequences and their lock are in core/axis_regs.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/machine/param_numbers.h"
#include "platform/motion_port.h"
#include "platform/owner_mutex.h"

struct CardSegment;  // one 44-byte card record (core/card_segment.h)

// ---- register map (registers are 16 bits; 32-bit words take N low, N+1 high) --
namespace motion_registers {
inline constexpr uint32_t CONTROL = 0;         // W interpolator control, R card status
inline constexpr uint32_t COMMAND = 1;         // W axis select bits 0-2 and strobes
inline constexpr uint32_t AXIS_CFG_A = 2;      // W sel; R sel 2/3 axis position
inline constexpr uint32_t AXIS_CFG_B = 3;      // W sel
inline constexpr uint32_t SOFT_LIMIT_PLUS = 4;   // W sel 4/5
inline constexpr uint32_t SOFT_LIMIT_MINUS = 6;  // W sel 6/7
inline constexpr uint32_t DISTANCE = 8;        // W sel 8/9 distance; R 8/9 handwheel counter
inline constexpr uint32_t PRESET = 10;         // W 10/11 value for the strobes
inline constexpr uint32_t AXIS_FEED_PERIOD = 12;  // W sel 12/13; R sel 12 status A, 13 status B
inline constexpr uint32_t SPEED_LIMIT = 14;    // W sel 14/15; R sel 14 status C
inline constexpr uint32_t FIFO_LEVEL = 15;     // R records waiting
inline constexpr uint32_t AXIS_SPEED = 16;     // W sel 16/17; R 16/17 begun nodes
inline constexpr uint32_t AXIS_ACCEL = 18;     // W sel 18/19; R 19 card alarm word
inline constexpr uint32_t AXIS_ACCEL2 = 20;    // W sel 20/21; R sel 21 status D
inline constexpr uint32_t GLOBAL_CFG = 22;     // W
inline constexpr uint32_t AXIS_COMMAND = 23;   // W sel; R 23/24 input word
inline constexpr uint32_t PROGRAM_FEED_PERIOD = 24;  // W 24/25; R 25/26 output word
inline constexpr uint32_t START_SPEED = 26;    // W 26/27; R 27 auxiliary inputs
inline constexpr uint32_t START_ACCEL = 28;    // W 28/29; R 28 handwheel selector, 29 panel
inline constexpr uint32_t REG54 = 54;
inline constexpr uint32_t REG55 = 55;
inline constexpr uint32_t FULL_FEED_PERIOD = 56;  // W 56/57
inline constexpr uint32_t REG58 = 58;
inline constexpr uint32_t INPUT_SEL_1 = 64;    // W sel 64, 65, 66
inline constexpr uint32_t AXIS_REG68 = 68;     // W sel 68/69, 70/71
inline constexpr uint32_t PULSE_TICKS = 82;    // W sel 82/83
inline constexpr uint32_t START_TICKS = 84;    // W sel 84/85
inline constexpr uint32_t AXIS0_TICKS = 86;    // W 86/87
inline constexpr uint32_t CARD_TICK = 101;     // R 101/102, 100 us per count
inline constexpr uint32_t REG110 = 110;        // W 110 and 111
inline constexpr uint32_t AUX_OUT_1 = 161;     // W 161..166
inline constexpr uint32_t BOARD_INFO = 240;    // R 240..243
inline constexpr uint32_t BOARD_MODEL = 243;
inline constexpr uint32_t POWER_FAIL = 244;    // R
inline constexpr uint32_t PANEL_TYPE = 245;    // R
}  // namespace motion_registers

inline constexpr int PANEL_TYPE_DRIVER_KEYS = 3;  // keys come through request 0x4628
inline constexpr int DRIVER_ENCODER_START = 0x08000000;  // keeps the running count positive
inline constexpr int SYSVAR_AXIS_COUNT = 1995;

// ---- state ------------------------------------------------------------------
// Descriptor of "/dev/motion": 0 before the first open, -1 after a failed one.
extern std::atomic<int> gMotionFd;
// Registers 240..243 as read by Card_ReadBoardInfo: identification, firmware
// version (0x2018/0x2019/0x201A), word 2, board model code.
extern std::array<std::atomic<uint32_t>, 4> gBoardInfo;
extern std::atomic<int> gDriverEncoderCount;   // running sum of encoder deltas
extern std::atomic<int> gDriverSwitchState;    // last state sent, 0 at start
extern std::atomic<uint32_t> gSpindleAnalogValue;  // last value sent with 0x4627

// The process-wide register lock: held for every select-then-access sequence,
// every register 0 write, the strobes of register 1, the halves of global
// 32-bit pairs and the status poll. Not recursive; gJogMutex comes first.
extern OwnerMutex gMotionMutex;

// ---- operations ---------------------------------------------------------------

// Installs Eeprom_PowerFailHandler for SIGIO (every call), then, unless the
// device is open, opens it non-blocking and makes the process the owner of
// its SIGIO. A failed open prints one line and leaves gMotionFd at -1; a later
// call tries again. 0 when the device is open afterwards, else -1.
int Card_Open();
// Why the card's position counters cannot be trusted at this start, "" when
// nothing is known against them (MotionPort_CountersFault). Start-up.
std::string Card_CountersFault();
// Where they are kept, for the operator's line ("" for the card's own).
std::string Card_CountersName();

// One register request each; no lock of their own. Any thread (also the
// SIGIO handler); does not block beyond the driver; no allocation. A read on
// a device that is not open gives 0.
void Card_WriteReg(uint32_t reg, uint32_t value);
uint32_t Card_ReadReg(uint32_t reg);

// One record request per record, in order. Streaming thread; no lock; no
// allocation.
void Card_WriteSegments(const CardSegment* records, int n);

// Records waiting in the card's FIFO (register 15). Streaming thread; no lock.
uint32_t Card_FifoLevel();

// Board words, panel type and axis count (and #1995) from the card, under
// gMotionMutex. Start-up and every planner record rebuild.
void Card_ReadBoardInfo();
// Axes driven by a board model code: the variant table, any other code 3.
int Card_AxisCountOfBoard(uint32_t modelCode);

// Driver switch: with parameter 241 = 1 a change sends on (0x4623) or off
// (0x4624); otherwise every change sends off. A repeated state sends nothing.
void Io_SetDriverSwitch(int on);

// Adds the driver's encoder delta (low 16 bits, signed) to the running count
// and returns the new count. Control-loop thread; no allocation.
int Io_ReadEncoderCount();
// Takes the driver's encoder delta and drops it: the count stays as it is
// (the wheel moves an axis, not a selection). Control-loop thread.
void Io_DropEncoderDelta();
// Sets the running count (a screen's or pop-up's selection); then calls the
// hook the status poll registered, which makes the count the screens read
// equal to it at once. GUI thread (the kit's cursor moves too); no allocation.
void Io_SetEncoderCount(int count);
// The status poll's publisher of the count the screens read; nullptr for none.
void Io_SetEncoderWrittenHook(void (*written)());

void Io_SetLed(int index, int on);  // index 1..32
void Io_SetSpindleAnalog(uint32_t value);
uint32_t Io_GetSpindleAnalog();

// Panel key word from the driver on panel type 3; 0 and no request otherwise.
uint32_t Card_ReadDriverKey();
