// Recorder of the input threads' start calls.
#include "tests/fakes/call_log.h"
#include "ui/input.h"
#include "ui/key_input.h"

void Input_StartMouseThread() { FakeCalls_Record("Input_StartMouseThread"); }
void Input_StartKeyThread() { FakeCalls_Record("Input_StartKeyThread"); }

std::atomic<int> gInputMode{0};
