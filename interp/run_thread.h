// Program-run thread and run entry: takes run requests, runs the index pass
// and the execute pass of the requested program.
#pragma once

#include <atomic>
#include <cstdint>

// Non-zero: the index pass ran before this execute pass, so program headers
// select programs. Program-run thread only.
extern int32_t gIndexRun;

// Run-from-line: blocks and segments before this line are skipped. Written by
// the start-from-line screen before gRunRequest, read by the run thread.
extern std::atomic<int32_t> gStartLine;
