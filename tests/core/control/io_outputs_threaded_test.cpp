// The output strobe from two threads at once: one thread's levels are never
// strobed with the other's mask.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/core/io_fixture.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class IoOutputsThreadedTest : public IoCardTest {};

TEST_F(IoOutputsThreadedTest, ToggledOutputNeverSwitchesAnotherOneOff) {
  constexpr int kRounds = 10000;
  std::thread toggler([] {
    for (int i = 0; i < kRounds; ++i) Io_SetOutput(1, i % 2 == 0 ? 1 : 0);
  });
  std::thread holder([] {
    for (int i = 0; i < kRounds; ++i) Io_SetOutput(2, 1);
  });
  toggler.join();
  holder.join();

  ASSERT_EQ(SimIo_OutputLogDropped(), 0);
  const auto log = SimIo_OutputLog();
  ASSERT_EQ(log.size(), 2u * kRounds);
  bool on = false;
  long offAfterOn = 0;
  for (const SimOutputEvent& e : log) {
    const bool out2 = (e.word & 0x2u) != 0;
    if (on && !out2) ++offAfterOn;
    on = on || out2;
  }
  EXPECT_TRUE(on);
  EXPECT_EQ(offAfterOn, 0) << "output 2 went off after it was on";
}

}  // namespace
