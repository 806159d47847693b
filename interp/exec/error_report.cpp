// The interpreter's one way to report a numbered error: the alarm reporter
// looks the code up, logs it with the program line and stops on class 1.
#include "interp/exec/error_report.h"

#include "core/machine/alarm.h"
#include "interp/exec/executor.h"

void Interp_ReportError(int code, int line, long offset, const char* file) {
  Alarm_Raise(code, line, offset, file);
}

void Interp_ReportErrorDetail(int code, const char* detail, int line, long offset, const char* file) {
  Alarm_RaiseDetail(code, detail, line, offset, file);
}
