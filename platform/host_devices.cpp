// Host device stand-ins (see host_devices.h).
#include "platform/host_devices.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "platform/shell.h"

namespace {

int WriteText(const char* targetPath, const char* text) {
  std::FILE* f = std::fopen(Path_Map(targetPath).c_str(), "w");
  if (!f) return -1;
  bool ok = std::fputs(text, f) >= 0;
  ok = std::fclose(f) == 0 && ok;
  Sys_Sync();
  return ok ? 0 : -1;
}

}  // namespace

int HostDevices_PrepareNetwork() {
  int rc = WriteText("/sys/class/net/eth0/carrier", "1\n");
  if (WriteText("/sys/class/net/wlan0/carrier", "0\n") != 0) rc = -1;
  Shell_SetScriptedOutput("iwconfig wlan0",
                          "wlan0     IEEE 802.11bgn  ESSID:off/any\n"
                          "          Mode:Managed  Access Point: Not-Associated\n");
  return rc;
}

int HostDevices_PrepareCodeReader() {
  std::string path = Path_Map("/dev/input/event1");
  if (::mkfifo(path.c_str(), 0600) == 0) return 0;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) ? 0 : -1;
}
