// The interpreter's one way to report a numbered error: the alarm reporter
// looks the code up, logs it with the program line and stops on class 1.
#pragma once

#include "interp/exec/executor.h"

// The single entry through which the interpreter, the scanner and the segment
// generator report numbered errors: forwards to Alarm_Raise. line -1: none.
// Program-run thread (and the streaming thread for error 17); may block on
// the file read and the stop actions of a class-1 alarm.
void Interp_ReportError(int code, int line, long offset, const char* file);
// As Interp_ReportError, with detail filling the coded text's "%s" (the two
// codes of one modal group). Program-run thread.
void Interp_ReportErrorDetail(int code, const char* detail, int line, long offset, const char* file);
