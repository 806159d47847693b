// The interpreter's one way to report a numbered error: the alarm reporter
// looks the code up, logs it with the program line and stops on class 1.
#include "interp/exec/error_report.h"

#include "core/machine/alarm.h"
#include "interp/exec/executor.h"

namespace {

thread_local InterpErrorCapture* tCapture = nullptr;

// True when the calling thread's capture took the error.
bool Captured(int code, int line, long offset, const char* file) {
  InterpErrorCapture* c = tCapture;
  if (c == nullptr) return false;
  if (c->count++ == 0) {
    c->code = code;
    c->line = line;
    c->offset = offset;
    c->file = file != nullptr ? file : "";
  }
  return true;
}

}  // namespace

void Interp_ReportError(int code, int line, long offset, const char* file) {
  if (Captured(code, line, offset, file)) return;
  Alarm_Raise(code, line, offset, file);
}

void Interp_ReportErrorDetail(int code, const char* detail, int line, long offset, const char* file) {
  if (Captured(code, line, offset, file)) return;
  Alarm_RaiseDetail(code, detail, line, offset, file);
}

void Interp_CaptureErrors(InterpErrorCapture* capture) { tCapture = capture; }

bool Interp_CapturingErrors() { return tCapture != nullptr; }
