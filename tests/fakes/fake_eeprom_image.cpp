// Fake of the EEPROM image module for tests of its users: the passwords in
// force, which the test sets.
#include "core/machine/eeprom.h"
#include "tests/fakes/call_log.h"
#include "core/machine/eeprom_image.h"

char gAccessPasswords[PASSWORD_LEVELS][PASSWORD_SIZE] = {};

// The saver thread's body ends at once; the start-up load is only logged.
void* Eeprom_SaverThread(void*) { return nullptr; }
int Eeprom_LoadAtStart() {
  FakeCalls_Record("Eeprom_LoadAtStart");
  return 0;
}
