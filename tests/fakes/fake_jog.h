// Fake of the manual-motion module (fake_jog.cpp).
#pragma once
#include <cstdint>
#include <deque>

// Input words that the next Jog_WaitControlTick calls put into gInputWord,
// one per tick.
extern std::deque<uint32_t> gFakeTickInputWords;
