// Stored keys: order, one key per run, repeat folding, the full queue that
// never loses a release, nested runs in a handler, and producers on other
// threads.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/kit/WM.h"
#include "tests/platform/kit/kit_wm_fixture.h"
#include "ui/kitport.h"

namespace {

using KitKeysTest = KitWmTest;

TEST_F(KitKeysTest, EightKeysArriveInOrderOnePerRun) {
  for (int i = 0; i < 8; ++i) GUI_StoreKeyMsg('a' + i, 1);
  EXPECT_EQ(KitTest_PendingKeys(), 8);
  for (int i = 0; i < 8; ++i) {
    GUI_Exec();
    ASSERT_EQ(desktopKeys().size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(desktopKeys().back().key, 'a' + i);
  }
  GUI_Exec();
  EXPECT_EQ(desktopKeys().size(), 8u);
  EXPECT_EQ(GUI_KeyDropped(), 0);
}

TEST_F(KitKeysTest, JogRepeatsFoldIntoOneAndTheReleaseArrives) {
  GUI_StoreKeyMsg(350, 1);
  for (int i = 0; i < 20; ++i) GUI_StoreKeyMsg(350, 2);
  GUI_StoreKeyMsg(350, 0);
  for (int i = 0; i < 4; ++i) GUI_Exec();
  const std::vector<KeyRecord> want{{350, 1, 0}, {350, 2, 0}, {350, 0, 0}};
  ASSERT_EQ(desktopKeys().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(desktopKeys()[i].key, want[i].key);
    EXPECT_EQ(desktopKeys()[i].state, want[i].state);
  }
  // A repeat of another key, or after a release, is not folded.
  GUI_StoreKeyMsg(351, 2);
  GUI_StoreKeyMsg(350, 2);
  GUI_StoreKeyMsg(350, 0);
  GUI_StoreKeyMsg(350, 2);
  EXPECT_EQ(KitTest_PendingKeys(), 4);
}

TEST_F(KitKeysTest, FullQueueDropsPressesButNeverARelease) {
  for (int i = 0; i < 8; ++i) GUI_StoreKeyMsg(100 + i, 1);
  GUI_StoreKeyMsg(200, 1);  // dropped
  GUI_StoreKeyMsg(201, 2);  // dropped
  EXPECT_EQ(GUI_KeyDropped(), 2);
  GUI_StoreKeyMsg(350, 0);  // takes the newest press's place
  GUI_StoreKeyMsg(351, 0);  // and the one before
  EXPECT_EQ(GUI_KeyDropped(), 2);
  for (int i = 0; i < 9; ++i) GUI_Exec();
  ASSERT_EQ(desktopKeys().size(), 8u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(desktopKeys()[static_cast<size_t>(i)].key, 100 + i);
  EXPECT_EQ(desktopKeys()[6].key, 351);
  EXPECT_EQ(desktopKeys()[6].state, 0);
  EXPECT_EQ(desktopKeys()[7].key, 350);
  EXPECT_EQ(desktopKeys()[7].state, 0);
  // Eight pending releases: another release of one of them is folded into
  // it; only a release of a key with none pending is dropped (and counted).
  desktopKeys().clear();
  for (int i = 0; i < 8; ++i) GUI_StoreKeyMsg(100 + i, 0);
  GUI_StoreKeyMsg(103, 0);
  EXPECT_EQ(GUI_KeyDropped(), 2);
  GUI_StoreKeyMsg(200, 0);
  EXPECT_EQ(GUI_KeyDropped(), 3);
  for (int i = 0; i < 9; ++i) GUI_Exec();
  EXPECT_EQ(desktopKeys().size(), 8u);
}

std::vector<int> gSeen;

void DelayingProc(WM_MESSAGE* msg) {
  if (msg->MsgId != WM_KEY) return;
  const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
  gSeen.push_back(k->Key);
  // The port's delay runs the kit again inside the handler.
  if (k->Key == 'a') GUI_X_Delay(10);
}

TEST_F(KitKeysTest, HandlerThatRunsTheKitGetsTheNextKeyNotTheSame) {
  gSeen.clear();
  WM_SetCallback(WM_GetDesktopWindow(), DelayingProc);
  GUI_StoreKeyMsg('a', 1);
  GUI_StoreKeyMsg('b', 1);
  GUI_StoreKeyMsg('c', 1);
  GUI_Exec();
  EXPECT_EQ(gSeen, (std::vector<int>{'a', 'b'}));
  GUI_Exec();
  GUI_Exec();
  EXPECT_EQ(gSeen, (std::vector<int>{'a', 'b', 'c'}));
}

std::array<std::atomic<int>, 2> gReleases;

void CountingProc(WM_MESSAGE* msg) {
  KitWmTest::DesktopProc(msg);
  const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
  if (msg->MsgId == WM_KEY && k->PressedCnt == 0) gReleases[static_cast<size_t>(k->Key - 400)].fetch_add(1);
}

TEST_F(KitKeysTest, ProducersOnOtherThreadsKeepTheirOrder) {
  // Two producers press, repeat and release their own key while the GUI
  // thread takes keys; each waits for its release before the next round, so
  // the queue never overflows, and every key arrives in its producer's order.
  constexpr int kProducers = 2;
  constexpr int kRounds = 1000;
  for (auto& r : gReleases) r.store(0);
  WM_SetCallback(WM_GetDesktopWindow(), CountingProc);
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([p, &finished] {
      for (int i = 0; i < kRounds; ++i) {
        GUI_StoreKeyMsg(400 + p, 1);
        GUI_StoreKeyMsg(400 + p, 2);
        GUI_StoreKeyMsg(400 + p, 0);
        while (gReleases[static_cast<size_t>(p)].load() <= i) std::this_thread::yield();
      }
      finished.fetch_add(1);
    });
  }
  while (finished.load() < kProducers) GUI_Exec();
  for (auto& t : threads) t.join();
  EXPECT_EQ(GUI_KeyDropped(), 0);
  std::vector<int> next(kProducers, 1);
  for (const KeyRecord& r : desktopKeys()) {
    const auto p = static_cast<size_t>(r.key - 400);
    ASSERT_EQ(r.state, next[p]);
    next[p] = (r.state + 1) % 3;  // press 1 -> repeat 2 -> release 0 -> press 1
  }
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(gReleases[static_cast<size_t>(p)].load(), kRounds) << p;
}

TEST_F(KitKeysTest, PointerStateIsStoredOnly) {
  const GUI_PID_STATE s{12, 34, 1};
  GUI_MOUSE_StoreState(&s);
  GUI_PID_STATE got{};
  GUI_PID_GetState(&got);
  EXPECT_EQ(got.x, 12);
  EXPECT_EQ(got.y, 34);
  EXPECT_EQ(got.Pressed, 1);
  EXPECT_EQ(GUI_Exec(), 0);
  EXPECT_TRUE(desktopKeys().empty());
}

}  // namespace
