// Inputs, outputs and status words of the simulated motion card: a SimCard
// model for the output strobe, the status, alarm, input and latched words the
// status poll reads, scripted reads and fault injection.
//
// Modelling choices:
// - Output strobe: a write of register 101 with a non-zero mask sets the
//   output bits 0..15 it selects to the levels of write register 98; a write
//   of 102 likewise bits 16..23 from 99. Mask bit 24 (bit 8 of 102) latches
//   write register 100 as the card's spindle value. The output word reads
//   from 25/26 (bit n = output n + 1), the same word the record model's
//   outputs records set. Every strobe that selects something is logged
//   (time, mask, output word after it) in a ring of SIM_IO_LOG_CAPACITY.
// - Status words A, B, C, D (read 12, 13, 14, 21 per axis) and the alarm
//   word (read 19): what a read returns is the stored word ORed with the
//   conditions the test holds (SimIo_HoldStatus / SimIo_HoldAlarm, present
//   until the test clears them) and the latched ones (SimIo_LatchStatus /
//   SimIo_LatchAlarm, present until a clear strobe, register 1 bit 6). So
//   other models (input-stop channels in word A) keep their bits.
// - Inputs (23/24), auxiliary inputs (27), handwheel selector (28, active
//   low, all high after the reset: nothing selected), panel inputs (29, all
//   high after the reset) and the latched counts (128/129, 130/131) are read
//   registers the test sets.
// - Scripted reads: the next reads of one register (one axis bank for the
//   per-axis numbers) return the listed values in turn instead of the
//   register, then the register again.
// - Not modelled: input debouncing, the latched counts' trigger, the card's
//   own reaction to alarms (it only reports them).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

inline constexpr int SIM_IO_LOG_CAPACITY = 1 << 15;
inline constexpr int SIM_IO_SCRIPTS = 8;
inline constexpr int SIM_IO_SCRIPT_VALUES = 64;

enum class SimStatusWord { A, B, C, D };  // read registers 12, 13, 14, 21

// Adds the model to the simulated card (after SimCard_Reset). 0, or -1 when
// the card has no room for another model.
int SimIo_Install();

struct SimOutputEvent {
  int64_t timeUs;
  uint32_t mask;  // the strobed mask (bit 24: spindle value)
  uint32_t word;  // output word after the strobe
};
std::vector<SimOutputEvent> SimIo_OutputLog();  // oldest first
long SimIo_OutputLogDropped();
uint32_t SimIo_OutputWord();
uint16_t SimIo_SpindleValue();  // write register 100 at the last strobe with bit 24

void SimIo_SetInputWord(uint32_t word);
void SimIo_SetAuxInputs(uint16_t bits);
void SimIo_SetHandwheelSelect(uint16_t bits);
void SimIo_SetPanelInputs(uint16_t bits);
void SimIo_SetLatchedCounts(uint32_t first, uint32_t second);

// Faults: held conditions replace the previous held bits of that word;
// latched bits add to what is latched. axis 0..4.
void SimIo_HoldStatus(int axis, SimStatusWord word, uint16_t bits);
void SimIo_LatchStatus(int axis, SimStatusWord word, uint16_t bits);
void SimIo_HoldAlarm(uint16_t bits);
void SimIo_LatchAlarm(uint16_t bits);
void SimIo_ClearFaults();  // held and latched, all words

// The next reads of reg (axis -1 for a global register) return values in
// turn. false when all SIM_IO_SCRIPTS slots are in use.
bool SimIo_ScriptReads(int axis, uint32_t reg, std::initializer_list<uint16_t> values);
