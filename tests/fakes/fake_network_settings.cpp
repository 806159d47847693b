// Recording fake of the network settings (screens/management/
// network_settings.cpp): tests fill gNetConf themselves; the load is logged.
#include "screens/management/network_settings.h"
#include "tests/fakes/call_log.h"

NetConf gNetConf{};

void SysScr_LoadNetworkConf() { FakeCalls_Record("SysScr_LoadNetworkConf"); }
