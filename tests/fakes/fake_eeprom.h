// Recording fake of the EEPROM (fake_eeprom.cpp): a 1024-byte image in memory.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

extern std::array<uint8_t, 1024> gFakeEeprom;
extern int gFakeEepromWrites;

// Every transfer that reached the image, in order (one entry per byte of an
// Eeprom_WriteBytes), and a cut-off: after that many transfers the supply is
// gone and every later write is dropped (-1: never).
struct FakeEepromWrite {
  int offset;
  std::vector<uint8_t> bytes;
};
extern std::vector<FakeEepromWrite> gFakeEepromLog;
extern int gFakeEepromCutAfter;
// Called with the offset before each Eeprom_Write reaches the image (null:
// none), so a test can act between the saver's checks and its marker writes.
extern std::atomic<void (*)(int)> gFakeEepromWriteProbe;
void FakeEeprom_Reset(uint8_t fill = 0xFF);  // image, counters, log, cut-off

// Recording power-fail handler: counts SIGIOs and calls the hook a test set
// (inside the signal handler).
extern std::atomic<int> gFakePowerFailCalls;
extern std::atomic<void (*)(int)> gFakePowerFailHook;

// Eeprom_StoreProgramPath's argument, as given.
extern std::string gFakeEepromStoredPath;
