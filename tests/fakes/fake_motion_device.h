// Recording fake of the motion device (fake_motion_device.cpp).
#pragma once
#include <atomic>
#include <string>
#include <vector>
// What the next Card_ReadBoardInfo() puts into gAxisCount (3 by default).
extern std::atomic<int> gFakeBoardAxisCount;
extern std::atomic<int> gFakeReadBoardInfoCalls;
extern std::vector<int> gFakeDriverSwitch;  // Io_SetDriverSwitch arguments
// What Card_CountersFault() answers ("" by default).
extern std::string gFakeCountersFault;
extern std::string gFakeCountersName;  // what Card_CountersName() answers
