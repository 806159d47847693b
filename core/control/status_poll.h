// The status poll: the one place where the program reads the motion card's
// state. It refreshes the machine words every thread reads, derives positions,
// the measured speed, the spindle, coolant and clamp texts, inputs and panel
// LEDs, raises the hardware alarms 100-102 and 200-210, and finishes a stop
// once the run's owner says the run has ended (RunOwner_StopStep): the
// card's half of the idle reset is the poll's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/control/io_outputs.h"
#include "core/machine/machine_state.h"

// Refreshed by every poll (gCardStatus, gInputWord, gOutputWord, gCardTick and
// gAxisPosition are in core/machine_state.h).
extern std::atomic<uint32_t> gCardAlarm;       // register 19
extern std::atomic<uint32_t> gHandwheelSelect;  // register 28, active low
extern std::atomic<uint32_t> gCardExecCount;   // registers 16/17: nodes the card has begun
extern std::atomic<int> gAuxInputs;            // register 27 (two-read rule)
extern std::atomic<int> gPanelInputs;          // register 29 (two-read rule)
extern std::atomic<int> gHandwheelPulses;      // registers 8/9, negated by parameter 175
// The running encoder count as the screens read it: published by every poll
// and, from the first poll on, at once when a screen writes the count.
extern std::atomic<int> gEncoderCount;
extern std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusA;  // register 12 per axis
extern std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusB;  // 13
extern std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusC;  // 14
extern std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusD;  // 21

extern CodeText gCoolantText;  // "M8" or "M9"
extern CodeText gClampText;    // "M10" or "M11"
// The status flags as last shown on the LEDs (same layout as gStatusBits).
extern StatusBitWords gStatusLedBits;

inline constexpr int STATUS_LED_FLAGS = 150;      // flags 0..149 have LEDs
inline constexpr const char* INVERTER_LABEL = "-\xB1\xE4\xC6\xB5\xC6\xF7";  // "-" and "inverter" in GB2312

// One poll. Control-loop thread every tick, and start-up on the GUI thread:
// one poll mutex makes the two one after the other. Blocks on that mutex and
// gMotionMutex (held for the register reads only); may block in the alarm
// reporter; allocates only the alarm prefix text.
void Status_Poll();

// Forgets the state kept between polls (two-read values, speed measurement
// base, the run's owner's stop wait counter) and the card status words of the last poll
// (status, alarm, executed nodes, axis status words), so nothing of an
// earlier boot reads as a busy card. Start-up before the first poll, and
// tests.
void Status_ResetPollState();

// Selector (active low) to step 0..2 and axis 0..4, -1 none: the control
// loop's handwheel moves, and the poll, which leaves the wheel's counts out
// of the screens' selection count while they move an axis. Any thread; pure.
void Status_HandwheelSelection(uint32_t select, int axisCount, int& step, int& axis);
