// Outputs, spindle and I/O mapping: general outputs, the spindle and the
// outputs that machine functions drive.
#pragma once

#include <cstdint>

// Alarm outputs: off switches every output selected by parameters 96/97 off;
// on switches those selected by 264/265 to the level of parameter 98.
void Io_AlarmOutputsOff();
void Io_AlarmOutputsOn();

// Spindle driven as axis gSpindleAxis (parameter 79 = 1): code is the M code
// (3, 4, 5, 19, 29) or -1 for a speed change only. 0 done, 101 stopped, -2
// paused (only with waitPause). Sets and clears gSpindleTapMode. Program-run
// thread; blocks while the spindle axis stops.
int32_t Io_SpindleAxisCommand(int32_t code, int32_t apply, double s, int32_t waitPause);
