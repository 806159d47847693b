// Recording fake of the macro variables: MacroVar_Read records ("MacroVar_Read",
// {n}) in the shared call log and answers through gFakeVarReadHook when set,
// else 0 with the value 0.0.
#include <cstdio>
#include <functional>

#include "interp/exec/macro_vars.h"
#include "interp/parse/parser.h"
#include "tests/fakes/call_log.h"

std::function<int32_t(int32_t, double*)> gFakeVarReadHook;

PostedKey gPostedKey;

StepResult MacroVar_Read(int32_t n, double* value) {
  FakeCalls_Record("MacroVar_Read", {static_cast<double>(n)});
  if (gFakeVarReadHook) return StepError(gFakeVarReadHook(n, value));
  *value = 0.0;
  return STEP_DONE;
}

// The operator message text, plain (tests read it on their own thread).
char gMsgText[OPERATOR_MSG_SIZE] = {};
void MacroVar_SetMsgText(const char* text) {
  std::snprintf(gMsgText, sizeof gMsgText, "%s", text ? text : "");
}
void MacroVar_CopyMsgText(char (&out)[OPERATOR_MSG_SIZE]) { std::snprintf(out, sizeof out, "%s", gMsgText); }

// Logged as ("MacroVar_ShowMsgBox"); the box answers at once with its
// scripted result (RunBoxAnswer::Ok when none).
RunBoxAnswer MacroVar_ShowMsgBox() {
  FakeCalls_Record("MacroVar_ShowMsgBox");
  return static_cast<RunBoxAnswer>(FakeCalls_Result("MacroVar_ShowMsgBox"));
}
// Logged as ("MacroVar_BoxStopped").
StepResult MacroVar_BoxStopped() {
  FakeCalls_Record("MacroVar_BoxStopped");
  return StepError(ALARM_STOPPED);
}
// Logged with the offset and the file.
void MacroVar_ShowStopComment(const char* path, int32_t offset) {
  FakeCalls_RecordText("MacroVar_ShowStopComment", path != nullptr ? path : "", {static_cast<double>(offset)});
}
void MacroVar_EndStopComment() { FakeCalls_Record("MacroVar_EndStopComment"); }

void MacroVar_SetScreenHooks(const MacroVarScreenHooks&) {}
void MacroVar_SetMessageBoxHook(RunBoxAnswer (*)(int)) {}

// Logged as ("MacroVar_Write", {gAssignVar, gAssignValue}); answers its
// scripted result (0 when none).
StepResult MacroVar_Write() {
  FakeCalls_Record("MacroVar_Write", {static_cast<double>(gAssignVar), gAssignValue});
  return StepError(FakeCalls_Result("MacroVar_Write"));
}
