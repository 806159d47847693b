// Distance moves of the simulated motion card: a SimCard model for axes in
// distance mode (configuration word B mode 2) with their ramps, decelerating
// stops, busy bits, soft limits, input-stop channels and probe surfaces, and
// a timestamped log of axis starts and stops, so jog, handwheel and
// positioning moves can be tested against a card.
//
// Modelling choices:
// - An axis whose word B (write 3) bits 0-1 are 2 takes a start edge of
//   register 23 (bit 0 set after a write without it; bit 1 = positive) with
//   the magnitude in write 8/9 as its distance. A start while the axis runs
//   in the same direction adds the distance to what is left (a running move
//   is extended); a start against the running direction, or while a
//   decelerating stop is under way, is refused and logged. A start with a
//   distance of 0 does nothing. An axis that leaves mode 2 stops at once.
// - Speed: 2 x the speed word (write 16/17) pulses per second, scaled by
//   25 000 000 / the axis feed period (write 12/13; 0 counts as 100 %,
//   0xFFFFFFFF holds: the axis stays busy without moving). The "speed limit"
//   word (14/15) is taken as the speed a move may start and end at without a
//   ramp: the program writes min(start speed, move speed) there, so reading it
//   as a cap would run every move at the start speed. A word of 0 starts from
//   standstill.
// - Ramps: 4 x the acceleration word (write 18/19) pulses per second squared,
//   up from the start speed and down so that the move ends on its last pulse
//   (braking no slower than SIM_MOVES_CREEP pulses/s, so the end is always
//   reached); a word of 0 changes speed at once. Each axis ramps on its own (no common path).
// - Decelerating stop: a write of 23 with bit 2 ramps a running axis down to
//   its start speed and stops it there (at once when the acceleration word
//   is 0); what was left of the distance is dropped.
// - Stop bit: a write of register 0 with bit 2 (the controller's stop) ends
//   every running move as a decelerating stop does, a held one at once;
//   while register 0 holds bit 2 no start is taken (refused and logged).
// - Busy: read register 0 bit a+1 is set while axis a moves, holds or
//   decelerates, added to what the other models report.
// - Soft limits (word B bit 15): the axis does not pass write 4/5 (plus) or
//   6/7 (minus), signed pulses; it stops on the limit, and an axis already
//   at or beyond it does not move further out (a move back in runs). A limit
//   stop is the card's limit event (Sim_LimitEvent: status word A bit 6 or
//   7, which the status poll reports as alarm 203, and word D bit 0 or 1);
//   a move that ends exactly on the limit is no event.
// - Input-stop channels k = 0, 1, 2: enabled by word A (write 2) bit 4+k,
//   active level word A bit 12+k, input number write 65 low byte (k = 0),
//   65 high byte (1), 66 low byte (2); the input is bit n of the input word
//   (read 23/24). A channel whose input is at its level stops the axis at
//   that very pulse and sets status word A (read 12) bit k. Word B bit 7
//   chooses how the level counts: set, whenever the input is at it (also at
//   the first pulse); clear, only once the input has come to it during the
//   move (an input already at the level when the axis starts is passed over
//   until it leaves it). The clear strobe (register 1 bit 6) clears status A
//   bits 0-2 on every axis (the card core clears the limit events).
// - Probe surfaces: an input that the test ties to one axis's position reads
//   its level-below at or below a pulse position and the other level above;
//   the card sees it at every pulse and read 23/24 reports it.
// - Log: every start, extension, refused start and stop (with its cause), in
//   a ring of SIM_MOVES_LOG_CAPACITY entries.
// - Not modelled: following error, jerk, a common path for several axes,
//   the limit and drive inputs themselves (status alarms belong to the I/O
//   model), axes at or above the board's axis count (the program never
//   starts them).
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int SIM_MOVES_LOG_CAPACITY = 8192;
inline constexpr int SIM_MOVES_SURFACES = 4;
inline constexpr double SIM_MOVES_CREEP = 20.0;  // pulses/s, slowest speed before the end

// Adds the model to the simulated card (after SimCard_Reset). 0, or -1 when
// the card has no room for another model.
int SimMoves_Install();

enum class SimMoveEvent : uint8_t { Start, Extend, Refused, Stop };
enum class SimStopCause : uint8_t { None, End, Decel, SoftLimit, Input, Mode, StopBit };

struct SimMoveLogEntry {
  int64_t timeUs = 0;
  int axis = 0;
  SimMoveEvent event = SimMoveEvent::Start;
  SimStopCause cause = SimStopCause::None;  // stops only
  int direction = 0;                         // 1 positive, -1 negative
  int32_t position = 0;                      // pulses at the event
  uint32_t distance = 0;                     // write 8/9 at a start or extension
};
std::vector<SimMoveLogEntry> SimMoves_Log();  // oldest first
void SimMoves_ClearLog();

struct SimMoveAxis {
  bool moving = false;    // started and not yet stopped (also while held)
  bool stopping = false;  // decelerating stop under way
  int direction = 0;
  double speed = 0;       // pulses per second now
  int64_t remaining = 0;  // pulses left of the distance
  long starts = 0;
  long stops = 0;
};
SimMoveAxis SimMoves_State(int axis);

// Input `input` (0..31) reads levelBelow while the axis position is at or
// below atOrBelow pulses, the other level above. false when all
// SIM_MOVES_SURFACES are in use or an argument is out of range.
bool SimMoves_AddProbeSurface(int input, int axis, int32_t atOrBelow, int levelBelow);
void SimMoves_ClearProbeSurfaces();
