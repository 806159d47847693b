// Recording fake of the network settings (screens/management/
// network_settings.cpp): tests fill gFakeNetConf themselves; the load is
// logged.
#include "tests/fakes/fake_network_settings.h"

#include "tests/fakes/call_log.h"

NetConf gFakeNetConf{};

const NetConf& SysScr_NetConf() { return gFakeNetConf; }
void SysScr_LoadNetworkConf() { FakeCalls_Record("SysScr_LoadNetworkConf"); }
