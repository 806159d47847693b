// Recording fake of the EEPROM (fake_eeprom.cpp): a 1024-byte image in memory.
#pragma once
#include <array>
#include <cstdint>
extern std::array<uint8_t, 1024> gFakeEeprom;
extern int gFakeEepromWrites;

#include <atomic>
// Recording power-fail handler: counts SIGIOs and calls the hook a test set
// (inside the signal handler).
extern std::atomic<int> gFakePowerFailCalls;
extern std::atomic<void (*)(int)> gFakePowerFailHook;
