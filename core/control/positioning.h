// Positioning moves outside the planner: vector moves of several axes, the
// input-stop (probing) move and the manual-move worker.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/machine_state.h"

// Moves the axes by the distances (units) at speed until input reaches the
// level; mode and option are the move's options (#1895..). -1 the move
// ended (the stop point is in parameters 380+), -2 a pause stopped it, 101
// stop request. Program-run thread; blocks for the move.
int32_t Jog_InputStopMove(const std::array<double, AXIS_MAX>& distances, float speed, int32_t input,
                          int32_t level, int32_t mode, int32_t option);

// Starts all axes at once toward the distances (units) at speed (units per
// minute) and returns 0 without waiting; the caller waits for idle axes (the
// planner's direct rapid, the executor's direct moves).
int32_t Jog_MoveToPositions(const std::array<double, AXIS_MAX>& distances, double speed);

// Relative approach and resume move by the distances (units) with the Z
// rule; the axes are made independent for the move and coupled again at its
// end, also after a stop. 0 done, 101 stop request. Program-run and
// streaming threads; blocks for the move.
int32_t Jog_MoveResume(const std::array<double, AXIS_MAX>& distances);

// Moves the axes by the distances (units) with the Z rule (Z alone and first
// when it rises, last when it goes down), at parameter 63 with Z capped by
// parameter 66; the independent bits are left alone. 0 done, 101 stop
// request. Worker thread; blocks for the move.
int32_t Jog_MoveToPositionsWorker(const std::array<double, AXIS_MAX>& distances);

// ---- manual-move worker -------------------------------------------------------

// Mailbox of the worker: the poster writes axis and pulses first and the
// request last (release); the worker reads the request (acquire), then the
// rest, and clears the request last, once the move has ended.
inline constexpr int MANUAL_MOVE_NONE = 0;
inline constexpr int MANUAL_MOVE_TO_WORK_ZERO = 1;  // rise to parameter 69, then the work zero
inline constexpr int MANUAL_MOVE_AXIS = 2;          // one axis by gManualMovePulses
extern std::atomic<int> gManualMoveRequest;
extern std::atomic<int> gManualMoveAxis;
extern std::atomic<int32_t> gManualMovePulses;

// One pass of the worker: drops a request while a stop is requested, else
// runs the posted move to its end. Worker thread; blocks for the move.
void Jog_WorkerPass();
// Thread body (argument ignored): a pass every 10 ms until gJogWorkerExit
// is 1 (tests; the controller never sets it).
void* Jog_WorkerThread(void* arg);
extern std::atomic<int> gJogWorkerExit;

// ---- building blocks of the positioning moves ----------------------------------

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
