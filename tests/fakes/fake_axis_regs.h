// Recording fake of the axis register operations (fake_axis_regs.cpp).
#pragma once
#include <vector>
extern std::vector<int> gFakeControlBit2;  // Card_SetControlBit2 arguments
