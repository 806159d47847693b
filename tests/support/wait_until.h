// Bounded wait for tests with threads: a test waits for the event it checks
// (another thread has run, a file is written) instead of counting on the
// scheduler, and still ends if the event never comes.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::milliseconds TEST_WAIT_LIMIT{10'000};

// True once pred() holds; false if it still does not after `limit`.
template <class Pred>
bool Test_WaitUntil(Pred pred, std::chrono::milliseconds limit = TEST_WAIT_LIMIT) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}
