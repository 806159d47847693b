// The factory access passwords and the service code: settings of the build,
// chosen when the controller is set up, reached only through these accessors.
#pragma once

#include "core/machine/eeprom.h"

// The factory password of a level (six digits, a setting of the build); ""
// for another level. Any thread.
const char* Eeprom_FactoryPassword(int level);

// The service code that allows forcing outputs (six digits, 0..999999).
// Any thread. Never printed or logged.
int Build_ServiceCode();
