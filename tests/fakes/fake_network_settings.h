// fake_network_settings.cpp: the settings its load leaves, set by tests.
#pragma once

#include "screens/management/network_settings.h"

extern NetConf gFakeNetConf;
