// The main of every GoogleTest program that has none of its own: a run with
// a skipped test and no failure exits 77 (tests/support/test_exit.h); nothing
// runs at real-time priority (tests/support/no_realtime.h). A program that
// several tests share runs only the cases of the sources an entry names
// (tests/support/test_sources.h).
#include <gtest/gtest.h>

#include "tests/support/no_realtime.h"
#include "tests/support/test_exit.h"
#include "tests/support/test_sources.h"

int main(int argc, char** argv) {
  Test_RefuseRealtime();
  ::testing::InitGoogleTest(&argc, argv);
  if (Test_KeepOwnSources(argc, argv) != 0) return 1;
  return Test_ExitCode(RUN_ALL_TESTS());
}
