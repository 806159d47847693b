// The 10 ms control loop thread: status poll, control tick, following the
// executed segments, pause and end of run, and the speed measurement.
#pragma once

#include <atomic>
#include <mutex>

#include "planner/seg_queue.h"

// Measured path speed in units per minute, written by the control loop and
// read by other threads (the Modbus slave's status registers).
extern std::atomic<double> gMeasuredFeed;

// Copy of the segment node being executed, replaced by the control loop every
// tick under gSnapshotMutex; the EEPROM saver, breakpoint saving and the alarm
// reporter read its block state under the same mutex.
extern SegmentNode gExecSnapshot;
extern std::mutex gSnapshotMutex;
