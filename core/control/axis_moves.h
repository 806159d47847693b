// Building blocks of the positioning moves: which axes take part, vector
// speeds and caps, pulses, the slaved-axis copy, starting one axis as a
// distance move, the idle wait on control ticks, and the Z rule (see
// positioning.h).
#pragma once

#include "core/control/positioning.h"

// Enabled, present and not the spindle axis. Any thread; lock-free.
bool Jog_AxisTakesPart(int a);
// Speed cap of an axis in units per minute: X 67, Y 68, Z 65 up and 66
// down, A 222, B 223.
double Jog_AxisSpeedCap(int a, bool up);
// Per-axis speeds of a vector move at base units per minute: base x |d| / L
// with parameter 72 = 0, else base; L over every axis (Z left out when
// skipZ); L = 0 gives base. Caps are not applied here.
std::array<double, AXIS_MAX> Jog_VectorSpeeds(const std::array<double, AXIS_MAX>& distances, double base,
                                              bool skipZ);
// rnd(distance x pulses per unit) per axis.
std::array<int32_t, AXIS_MAX> Jog_DistancePulses(const std::array<double, AXIS_MAX>& distances);
// Parameter 22 = 1 outside auxiliary runs (or in "pause.nc"): the axis of
// parameter 24 takes the speed and pulses of the axis of parameter 23.
void Jog_CopyAxisSlot(std::array<double, AXIS_MAX>& speeds, std::array<int32_t, AXIS_MAX>& pulses);
// Speed, distance mode, and for non-zero pulses distance and start pulse.
// Any thread; gMotionMutex inside.
void Jog_StartAxisMove(int a, double speed, int32_t pulses);
// Clears gControlTick, then every 20 ms until a control tick has passed and
// every axis of the mask (bit a) is idle: 0, or 101 once gStopRequest is 1.
int32_t Jog_WaitAxesIdle(uint32_t axisMask);
// The Z rule shared by the resume and the worker's positioning: Z first when
// it rises, last when it goes down or stays; Z at parameter 63 capped by 65
// up (resume) or 66, the others at the vector speeds of parameter 63 without
// Z. resume: the axis-slot copy applies and each axis is made independent
// before it starts. 0, or 101 on a stop request (the axes stay as they are).
int32_t Jog_MoveWithZRule(const std::array<double, AXIS_MAX>& distances, bool resume);
