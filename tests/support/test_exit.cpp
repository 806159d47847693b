// See test_exit.h.
#include "tests/support/test_exit.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The reason GTEST_SKIP gave, or "" when it gave none.
const char* SkipReason(const ::testing::TestResult& r) {
  for (int i = 0; i < r.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = r.GetTestPartResult(i);
    if (part.skipped()) return part.message();
  }
  return "";
}

}  // namespace

int Test_ExitCode(int result) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  // A filter that matches no case (a renamed case of a split entry) runs
  // nothing: that is no pass.
  if (result == 0 && unit.test_to_run_count() == 0) {
    std::printf("no test ran\n");
    std::fflush(stdout);
    return 1;
  }
  if (result != 0 || unit.skipped_test_count() == 0) return result;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!test.result()->Skipped()) continue;
      std::printf("skipped: %s.%s: %s\n", suite.name(), test.name(), SkipReason(*test.result()));
    }
  }
  std::fflush(stdout);
  return 77;
}
