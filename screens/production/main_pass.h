// The production window's part of the main loop's pass, as the screen
// registers it in the screen table: the values the window shows whether it
// is shown or not, the run message line, the request a scanned serial line
// makes. GUI thread.
#pragma once

#include "platform/kit/GUI.h"

// Once per pass: positions and the handwheel marker, measured, programmed
// and actual feeds and speeds, the listing highlight, the feed override,
// the listing rebuilt when needed, the counters, times and tool values
// while shown, and the toolpath view's redraw.
void MainScr_PassValues();
// The caches of the values above back to empty (MainLoop_Reset).
void MainScr_PassReset();
// The message line in these colours, with text unless it is null.
void MainScr_RunMessage(const char* text, GUI_COLOR textColour, GUI_COLOR bk);
// The request that takes a line the code reader sent over the serial port:
// the scan-open request, on the I/O menu the queue request while its queue
// key is lit, else -1.
int MainScr_ScanRequest();
