// The run's owner: every thread tells it what happened to the run (a start,
// a hold by key or by program, a resume, an end, a stop, the idle reset, a
// run a crash cut off), it decides from one table what the event does in
// the run state and the mode that stand, and it alone writes the run state
// (#1630), the pause request (#1620), the EEPROM's run end and the run's
// end to the mode's owner, always in that order. tools/check_names.py
// finds any other writer. A program may still store its own values in
// #1620 and #1630 as system variables; the owner reads what stands.
//
// It also holds the rule that releases a stop: the status poll asks it
// whether a stop it sees may go, and does the card's half of the reset.
#pragma once

#include <cstdint>
#include <optional>

#include "core/machine/machine_state.h"

enum class RunEvent : int {
  Start,             // a main run or a preview starts (Run_Request with resetRunState)
  Select,            // a program is chosen: a held run of the last one is given up, its breakpoint stays
  HoldKey,           // hold now: the hold key, external input 8, the program's USB disk lost
  ProgramStop,       // hold at the end of the running block: G4 with P below 0, a hold a tap put off
  HoldTaken,         // the control loop ramps the running run down to its hold
  Resume,            // cycle start on a held run: the hold is withdrawn, run mode again
  PrepareResume,     // a breakpoint chosen on the screen: held, the next cycle start resumes from it
  ResumeStarted,     // the streaming thread takes a held run up again
  ResumeRefused,     // nothing kept to resume from: the run is over, its EEPROM record too
  ResumeUnplaced,    // a resume while a position is not known: held no more, the breakpoint stays
  End,               // a main run's end: the card's end record, a run that streamed nothing, a preview's end
  GuidedEnd,         // the same while handwheel-guided running is on
  Stop,              // the streaming thread ends a stopped run: nothing left to resume
  IdleReset,         // the status poll's idle reset after a stop
  CutOff,            // start-up: whatever run a crash or a power failure cut off stands no more
};
inline constexpr int RUN_EVENT_COUNT = 15;

// The run state as the table reads it: -1, 0, 1, or any other value a
// program stored in #1630 (NaN among them).
enum class RunColumn : int { Idle, Running, Paused, Other };
inline constexpr int RUN_COLUMN_COUNT = 4;
RunColumn RunOwner_Column(double runState);

// What an event does; the writes happen in the order of the fields.
struct RunAction {
  bool taken = false;
  std::optional<PauseRequest> pause{};
  std::optional<RunState> state{};
  bool endRecord = false;              // Eeprom_EndRun: nothing left to resume
  std::optional<ModeRequest> mode{};   // asked of the mode's owner last
};

// The table: what event does from the run state column in machine mode
// mode. Pure; any thread.
//   Start          any -> pause none, running
//   Select         any -> pause none, idle
//   HoldKey        running in run mode (8) -> pause now; else refused
//   ProgramStop    any -> pause at the block's end
//   HoldTaken      running -> paused; else refused
//   Resume         any -> pause none, mode ProgramRun
//   PrepareResume  any -> pause none, paused, mode ProgramRun
//   ResumeStarted  paused -> running; else refused
//   ResumeRefused  any -> pause none, idle, EEPROM end, mode RunEnded
//   ResumeUnplaced any -> pause none, idle, mode RunEnded
//   End            any -> pause none, idle, EEPROM end, mode RunEnded
//   GuidedEnd      any -> pause none, idle, EEPROM end, mode GuidedRunEnded
//   Stop           any -> pause none, idle, EEPROM end
//   IdleReset      any -> idle, mode IdleReset
//   CutOff         any -> pause none, idle
RunAction RunOwner_Decide(RunEvent event, RunColumn column, int mode);

// Decides the event from the words as they stand and writes what the table
// says, under the run lock, so two events never interleave their writes.
// True when taken. Any thread; never waits on anything but the run lock
// and the mode's; no allocation.
bool RunOwner_Event(RunEvent event);

// ---- the stop's release -------------------------------------------------------
// The status poll sees a stop request (class 1) and the card's stop bit down.
// Release: the run is over (no request, no program running, nothing queued
// for the streaming thread) and the card's stop does not stand (asked of
// cardStopStands only then): the poll resets the card, asks RunEvent::IdleReset
// and releases the stop. Wait: the run goes on; GiveUp: it went on past
// RUN_STOP_WAIT_CALLS + 1 looks, and the controller ends for the watchdog to start it
// again. Stands: the run is over but the card's stop stands until the
// operator's reset. Control loop.
enum class StopStep : int { Wait, Release, Stands, GiveUp };
inline constexpr int RUN_STOP_WAIT_CALLS = 20;  // the 22nd waiting look gives up
StopStep RunOwner_StopStep(bool (*cardStopStands)());
// The looks counted so far start again (the poll's state reset).
void RunOwner_ForgetStopWaits();

// A limit alarm's stop raised while a run state stands (a run, a resume and
// its return move) stays until the idle reset, as every stop does, and is
// not released when the limit's event bits go. Any thread; lock-free.
bool RunOwner_StopAwaitsIdleReset();
