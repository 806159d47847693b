// Fake of the EEPROM image module for tests of its users: the passwords in
// force, which the test sets.
#include "core/machine/eeprom.h"

char gAccessPasswords[PASSWORD_LEVELS][PASSWORD_SIZE] = {};
