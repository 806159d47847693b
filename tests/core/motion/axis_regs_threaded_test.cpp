// Axis register operations from several threads: configuration bits changed
// by two threads at once, and the decelerating stop holding the lock while
// another thread waits to read.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/core/card_fixture.h"

namespace {

class AxisRegsThreadedTest : public CardTest {};

TEST_F(AxisRegsThreadedTest, TwoThreadsFlippingDifferentBitsKeepBoth) {
  constexpr int kFlips = 10'000;
  std::atomic<int> ready{0};
  auto wait = [&] {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
  };
  std::thread jog([&] {
    wait();
    for (int i = 0; i < kFlips; ++i) Card_SetAxisIndependent(0, i & 1);  // ends at 1
  });
  std::thread worker([&] {
    wait();
    for (int i = 0; i < kFlips; ++i) Card_SetCfgBStopEnable(0, i & 1);  // ends at 1
  });
  jog.join();
  worker.join();
  const uint16_t both = CFGB_INDEPENDENT | CFGB_STOP_ENABLE;
  EXPECT_EQ(gAxisCfgB[0].load(), both);
  EXPECT_EQ(SimCard_WrittenReg(0, 3), both);
  EXPECT_EQ(SimCard_LogDropped(), 0);
  EXPECT_EQ(SimCard_Log().size(), 4u * kFlips);
}

TEST_F(AxisRegsThreadedTest, DecelStopKeepsTheLockForItsPause) {
  std::atomic<bool> readDone{false};
  std::atomic<bool> waitedInPause{false};
  std::thread reader;
  std::atomic<bool> armed{true};
  VirtualClock_SetSleepHook([&](int64_t) {
    if (!armed.exchange(false)) return;
    // Inside the 20 ms pause: another thread's locked read must wait.
    reader = std::thread([&] {
      Card_ReadAxisPosition(1);
      readDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    waitedInPause = !readDone.load();
  });
  Card_DecelStopAxis(2);
  reader.join();
  VirtualClock_SetSleepHook(nullptr);

  EXPECT_TRUE(waitedInPause.load());
  const auto w = Writes();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], (RegWrite{1, 2}));
  EXPECT_EQ(w[1], (RegWrite{23, 4}));
  EXPECT_EQ(w[2], (RegWrite{23, 0}));
  EXPECT_EQ(w[3], (RegWrite{1, 1})) << "the reader selects only after the stop";
  const auto log = SimCard_Log();
  EXPECT_EQ(log[2].timeUs - log[1].timeUs, 20'000);
}

}  // namespace
