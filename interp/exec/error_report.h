// The interpreter's one way to report a numbered error: the alarm reporter
// looks the code up, logs it with the program line and stops on class 1.
// A pass that is no run (the start-up's library pass) takes its errors
// itself instead.
#pragma once

#include <string>

#include "interp/exec/executor.h"

// The single entry through which the interpreter, the scanner and the segment
// generator report numbered errors: forwards to Alarm_Raise, or to the
// calling thread's capture while one is set. line -1: none. Program-run
// thread (and the streaming thread for error 17, the main thread at
// start-up); may block on the file read and the stop actions of a class-1
// alarm.
void Interp_ReportError(int code, int line, long offset, const char* file);
// As Interp_ReportError, with detail filling the coded text's "%s" (the two
// codes of one modal group). Program-run thread.
void Interp_ReportErrorDetail(int code, const char* detail, int line, long offset, const char* file);

// Errors of one pass, kept instead of raised: the first one whole and how
// many came.
struct InterpErrorCapture {
  int count = 0;
  int code = 0;
  int line = -1;     // 0-based display line, -1 none
  long offset = -1;  // file offset of that line's block
  std::string file;
};
// While set, the calling thread's errors go to *capture (nothing is logged,
// nothing stops) and the parser does not end the pass for a stop that
// stands; nullptr ends it. Other threads report as before. The start-up's
// library pass: a damaged builder's file is named by the start-up, and must
// neither stop the machine nor cut the other files' passes short.
void Interp_CaptureErrors(InterpErrorCapture* capture);
bool Interp_CapturingErrors();
