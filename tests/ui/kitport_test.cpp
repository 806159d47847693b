// Window kit OS port on the virtual clock: time of day in 1/1024 s with
// wrap-around, the delay and idle wait, the kit mutex under nested kit
// locks, and the input threads' start order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kit/GUI.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/kitpatch_hooks.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/virtual_clock.h"
#include "ui/kitport.h"

namespace {

class KitPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_KitReset();
    VirtualClock_Reset();
    FakeCalls_Reset();
    KitPort_Register();
  }
  void TearDown() override { GUI_KitReset(); }
};

TEST_F(KitPortTest, TimeOfDayIn1024thsWraps) {
  struct Case {
    int64_t wallUs;
    uint32_t want;
  };
  const Case cases[] = {
      {1'700'000'000LL * 1'000'000 + 999'999, 1'338'246'096u},
      {4'194'304LL * 1'000'000, 0u},            // 2^22 s x 1024 = 2^32
      {4'194'303LL * 1'000'000 + 999'999, 0xFFFFFFFFu - 47},
      {1'023, 0u},
      {1'024, 1u},
  };
  for (const Case& c : cases) {
    VirtualClock_SetWallUs(c.wallUs);
    EXPECT_EQ(GUI_X_GetTime(), c.want) << c.wallUs;
  }
  // A change of the system clock moves it at once.
  VirtualClock_SetWall(1'000'000'000);
  const uint32_t before = GUI_X_GetTime();
  VirtualClock_SetWall(1'000'086'400);  // one day later
  EXPECT_EQ(GUI_X_GetTime() - before, 86'400u * 1024);
}

TEST_F(KitPortTest, DelayRunsTheKitOnceThenSleeps) {
  ASSERT_EQ(GUI_Init(), -1);  // no display driver: null display
  int runs = 0;
  auto count = [](void* p) { ++*static_cast<int*>(p); };
  ASSERT_EQ(GUI_PostCall(count, &runs), 0);
  GUI_X_Delay(0);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(VirtualClock_SleptUs(), 0);
  ASSERT_EQ(GUI_PostCall(count, &runs), 0);
  int64_t sleptWhenRun = -1;
  VirtualClock_SetSleepHook([&](int64_t) { sleptWhenRun = runs; });
  GUI_X_Delay(400);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(sleptWhenRun, 2);  // the run came before the sleep
  EXPECT_EQ(VirtualClock_SleptUs(), 40'000);
  GUI_X_ExecIdle();
  EXPECT_EQ(VirtualClock_SleptUs(), 42'000);
}

TEST_F(KitPortTest, NestedKitLockHoldsTheMutexOnceAndBlocksOthers) {
  GUI_Lock();
  GUI_Lock();
  GUI_Lock();
  std::atomic<int> state{0};
  std::thread other([&] {
    state = 1;
    GUI_Lock();  // waits until depth 0 on the main thread
    state = 2;
    GUI_Unlock();
  });
  while (state.load() == 0) std::this_thread::yield();
  GUI_Unlock();
  GUI_Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(state.load(), 1);
  GUI_Unlock();
  other.join();
  EXPECT_EQ(state.load(), 2);
  EXPECT_TRUE(gKitMutex.try_lock());
  gKitMutex.unlock();
}

TEST_F(KitPortTest, InitOsPrintsAndStartsMouseBeforeKeys) {
  ::testing::internal::CaptureStdout();
  GUI_Init();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GUI_X_InitOS\n");
  EXPECT_EQ(FakeCalls_Names(), (std::vector<std::string>{"Input_StartMouseThread", "Input_StartKeyThread"}));
  EXPECT_NE(GUI_X_GetTaskId(), 0u);
}

TEST_F(KitPortTest, EditCursorMovesWriteTheEncoderCount) {
  Kit_EncoderWrite(7);
  ASSERT_EQ(FakeCalls_Names(), (std::vector<std::string>{"Io_SetEncoderCount"}));
  EXPECT_EQ(gFakeCalls[0].args, (std::vector<double>{7}));
}

}  // namespace
