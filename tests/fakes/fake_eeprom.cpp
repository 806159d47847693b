// Recording fake of the EEPROM: writes land in an in-memory image.
#include <cstring>

#include "core/eeprom.h"
#include "tests/fakes/fake_eeprom.h"

std::array<uint8_t, 1024> gFakeEeprom{};
int gFakeEepromWrites = 0;

int Eeprom_Write(const void* data, int offset, int length) {
  if (offset < 0 || length < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) > gFakeEeprom.size())
    return -1;
  std::memcpy(gFakeEeprom.data() + offset, data, static_cast<size_t>(length));
  ++gFakeEepromWrites;
  return 0;
}

std::atomic<int> gFakePowerFailCalls{0};
std::atomic<void (*)(int)> gFakePowerFailHook{nullptr};

void Eeprom_PowerFailHandler(int sig) {
  if (void (*hook)(int) = gFakePowerFailHook.load()) hook(sig);
  ++gFakePowerFailCalls;
}
