// The back end behind the interpreter in bench/interp_bench.cpp: a counting
// sink in place of the planner (interp_bench_sink.cpp) or the real planner
// with a drain thread (interp_bench_drain.cpp). Each bench program links one.
#pragma once

#include <cstdint>

const char* InterpBench_Title();    // first line of the report
const char* InterpBench_OutName();  // what a run produces ("segments", "nodes")
bool InterpBench_WithPlanner();     // the peak-memory runs need the planner
void InterpBench_BeginRun();        // before the run request
int64_t InterpBench_EndRun();       // after the run: what it produced
// The program-run thread is in a clock wait: for room in the queue, or for
// all motion to be executed before a machine access (M30's end line, a
// system variable), which the back end lets run out as the card would.
void InterpBench_RunWaits();
