// Process exit of the controller (the watchdog starts it again). Tests link a
// recording fake instead, so callers must not rely on App_Exit not returning.
#pragma once

// Ends the process with code; reason says why, for whoever hears the exit
// (the printed line, the batch runner's report). Any thread.
void App_Exit(int code, const char* reason = nullptr);

// A program that runs the controller's machine half for its own ends (the
// batch runner) hears the exit the controller asks for before it happens:
// the hook runs on the exiting thread and may end the process itself. None
// is set in the controller.
using AppExitHook = void (*)(int code, const char* reason);
void App_SetExitHook(AppExitHook hook);
