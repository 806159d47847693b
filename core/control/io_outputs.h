// Outputs, spindle and I/O mapping: general outputs, the spindle and the
// outputs that machine functions drive, function triples (which output or
// input serves which machine function) and the status flag bits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/machine/param_numbers.h"
#include "core/machine/text_numbers.h"
#include "interp/exec/block_state.h"

// ---- mask and level words of Io_WriteOutputs ---------------------------------
// bit n (0..23) = output n+1; bit 24 = the spindle speed value is written too.
inline constexpr uint32_t IO_SPINDLE_VALUE_BIT = 1u << 24;
inline constexpr int IO_OUTPUT_BITS = 24;           // outputs a mask word can carry
inline constexpr double IO_SPINDLE_VALUE_FULL = 3000.0;  // value of the spindle's maximum speed

// ---- function triples: parameters k, k+1, k+2 = port, enable, active level ----
// (the triples' first numbers are in param_numbers.h)
enum class IoTripleKind { Output, Input };

struct IoTriple {
  bool enabled = false;  // trunc(P(k+1)) == 1 and the port lies in range
  int port = 0;          // output: bit (output number - 1); input: input number
  int level = 0;         // 1 when P(k+2) == 1.0, else 0
};

// Reads triple k. A port outside the outputs (0..gOutputCount-1) or the
// inputs (1..gInputCount+1) makes the function not enabled: the port numbers
// feed bit shifts. Any thread; lock-free, no allocation.
IoTriple Io_Triple(int k, IoTripleKind kind);

// ---- spindle state -------------------------------------------------------------

// A code text of up to three characters ("M3", "M29", "M10") shared between
// threads: packed into one atomic word, so a reader never sees half of it.
// Any thread; lock-free, no allocation.
class CodeText {
 public:
  void Set(std::string_view text);
  std::array<char, 4> Get() const;  // terminated
  bool Is(std::string_view text) const;

 private:
  std::atomic<uint32_t> word_{0};
};

// Language text numbers of the spindle state.

extern std::atomic<double> gSpindleSpeed;      // commanded speed, revolutions per minute
extern std::atomic<int> gSpindleSpeedShown;    // its whole-number copy for the screens
extern CodeText gSpindleText;                  // "M3", "M4", "M5", "M29", "M19"
extern std::atomic<int> gSpindleStateText;     // language text number (40..45)
extern std::atomic<int> gLastSpindleCode;      // last spindle-axis command, -1 none
extern std::atomic<int> gSpindleManualOn;      // spindle axis switched on by hand
extern std::atomic<double> gSpindleTapSpeed;   // speed the spindle follows after M29
// gSpindleTapMode lives with the block pipeline (interp/exec/block_pipeline.h).

// ---- status flags ----------------------------------------------------------------
// Flag n is bit n + 256 of gStatusBits (bit b = bit b % 32 of word b / 32).
inline constexpr int STATUS_FLAG_BASE = 256;
inline constexpr int STATUS_BIT_WORDS = 16;  // flags 0..255
using StatusBitWords = std::array<std::atomic<uint32_t>, STATUS_BIT_WORDS>;
extern StatusBitWords gStatusBits;

// Bit n of a word array; n outside the array reads false and writes nothing.
// Any thread; lock-free, no allocation.
bool BitTest(int n, std::span<const std::atomic<uint32_t>> words);
void BitSet(int n, int on, std::span<std::atomic<uint32_t>> words);
void Status_SetBit(int n, int on);
bool Status_TestBit(int n);

// ---- operations ------------------------------------------------------------------

// The output strobe: levels into 98/99, the spindle value into 100 (and the
// driver's analogue value with bit 24), then the mask through 101/102 so only
// masked outputs take the levels. One output mutex covers the sequence, so
// one caller's levels are never strobed with another caller's mask. Program-
// run, control-loop, GUI and any alarm-raising thread; blocks only on that
// mutex (never taken under gMotionMutex); no allocation.
void Io_WriteOutputs(uint32_t mask, uint32_t levels, double s);

// Applies a block's modal spindle, coolant and clamp codes (run start, resume,
// run-from-line). spindleOnly 1 does something only with a fixed spindle
// speed (parameter 83). Sleeps the longest applicable switching delay.
// Program-run thread; blocks for the delays and a spindle-axis stop.
int32_t Io_ApplySpindleCoolantClamp(BlockState block, int32_t spindleOnly);

// Spindle driven as axis gSpindleAxis (parameter 79 = 1): code is the M code
// (3, 4, 5, 19, 29) or -1 for a speed change only (which keeps the last
// code). 0 done, 101 stopped, -2 paused (only with waitPause). Sets and clears
// gSpindleTapMode. Program-run and GUI threads; blocks while the spindle axis
// stops (it needs the control loop's ticks).
int32_t Io_SpindleAxisCommand(int32_t code, int32_t apply, double s, int32_t waitPause);

// Spindle at the fixed speed (parameter 85) without a block: direction 0
// clockwise, 1 counter-clockwise, anything else stop. GUI thread.
void Io_SetSpindle(int direction);

// Outputs by number (1..gOutputCount) and inputs by index (0..gInputCount),
// as last polled; -1 outside. Io_SetOutput outside the range writes nothing.
// Any thread (the status poll tests inputs on the control-loop thread); the
// reads are lock-free, Io_SetOutput strobes as Io_WriteOutputs does.
int Io_GetOutput(int n);
void Io_SetOutput(int n, int on);
int Io_GetInput(int i);

// Function triple k: switches its output to state as given (the triple's level
// is not applied): 0, or -1 when the triple is not enabled.
int Io_SetFuncOutput(int k, int state);
// Triple k's input: 0 when it is at its active level, 1 when not, -1 when the
// triple is not enabled or the input is out of range.
int Io_FuncInputInactive(int k);

// Alarm outputs: off switches every output selected by parameters 96/97 off;
// on switches those selected by 264/265 to the level of parameter 98.
void Io_AlarmOutputsOff();
void Io_AlarmOutputsOn();
