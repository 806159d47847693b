// Recording fake of the motion device (fake_motion_device.cpp).
#pragma once
#include <atomic>
#include <vector>
// What the next Card_ReadBoardInfo() puts into gAxisCount (3 by default).
extern std::atomic<int> gFakeBoardAxisCount;
extern std::atomic<int> gFakeReadBoardInfoCalls;
extern std::vector<int> gFakeDriverSwitch;  // Io_SetDriverSwitch arguments
