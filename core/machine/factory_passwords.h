// The factory access passwords: settings of the build, chosen when the
// controller is set up, reached only through this accessor.
#pragma once

#include "core/machine/eeprom.h"

// The factory password of a level (six digits, a setting of the build); ""
// for another level. Any thread.
const char* Eeprom_FactoryPassword(int level);
