// The planner record read by another thread while the GUI thread rebuilds it:
// every record a reader gets is whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "tests/support/wait_until.h"

TEST(PlanParaThreaded, ReadersNeverSeeAHalfBuiltRecord) {
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      const PlanPara& p = PlanPara_Current();
      // The builder writes the same k into parameters 0, 1 and 247.
      if (p.startSpeed != p.pulsesPerUnit[0] || p.startSpeed != p.period) ++torn;
      ++reads;
    }
  });
  // The reader is under way before the first rebuild and reads again after
  // the last one, however the threads are scheduled.
  const bool readerStarted = Test_WaitUntil([&] { return reads.load() > 0; });
  for (int k = 1; k <= 500; ++k) {
    Param_Set(0, k);
    Param_Set(1, k);
    Param_Set(247, k);
    Param_BuildPlanPara();
  }
  const int readsAtEnd = reads.load();
  const bool readAfterEnd = Test_WaitUntil([&] { return reads.load() > readsAtEnd; });
  done = true;
  reader.join();
  EXPECT_TRUE(readerStarted);
  EXPECT_TRUE(readAfterEnd);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(PlanPara_Current().pulsesPerUnit[0], 500);
}
