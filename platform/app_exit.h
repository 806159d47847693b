// Process exit of the controller (the watchdog starts it again). Tests link a
// recording fake instead, so callers must not rely on App_Exit not returning.
#pragma once

void App_Exit(int code);
