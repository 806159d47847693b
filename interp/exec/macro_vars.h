// Macro and system variables from #50 up: common variables, the machine
// parameters as #500+n and the system variables #1500..#2499, with the waits
// and side effects of each.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/error_codes.h"

inline constexpr int32_t COMMON_VAR_FIRST = 50;
inline constexpr int32_t COMMON_VAR_COUNT = 450;  // #50..#499
inline constexpr int32_t PARAM_VAR_FIRST = 500;   // #500 + p is parameter p
inline constexpr int32_t VAR_LIMIT = 2500;        // #2500 and above do not exist

inline constexpr int OPERATOR_MSG_SIZE = 80;     // 79 characters and the terminator
inline constexpr int LABEL_TEXT_SIZE = 500;  // 499 characters and the terminator

// Plain store shared by all programs of all runs, never persisted. Program-run
// thread only.
extern std::array<double, COMMON_VAR_COUNT> gCommonVars;

// Operator message text (#1503, #1505) and label text (#1619). Written by the
// program-run thread and read and cleared by the GUI, so both are only
// written and read through the calls below, each one copy under one lock.
extern char gMsgText[OPERATOR_MSG_SIZE];
extern char gLabelText[LABEL_TEXT_SIZE];
void MacroVar_SetMsgText(const char* text);  // cut to 79 characters
void MacroVar_CopyMsgText(char (&out)[OPERATOR_MSG_SIZE]);
void MacroVar_CopyLabelText(char (&out)[LABEL_TEXT_SIZE]);

// A key that a program posts through #2037: the run thread writes code and
// state, then flag := 1 (release); the main loop delivers the key when the
// machine is idle and clears the flag.
struct PostedKey {
  std::atomic<int> flag{0};
  std::atomic<int> code{0};
  std::atomic<int> state{0};  // 0 release, 1 press
};
extern PostedKey gPostedKey;

// How a box a run waits in was closed: OK (Enter), or a Stop key (the
// machine stops; the run must not go on). A box of a run has no Cancel, and
// Escape does not close it.
enum class RunBoxAnswer : int { Ok = 0, Stopped = 2 };

// What the operator message and the system variables ask of the operator
// interface: the box a run waits in (language text n, or the operator
// message for -1; OK only; its answer once it is closed,
// the caller waits until then) and the production screen's spindle mode
// after a program switched it (its parameter as #500+p). Start-up registers
// them before the machine threads start; none: no box, no display. Called on
// the program-run thread and, for a resume's box, the streaming thread.
struct MacroVarScreenHooks {
  RunBoxAnswer (*messageBox)(int text) = nullptr;
  void (*spindleModeShown)(int mode) = nullptr;
};
void MacroVar_SetScreenHooks(const MacroVarScreenHooks& hooks);
// Replaces only the box (the batch runner answers the boxes itself).
void MacroVar_SetMessageBoxHook(RunBoxAnswer (*messageBox)(int text));

// Shows the operator message in a box with OK (#1505, and the tool mismatch
// a resume or a run from a line finds) and waits until the operator closes
// it: Ok, or Stopped when a Stop key (or a stop that stands) closed it.
// With no box hook, Ok at once. The message goes with the box it asked in:
// the message line does not ask on for what is no longer on the screen.
RunBoxAnswer MacroVar_ShowMsgBox();
// A box closed by a Stop key: the stop (alarm 101, line-less) stands at once
// and the run's step ends with ALARM_STOPPED. Program-run or streaming
// thread; writes the outputs and the card like any stop.
StepResult MacroVar_BoxStopped();

// Reads #n (n >= 50) into *value: STEP_DONE read; STEP_NOTHING the wait was
// skipped (before the start line, preview) and *value holds the stored value;
// ALARM_STOPPED; STEP_QUIET_END halt; ERR_VAR_WRITE n >= 2500. Program-run thread; may block until queued motion has been
// executed; no allocation.
StepResult MacroVar_Read(int32_t n, double* value);

// Performs the parser's pending assignment #gAssignVar := gAssignValue;
// results as for the read (a skipped wait loses the write). Numbers below 50
// are ignored. Program-run thread; may block for the motion wait and for an
// operator message box (#1505); no allocation.
StepResult MacroVar_Write();

// gProgOutputMask |= 1 << bit; bit of gProgOutputBits := on. Bits 0..24.
void MacroVar_SetOutputBit(int32_t bit, int32_t on);

// The comment of the program line at the file offset of gLexFilePath (text
// after the first "(" up to ")" or the line end) into gMsgText (79
// characters) or gLabelText (499). Empty when the file cannot be read.
void MacroVar_ReadComment80(int32_t offset);
// A program stop (M0, M1: the pause at the block end that a called program
// asked for) names its block: the comment of the line at offset of path
// becomes the operator message as #1503 = 0 would show it ("[3000]:" and the
// comment, #1510..#1513 filled in); a line without a comment leaves the
// message as it is. Program-run thread; reads the file; no allocation.
void MacroVar_ShowStopComment(const char* path, int32_t offset);
// The held run goes on: a program stop's comment, if the message still is
// one, ends with the stop (the operator has answered it). Program-run
// thread at a main run's start (a resume is one); takes the text lock; no
// allocation.
void MacroVar_EndStopComment();
void MacroVar_ReadComment500(int32_t offset);
