// Rotation mode of the simulated motion card: a SimCard model for an axis
// that turns continuously (the spindle driven as an axis).
//
// Modelling choices:
// - An axis whose configuration word B (write 3) has mode bits 0-1 = 1
//   rotates. A write of register 23 with bit 0 starts it at once at full
//   speed in the direction of bit 1 (1 positive), also while it turns; bit 2
//   starts a decelerating stop; 0 (the end of the start pulse) changes
//   nothing. An axis whose mode leaves 1 stops at once.
// - Speed: 2 x the speed word (write 16/17) pulses per second, scaled by
//   25 000 000 / the axis feed period (write 12/13; 0 counts as 100 %,
//   0xFFFFFFFF holds). A speed word change applies at once.
// - Decelerating stop: 4 x the acceleration word (write 18/19) pulses per
//   second squared, or to a standstill within SIM_SPINDLE_DEFAULT_STOP_US
//   when that word is 0.
// - The position (read 2/3) advances by whole pulses, the fraction carried;
//   a preset strobe moves it and the rotation goes on from there.
// - Busy: the axis's status bit (read 0 bit a+1) is set while it turns or
//   decelerates, added to what the other models report.
// - Not modelled: ramps at the start and at speed changes, following error.
#pragma once

#include <cstdint>

inline constexpr int64_t SIM_SPINDLE_DEFAULT_STOP_US = 50000;

// Adds the model to the simulated card (after SimCard_Reset). 0, or -1 when
// the card has no room for another model.
int SimSpindle_Install();

struct SimSpindleAxis {
  bool turning = false;    // started and not yet stopped
  bool stopping = false;   // decelerating
  int direction = 0;       // 1 positive, -1 negative
  double speed = 0;        // pulses per second now
  long starts = 0;         // start commands since the install
  long stops = 0;          // decelerating stops since the install
};
SimSpindleAxis SimSpindle_State(int axis);
