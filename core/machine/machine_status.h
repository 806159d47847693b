// The machine's status outputs, kept by the machine state's owner and not by
// the GUI: the busy, idle, alarm and ready function outputs, the run-state
// status flags, the drive switch's blink with a stop, a warning that clears
// itself, and the operator message that ends with the run. The control loop
// thread runs the pass; the main loop only draws the run field and the
// message line from what the pass last saw (MachineState_StatusShown), so the
// field blinks in phase with the alarm output, and nothing here waits for
// the GUI thread or for a box it shows.
#pragma once

#include <atomic>
#include <cstdint>

// One step per pass time of the main loop (its 40 ms sleep): the periods the
// outputs keep are counted in these steps, on the monotonic clock, so a busy
// GUI or a loaded machine does not stretch them.
inline constexpr int64_t STATUS_STEP_US = 40'000;
inline constexpr int STATUS_IDLE_STEPS = 5;       // the idle and run outputs: every 200 ms
inline constexpr int STATUS_BLINK_HALF_STEPS = 5;  // a stop's blink: 200 ms on, 200 ms off
inline constexpr int STATUS_WARNING_STEPS = 60;   // a warning clears itself 2.4 s after it came

// Status flags the pass drives (flag n of Status_SetBit).
inline constexpr int STATUS_FLAG_PAUSED = 14;
inline constexpr int STATUS_FLAG_RUNNING = 15;
inline constexpr int STATUS_FLAG_BUSY = 21;
inline constexpr int STATUS_FLAG_ALARM = 23;

// What the run field shows while no stop is pending: idle, a run held (by the hold key, a program stop M0/M1 or
// #1620; also a resume waiting to start) standing, or busy.
enum class RunShown { Idle, Busy, Held };

// From the words as they stand now: a run paused (#1630 = 1) while the machine is not busy is held; idle when a
// preview or no run is running and the machine is not busy; else busy. Any
// thread; lock-free; no allocation.
RunShown MachineState_RunShown();


// What the last step saw and did: the stop class and alarm code it acted on
// (a warning's own clearing step still shows the warning) and whether the
// blink was in its lit half. Published whole in one atomic word.
struct StatusShown {
  int32_t alarm = -1;
  int16_t stop = 0;      // gStopRequest, kept within int16
  bool alarmLit = true;  // the blink's lit half: alarm output on, run field text shown
};
static_assert(sizeof(StatusShown) == 8);
static_assert(std::atomic<StatusShown>::is_always_lock_free);

// Steps from nowUs on: step 0 at nowUs, then one per STATUS_STEP_US, each
// counter from its start. The end of start-up (the steps start with the
// main loop, so the start-up's own boxes see the outputs start-up set);
// tests. Any thread; lock-free.
void MachineState_StartStatus(int64_t nowUs);
// No steps from here on, and the snapshot back to its start value (tests).
void MachineState_StopStatus();

// Runs every step due by nowUs that has not run yet (a late call catches up,
// so the periods hold in real time). Nothing before MachineState_StartStatus.
// Control-loop thread (tests drive it with their own times); one caller at a
// time. Blocks only on the output strobe's mutex, the alarm and message text
// locks and the drive switch's ioctl; no allocation.
void MachineState_StatusPass(int64_t nowUs);

// The snapshot the last step published. Any thread; lock-free.
StatusShown MachineState_StatusShown();
