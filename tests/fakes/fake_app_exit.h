// Recording App_Exit for tests: links in place of platform/app_exit.cpp.
#pragma once

#include <atomic>
#include <string>

extern std::atomic<int> gFakeExitCalls;
extern std::atomic<int> gFakeExitCode;
extern std::string gFakeExitReason;  // the last exit's reason ("" none)
