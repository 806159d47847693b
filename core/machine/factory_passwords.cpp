// The factory access passwords and the service code: settings of the build,
// chosen when the controller is set up, reached only through these accessors.
#include "core/machine/factory_passwords.h"

#include "core/machine/eeprom.h"
#include "factory_password_values.h"  // generated from cmake/factory_passwords.h.in

const char* Eeprom_FactoryPassword(int level) {
  return level >= 0 && level < PASSWORD_LEVELS ? FACTORY_PASSWORDS[level] : "";
}

static_assert(SERVICE_CODE >= 0 && SERVICE_CODE <= 999999);
int Build_ServiceCode() { return SERVICE_CODE; }
