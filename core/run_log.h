// Run bookkeeping: the processing timer, program ends and repeats, and the
// processing history.
#pragma once

// Processing timer: 0 pause, 1 resume, 2 start; other values do nothing.
void RunLog_Timer(int mode);
// A program's end (30) or repeat (47), written through #1506.
void RunLog_ProgramEnd(int code);
