// Window kit across threads: posted calls from several producers, and a
// memory device drawn by another thread while the GUI thread draws and
// copies it to the display.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "tests/support/kit_session.h"

namespace {

using KitThreadsTest = KitSession;

constexpr int kProducers = 4;
// The sequence number travels in the low 20 bits of the posted argument, so this must stay at or
// below 1,048,576; a larger count would spill into the producer number above it.
constexpr int kPerProducer = 10'000;

// Plain integers are enough because Record runs inside GUI_Exec on the GUI thread, the same thread
// that resets and checks them. A call that ran elsewhere would show up in offThread.
struct Received {
  std::array<int, kProducers> next{};
  int total = 0;
  int offThread = 0;
  int outOfOrder = 0;
} gReceived;

void Record(void* arg) {
  // The argument is a packed number, not an address: producer 2 with sequence 5 arrives as
  // 0x200005, which splits into 2 and 5.
  const auto v = reinterpret_cast<uintptr_t>(arg);
  const int producer = static_cast<int>(v >> 20);
  const int seq = static_cast<int>(v & 0xFFFFF);
  if (!GUI_IsGuiThread()) ++gReceived.offThread;
  if (seq != gReceived.next[static_cast<size_t>(producer)]) ++gReceived.outOfOrder;
  // Resuming from the number received makes a gap count once: if 5 is expected and 7 arrives,
  // outOfOrder rises by one and 8 is expected next.
  gReceived.next[static_cast<size_t>(producer)] = seq + 1;
  ++gReceived.total;
}

TEST_F(KitThreadsTest, PostedCallsRunOnTheGuiThreadInProducerOrder) {
  gReceived = Received{};
  std::atomic<long> refused{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([p, &refused] {
      EXPECT_EQ(GUI_Exec(), 0);  // not the GUI thread: returns at once
      for (int i = 0; i < kPerProducer; ++i) {
        void* arg = reinterpret_cast<void*>((static_cast<uintptr_t>(p) << 20) | static_cast<uintptr_t>(i));
        // Retrying the same number before moving on keeps each producer's order and loses nothing,
        // while refused counts every failed attempt for the comparison with the kit's own counter.
        while (GUI_PostCall(Record, arg) != 0) {
          refused.fetch_add(1);
          std::this_thread::yield();
        }
      }
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The queue is drained while the producers still run. Joining them first would never return once
  // the queue filled, as they spin until a slot frees.
  while (gReceived.total < kProducers * kPerProducer && std::chrono::steady_clock::now() < deadline) {
    if (GUI_Exec() == 0) std::this_thread::yield();
  }
  for (auto& t : producers) t.join();
  // Picks up whatever was posted after the loop ended, so a call delivered twice would also show
  // in the total.
  GUI_Exec();
  EXPECT_EQ(gReceived.total, kProducers * kPerProducer);
  EXPECT_EQ(gReceived.offThread, 0);
  EXPECT_EQ(gReceived.outOfOrder, 0);
  EXPECT_EQ(GUI_PostCallDropped(), refused.load());
}

TEST_F(KitThreadsTest, FullQueueRefusesAndCounts) {
  int runs = 0;
  auto count = [](void* p) { ++*static_cast<int*>(p); };
  for (int i = 0; i < GUI_POSTCALL_CAPACITY; ++i) ASSERT_EQ(GUI_PostCall(count, &runs), 0);
  EXPECT_EQ(GUI_PostCall(count, &runs), -1);
  EXPECT_EQ(GUI_PostCall(count, &runs), -1);
  EXPECT_EQ(GUI_PostCallDropped(), 2);
  // A null function is refused as well. This comes after the check of the dropped count, so that
  // count covers the two overflow refusals alone.
  EXPECT_EQ(GUI_PostCall(nullptr, nullptr), -1);
  EXPECT_EQ(GUI_Exec(), GUI_POSTCALL_CAPACITY);
  EXPECT_EQ(runs, GUI_POSTCALL_CAPACITY);
  // Draining makes room again, so an earlier refusal does not stick.
  EXPECT_EQ(GUI_PostCall(count, &runs), 0);
  EXPECT_EQ(GUI_Exec(), 1);
}

TEST_F(KitThreadsTest, MemoryDeviceDrawnFromAnotherThread) {
  // The device covers x 0 to 744 and y 49 to 509, wholly inside the area the GUI thread fills with
  // red below.
  constexpr int kX = 0, kY = 49, kW = 745, kH = 461;
  const GUI_MEMDEV_Handle dev = GUI_MEMDEV_Create(kX, kY, kW, kH);
  ASSERT_NE(dev, 0);
  const LCD_PIXELINDEX green = LCD_Color2Index(GUI_GREEN);
  const LCD_PIXELINDEX red = LCD_Color2Index(GUI_RED);
  std::atomic<bool> done{false};
  std::atomic<int> halfway{0};
  // Starts at -1 so that the later check for 0 passes only if the drawer stored its count; the
  // join makes the plain int readable here.
  int drawerLockCalls = -1;
  std::thread drawer([&] {
    GUI_MEMDEV_Select(dev);
    GUI_SetColor(GUI_GREEN);
    std::mt19937 rng(7);
    // End points reach 20 pixels past each edge of the device, so many lines need clipping.
    std::uniform_int_distribution<int> xs(-20, kW + 20), ys(kY - 20, kY + kH + 20);
    for (int i = 0; i < 10'000; ++i) {
      GUI_DrawLine(xs(rng), ys(rng), xs(rng), ys(rng));
      if (i == 5'000) halfway = 1;
    }
    GUI_MEMDEV_Select(0);
    drawerLockCalls = LockCallsOfThisThread();
    done = true;
  });
  // Until the first copy the drawer's pixels must not reach the display.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (halfway.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    GUI_SetColor(GUI_RED);
    GUI_FillRect(0, 0, 800, 560);
    for (int y = kY; y < kY + kH; y += 7) {
      // This thread has copied nothing yet, so a green pixel here could only mean that the
      // drawer's selection leaked to the display.
      for (int x = 0; x < kW; x += 5) ASSERT_NE(FrameIndex(x, y), green) << x << "," << y;
    }
  }
  while (!done.load() && std::chrono::steady_clock::now() < deadline) {
    GUI_SetColor(GUI_RED);
    GUI_FillRect(0, 0, 800, 560);
    // The drawer may be in the middle of a line during this copy, so the pixels are compared only
    // after the join.
    GUI_MEMDEV_WriteAt(dev, kX, kY);
  }
  drawer.join();
  EXPECT_EQ(drawerLockCalls, 0);
  GUI_FillRect(0, 0, 800, 560);
  GUI_MEMDEV_WriteAt(dev, kX, kY);
  // The display now shows the device exactly; the device never got red.
  GUI_MEMDEV_Select(dev);
  long greenPixels = 0;
  for (int y = kY; y < kY + kH; ++y) {
    for (int x = kX; x < kX + kW; ++x) {
      // With the device selected this reads the device, still in screen coordinates, while
      // FrameIndex reads the display.
      const LCD_PIXELINDEX d = GUI_GetPixelIndex(x, y);
      ASSERT_NE(d, red);
      ASSERT_EQ(FrameIndex(x, y), d);
      greenPixels += d == green;
    }
  }
  GUI_MEMDEV_Select(0);
  // An empty device would also match its copy, so this proves that the lines were really drawn.
  EXPECT_GT(greenPixels, 10'000);
  EXPECT_EQ(FrameIndex(kW, kY), red);  // right of the device: the GUI thread's
  GUI_MEMDEV_Delete(dev);
}

TEST_F(KitThreadsTest, MemoryDeviceClipsToItselfAndTheScreen) {
  // The device would reach x 1039 and y 609, so only its first 24 columns and 10 rows lie on the
  // 1024 x 600 screen.
  const GUI_MEMDEV_Handle dev = GUI_MEMDEV_Create(1000, 590, 40, 20);
  ASSERT_NE(dev, 0);
  EXPECT_EQ(GUI_MEMDEV_GetXSize(dev), 40);
  GUI_MEMDEV_Select(dev);
  GUI_SetColor(GUI_WHITE);
  GUI_FillRect(0, 0, 1023, 599);  // only the device's on-screen part
  GUI_SetColor(GUI_BLUE);
  GUI_DrawPixel(1000, 590);
  EXPECT_EQ(GUI_GetPixelIndex(1000, 590), 0x001F);
  EXPECT_EQ(GUI_MEMDEV_Select(0), dev);
  EXPECT_EQ(FrameIndex(1000, 590), 0);  // nothing on the display yet
  GUI_MEMDEV_WriteAt(dev, 1000, 590);
  EXPECT_EQ(FrameIndex(1000, 590), 0x001F);
  EXPECT_EQ(FrameIndex(1023, 599), 0xFFFF);
  // A pixel at x 1024 in row 590, stored without clipping, would land at x 0 of row 591.
  EXPECT_EQ(FrameIndex(0, 591), 0);  // nothing wrapped
  GUI_MEMDEV_Delete(dev);
  GUI_MEMDEV_WriteAt(dev, 0, 0);  // deleted handle: nothing
  EXPECT_EQ(GUI_MEMDEV_Select(dev), 0);
  EXPECT_EQ(GUI_MEMDEV_Create(0, 0, 0, 10), 0);
}

}  // namespace
