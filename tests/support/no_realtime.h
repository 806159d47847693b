// A test never competes at real-time priority, and neither does anything it
// starts. Where the tests run as root (CI does), the controllers they start
// would get their real-time policies; two of them on the same cores (ctest
// runs tests side by side) then starve each other's lowest real-time thread,
// the breakpoint saver at FIFO 20, for seconds, and starve every test
// process of normal priority with it; one controller on its board never
// meets that. So each test program gives the capability up for itself and
// everything it starts, and the controllers take the fallback they take on
// any host that refuses real-time scheduling.
#pragma once

// Drops CAP_SYS_NICE from the bounding, permitted, effective and inheritable
// sets and sets RLIMIT_RTPRIO to 0. Call first thing in main().
void Test_RefuseRealtime();
