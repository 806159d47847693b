// Record execution on the simulated motion card: a SimCard model that runs
// the card segment records of the FIFO, moves the axis positions, counts the
// queue nodes the records begin and reports the card status bits, so the
// streaming thread and the control loop can be tested against a card.
//
// The records are decoded with the inline helpers of core/card_segment.h
// and arcs are stepped with its step core, so what the segment generator
// encodes is exactly what this card executes.
//
// Interpolator control (register 0, as written):
// - a value with bit 0 and without bit 2 (1, 3) runs. From the stopped
//   state it first zeroes the begun-node count (read 16/17) and status bit 9.
//   From a halt it continues where it stood.
// - 0 stops: status bits 0 and 9 clear, the FIFO and the record in progress
//   are dropped (positions stay where they are).
// - a value with bit 2 halts: nothing progresses, status bit 0 clears, the
//   record in progress and the FIFO stay.
// Alarm word (read register 19) bit 0, "stopped": set by every control
// value with bit 2 (the stop the controller commands on a class-1 alarm or
// the stop key), cleared by every control value without it (the reset key's
// 0, a start), whatever the run state. The status poll keeps a pending stop
// standing while it reads this bit, so the stop stays shown until the reset.
// Status (read register 0): bit 0 running; bit a+1 axis a is moved by the
// record in progress; bit 9 the end-of-program record was taken. Bit 0 stays
// set after the end record until register 0 := 0, so the control loop can
// still follow the last nodes. Other bits of register 0 are left alone.
//
// Records, taken one at a time from the FIFO while running:
// - taking a record adds its node-start count (control bits 3-9 when flags
//   bit 6 is set) to read registers 16/17;
// - motion records last total / (2 x rate) seconds, or the configured
//   interpolation period when rate is 0. Their progress runs at
//   25 000 000 / (program feed period, write 24/25) of card time, so
//   0xFFFFFFFF holds them; rapid lines are scaled again by their dominant
//   axis's feed period (write 12/13). A period never written (0) is 100 %.
//   The period word of motion records is not used;
// - dwell and idle records (control bit 10) last total x period / 50 000 000
//   seconds of card time, unscaled (a feed hold stops axes, not the clock);
// - lines move each axis by the count of the slot slotMap gives it, in the
//   direction of that slot's bit; arcs walk the step core from the record's
//   state (quadrant kind bits 2-3, on-axis control bit 1, direction kind bit
//   1, plane kind bits 4-6), the companions follow the slot layout chosen by
//   control bit 11;
// - positions (read 2/3) move in proportion within a record and land exactly
//   on its end; an arc walks floor(steps x fraction) steps as time passes.
//   Axes at or above the board's axis count and axes whose configuration
//   word B (write 3) has bit 2 (independent) set do not follow;
// - soft limits (word B bit 15, limits in write 4/5 and 6/7): an axis that
//   would pass its limit outwards stops on it (one already beyond it stays
//   where it is), the card reports the limit event (Sim_LimitEvent: status
//   word A bit 6 or 7, alarm 203 at the status poll) and halts as the stop
//   bit does (status bit 0 clears, the record in progress and the FIFO
//   stay). An axis moving back inwards is not held;
// - outputs records (control bit 2) set the output levels (read 25/26,
//   bit n = output n + 1) under their mask; with mask bit 24 the spindle value
//   of counts[1] becomes the record spindle value;
// - end records (control bit 0) set status bit 9.
// The FIFO found empty while running, after the run's first record and before
// its end record, counts once per such gap.
#pragma once

#include <cstdint>
#include <vector>

#include "core/motion/card_segment.h"

struct SimRecordsConfig {
  double periodS = 0.001;  // duration of a motion record whose rate is 0
};

// Adds the model to the simulated card (after SimCard_Reset). 0, or -1 when
// the card has no room for another model.
int SimRecords_Install(const SimRecordsConfig& config = {});

struct SimRecordsStats {
  bool running = false;  // register 0 state: running (also after the end record)
  bool halted = false;
  bool endReached = false;
  uint32_t begunNodes = 0;  // read 16/17
  uint64_t executed = 0;    // records finished since the model was added
  long dryCount = 0;        // FIFO found empty between the first and the end record
  uint64_t arcSteps = 0;    // steps walked by arc records
  uint32_t outputWord = 0;  // levels set by outputs records
  uint32_t spindleValue = 0;  // 0..10000 from the last outputs record with bit 24
};
// The state after running the card up to now.
SimRecordsStats SimRecords_Stats();

// The last SIM_RECORDS_LOG records finished, oldest first.
inline constexpr int SIM_RECORDS_LOG = 8192;
std::vector<CardSegment> SimRecords_Executed();
