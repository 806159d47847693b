// Fake of the manual-motion module (fake_jog.cpp).
#pragma once
#include <cstdint>
#include <deque>

// Input words that the next Jog_WaitControlTick calls put into gInputWord,
// one per tick.
extern std::deque<uint32_t> gFakeTickInputWords;

#include <atomic>
// What Jog_HandwheelRunActive answers (0 unless a test sets it).
extern std::atomic<int> gFakeHandwheelRunActive;
// What Machine_IsBusy answers (0 unless a test sets it).
extern std::atomic<int> gFakeMachineBusy;
// 1: Jog_WaitControlTickBounded finds no tick (the control loop stopped).
extern std::atomic<int> gFakeControlLoopStopped;
