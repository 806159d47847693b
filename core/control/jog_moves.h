// Jog keys and work zeros: continuous and step jogs as distance moves up to
// the soft limits, the spindle axis's zero, and work-zero setting from the
// current position with the one coordinate-file entry written in place (see
// jog.h).
#pragma once

#include "core/control/jog.h"

extern std::array<std::atomic<int>, AXIS_MAX> gAxisJogState;

// Step jog size chosen on the production screen: index 0..4 for 0.001, 0.01,
// 0.1, 1.0 units or the custom size gJogCustomStep (units). GUI thread
// writes, the jog keys read.
extern std::atomic<int> gJogStepIndex;
extern std::atomic<float> gJogCustomStep;

// Jog key action (keyState 0 release, 1 press, 2 repeat): in mode 0 a press
// starts a continuous move to the soft limit (9999.999 units without soft
// limits), in mode 1 a step of gJogStepIndex; a release of a continuous jog
// decelerates every axis. 1 when refused for the spindle axis not switched
// on by hand, else 0. GUI thread; takes gJogMutex; a release blocks 20 ms
// per axis.
int Jog_Move(int axis, int positive, int keyState);

// The spindle axis's position counter := 0. GUI thread.
void Jog_ZeroSpindleAxis();

// Work zero of the axis in the set of parameter 78 (0 G92, 1..6 G54..G59,
// 7 machine coordinates). Mode 0: the offset := value less the tool offset
// (nothing in set 7). Mode 1: the current position is to read value (set 7
// and rotary axes preset the position counter). The changed entry is
// written in place to the coordinate file. GUI thread.
void Jog_SetAxisWorkZero(int axis, double value, int mode);

// Centre finding: the work zero moves by half the current work position
// (sets 0..6 only). GUI thread.
void Jog_ShiftWorkZeroHalf(int axis);
