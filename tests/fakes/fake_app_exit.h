// Recording App_Exit for tests: links in place of platform/app_exit.cpp.
#pragma once

#include <atomic>

extern std::atomic<int> gFakeExitCalls;
extern std::atomic<int> gFakeExitCode;
