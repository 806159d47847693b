// Macro and system variables from #50 up: common variables, the machine
// parameters as #500+n and the system variables #1500..#2499, with the waits
// and side effects of each.
#pragma once

#include <array>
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
void MacroVar_ReadComment500(int32_t offset);
