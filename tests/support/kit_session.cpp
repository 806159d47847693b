// Window kit test fixture (see kit_session.h).
#include "tests/support/kit_session.h"

#include <cstring>
#include <mutex>

#include "platform/kit/KitPort.h"
#include "platform/lcd.h"

namespace {

// Gives the kit a port whose lock, per-thread lock counts and idle hook live here. StartKit resets
// kit and framebuffer before it installs port and driver and calls GUI_Init; TearDown resets them
// again before the sandbox goes.
std::mutex gTestKitMutex;
std::mutex gHookMutex;
std::function<void()> gIdleHook;
thread_local int tLockCalls = 0;
std::atomic<int> gLockEpoch{0};
thread_local int tLockEpoch = -1;

void CountLock() {
  // One thread cannot clear another's thread_local count, so StartKit raises the epoch and each
  // thread zeroes its own count at its next lock.
  if (tLockEpoch != gLockEpoch.load()) {
    tLockEpoch = gLockEpoch.load();
    tLockCalls = 0;
  }
  ++tLockCalls;
}

void TestLock() {
  CountLock();
  // Not recursive: a thread already holding it must not lock again.
  gTestKitMutex.lock();
}
void TestUnlock() { gTestKitMutex.unlock(); }
uint32_t TestGetTime() { return 0; }
void TestDelay(int) { GUI_Exec(); }
void TestExecIdle() {
  std::function<void()> hook;
  {
    std::lock_guard lock(gHookMutex);
    // Copied under the mutex but called outside it, so a hook may call SetIdleHook itself.
    hook = gIdleHook;
  }
  if (hook) hook();
}
uintptr_t TestTaskId() { return 0; }
void Nothing() {}

const GUI_OS_PORT kTestPort = {TestGetTime, TestDelay, TestExecIdle, TestLock, TestUnlock, TestTaskId, Nothing, Nothing};

}  // namespace

void KitSession::SetUp() {
  SandboxTest::SetUp();
  StartKit(FakeFbConfig{});
}

void KitSession::StartKit(const FakeFbConfig& config) {
  GUI_KitReset();
  Lcd_CloseFramebuffer();
  FakeFb_Configure(config);
  gLockEpoch.fetch_add(1);
  SetIdleHook(nullptr);
  GUI_SetOsPort(&kTestPort);
  GUI_SetDisplayDriver(&gLcdDriver);
  ::testing::internal::CaptureStdout();
  initResult_ = GUI_Init();
  ::testing::internal::GetCapturedStdout();
}

void KitSession::TearDown() {
  GUI_KitReset();
  Lcd_CloseFramebuffer();
  SetIdleHook(nullptr);
  SandboxTest::TearDown();
}

void KitSession::SetIdleHook(std::function<void()> hook) {
  std::lock_guard lock(gHookMutex);
  gIdleHook = std::move(hook);
}

int KitSession::LockCallsOfThisThread() {
  // No lock since the last StartKit, so the count is a leftover.
  if (tLockEpoch != gLockEpoch.load()) return 0;
  return tLockCalls;
}

LCD_PIXELINDEX KitSession::FrameIndex(int x, int y) { return static_cast<LCD_PIXELINDEX>(Lcd_GetPixelIndex(x, y)); }
