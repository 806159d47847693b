// The power-fail signal: after Card_Open an injected power failure reaches
// the handler as a real SIGIO, and a handler that reads the card's state
// through Card_ReadReg works while another thread is inside the card.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "core/motion/motion_device.h"
#include "platform/sim_card.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/virtual_clock.h"

namespace {

std::atomic<uint32_t> gSeenState{0};
std::atomic<int> gOnReader{0};
thread_local bool tIsReader = false;

void ReadStateInHandler(int) {
  const int saved = errno;
  gSeenState = Card_ReadReg(motion_registers::POWER_FAIL);
  if (tIsReader) ++gOnReader;
  errno = saved;
}

void SetSigioBlocked(bool blocked) {
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &io, nullptr);
}

bool WaitForCalls(int atLeast) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gFakePowerFailCalls.load() < atLeast) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

TEST(PowerFailSignal, HandlerReadsTheInjectedStateWhileAnotherThreadReads) {
  VirtualClock_Reset();
  SimCard_Reset();
  gMotionFd = 0;
  ASSERT_EQ(Card_Open(), 0);
  gFakePowerFailHook = ReadStateInHandler;
  gOnReader = 0;

  SimCard_InjectPowerFail(0x11);
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(gSeenState.load(), 0x11u);

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    tIsReader = true;
    while (!stop.load()) {
      Card_ReadReg(241);
      ++reads;
    }
  });
  // From here on only the reader can take the signal: its handler then runs
  // between two of the reader's own requests.
  SetSigioBlocked(true);
  while (reads.load() < 100) std::this_thread::yield();
  constexpr int kInjections = 100;
  for (int i = 1; i <= kInjections; ++i) {
    const int before = gFakePowerFailCalls.load();
    SimCard_InjectPowerFail(static_cast<uint16_t>(0x100 + i));
    ASSERT_TRUE(WaitForCalls(before + 1)) << "no SIGIO for injection " << i;
    EXPECT_EQ(gSeenState.load(), static_cast<uint32_t>(0x100 + i));
  }
  stop = true;
  reader.join();
  SetSigioBlocked(false);
  EXPECT_EQ(gOnReader.load(), kInjections);
  gFakePowerFailHook = nullptr;
  SimCard_Reset();
}

}  // namespace
