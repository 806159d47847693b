// A test never competes at real-time priority, and neither does anything it
// starts. Where the tests run as root (CI does), the controllers they start
// would get their real-time policies; two of them on the same cores (ctest
// runs tests side by side) then starve each other's lowest real-time thread,
// the breakpoint saver at FIFO 20, for seconds, and starve every test
// process of normal priority with it; one controller on its board never
// meets that. So each test program gives the capability up for itself and
// everything it starts, and its controllers start as ./run starts them by
// default, asking for no real-time policy whatever the developer's shell
// holds; one a test starts asking (CNC_REALTIME=1) takes the fallback of a
// host that refuses real-time scheduling.
#pragma once

// Drops CAP_SYS_NICE from the bounding, permitted, effective and inheritable
// sets, sets RLIMIT_RTPRIO to 0 and removes CNC_REALTIME from the
// environment. Call first thing in main().
void Test_RefuseRealtime();
