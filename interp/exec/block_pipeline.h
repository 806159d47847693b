// Block execution pipeline: the fixed order of steps that turns one ordinary
// block into queued outputs, dwells, markers, offset changes and moves, and
// the variant that packs a T or motion-G macro block's words into the locals
// of the macro program it calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/machine/error_codes.h"

// Step results (error_codes.h): STEP_DONE continue; STEP_NOTHING block done,
// nothing (further) to move; STEP_QUIET_END quiet halt; ALARM_STOPPED stop
// requested; any other positive value an error number.
// The programs that blocks call are numbered in interp/exec/modal_table.h
// (MACRO_MOTION_BASE, MACRO_M_BASE, MACRO_TOOL_CHANGE).

// A fresh run's canned cycles know no R level, bottom, P, Q or K yet: the
// run (main or auxiliary) forgets its own kind's series of holes. A main
// run's series outlives the auxiliary runs of its pause. Program-run thread.
void Interp_ResetCycleSeries(bool aux);
// 1 while the spindle axis follows the interpolation after M29; set and
// cleared by Io_SpindleAxisCommand.
extern std::atomic<int32_t> gSpindleTapMode;
// That mode's spindle speed, set with it; the line planner scales the
// spindle axis's travel by it. Defined with the spindle state words in
// core/control/io_outputs.cpp (declared there too).
extern std::atomic<double> gSpindleTapSpeed;
// Tool length H number of G43/G44, 0 after G49. Program-run thread only.
extern int32_t gHNumber;

// A hold never leaves a tap in its hole. A tapping cycle (G74, G84: the
// spindle reverses at the bottom) is worked as one piece of the card's
// motion: the motion before the run-file block that calls it is done first,
// and the block's own motion is done before the next block queues any, while
// gHoldAfterBlock (core/machine/machine_state.h) tells the control loop to
// let a hold wait. A hold asked for meanwhile takes effect at the end of
// that block, as a program stop does, so cycle start goes on with the block
// after it.

// Before a tapping cycle's call in a main run: waits for the queued motion,
// then marks the block. A hold that came first holds here (STEP_QUIET_END
// once it took effect: the tapping block is not queued). STEP_DONE to go on;
// else the wait's failure. Program-run thread; blocks in the waits.
StepResult Interp_HoldBeforeTapping();

// At every statement of the run file, after its capture: when the block
// before it called a tapping cycle, waits for its motion and turns a hold
// asked for meanwhile into a hold at this statement's start (pause request
// 2, which the executor then takes); clears the mark. STEP_DONE to go on;
// else the wait's failure. Program-run thread; blocks in the wait.
StepResult Interp_HoldAfterTapping();

// A fresh main run starts with no tapping block marked.
void Interp_ResetTapHold();

// Every function below runs on the program-run thread; the steps that wait
// for the machine (Plan_SyncWait) block it, nothing allocates.

// Ordinary blocks (statement kinds 3 and 13): M/S codes, tool length, work
// coordinates, distance mode, units, non-modal codes, positions, probing,
// motion, compensation and submission, in that order.
StepResult Interp_RunBlock();
// Macro blocks (statement kind 4): the modal steps, then the block's words
// into the macro's locals. 0 call the macro; -1 skip the call.
StepResult Interp_PrepMacroBlock();

// Steps, in pipeline order.
StepResult Interp_ApplyMCodes();
StepResult Interp_ToolLength();
StepResult Interp_WorkCoords();
StepResult Interp_ToolLengthChange();
StepResult Interp_DistanceMode();
StepResult Interp_Units();
StepResult Interp_StepStubA();
StepResult Interp_StepStubB();
StepResult Interp_NonModalG();
StepResult Interp_ProbeMove();
StepResult Interp_MotionDispatch();
