// The factory passwords and service code of the test build: fixed values of the right form,
// independent of the build's settings.
#include "core/machine/eeprom.h"
#include "core/machine/factory_passwords.h"
#include "tests/fakes/fake_factory_passwords.h"

const char* Eeprom_FactoryPassword(int level) {
  return level >= 0 && level < PASSWORD_LEVELS ? FAKE_FACTORY_PASSWORDS[level] : "";
}

int Build_ServiceCode() { return FAKE_SERVICE_CODE; }
