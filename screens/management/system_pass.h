// The system screen's part of the main loop's pass, as it registers it in
// the screen table. GUI thread.
#pragma once

// A line received on the first serial port while the screen is shown
// (parameter 283 = 2) goes to its status line.
void SysScr_ShowSerialLine(const char* line);
