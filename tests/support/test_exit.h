// The exit code of a test program: a run in which a test was skipped and none
// failed ends with 77, which ctest reports as skipped (every test entry has
// SKIP_RETURN_CODE 77), never as passed. The names and reasons of the
// skipped tests are printed on one line each ("skipped: Suite.Test: why").
// A run of no test at all (a filter that matches nothing) exits 1.
#pragma once

// result: what RUN_ALL_TESTS() returned.
int Test_ExitCode(int result);
