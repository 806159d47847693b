// Recording fake of the axis register operations (fake_axis_regs.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <vector>
extern std::vector<int> gFakeControlBit2;  // Card_SetControlBit2 arguments
// What Card_ReadAxisPosition(a) reads (0 by default; not moved by a preset).
extern std::array<int32_t, 5> gFakeAxisPositions;
