// Recording fake of the outputs module (fake_io_outputs.cpp).
#pragma once
#include <atomic>
extern std::atomic<int> gFakeAlarmOutputsOn;
extern std::atomic<int> gFakeAlarmOutputsOff;
