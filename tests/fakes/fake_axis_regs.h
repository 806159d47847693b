// Recording fake of the axis register operations (fake_axis_regs.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <vector>
extern std::vector<int> gFakeControlBit2;  // Card_SetControlBit2 arguments
// Called with each Card_SetControlBit2 argument as it is written (nullptr: none).
extern void (*gFakeControlBit2Hook)(int on);
// What Card_ReadAxisPosition(a) reads (0 by default; not moved by a preset).
extern std::array<int32_t, 5> gFakeAxisPositions;
