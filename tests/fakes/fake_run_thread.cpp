// Fake of the program-run thread module: its run words only, set by tests.
#include "interp/run_thread.h"

int32_t gIndexRun = 0;
std::atomic<int32_t> gStartLine{0};
