// Fake of the network status: the link state, the interface queries and the
// lines of the network settings file, set by tests.
#include <cstring>
#include <map>
#include <string>

#include "core/periph/net_status.h"
#include "platform/fmt.h"
#include "tests/fakes/call_log.h"

int gFakeNetLink = 0;
std::string gFakeNetConfLine;  // every line of every file reads as this
std::map<std::string, std::string> gFakeIfAddrs;  // interface -> address; absent: the query fails
int gFakeCarriers[2] = {0, 0};                    // eth0, wlan0
std::string gFakeWifiEssid;
int gFakeWifiLevel = 0;

char gWifiEssid[NET_ESSID_SIZE] = {};

int Net_LinkState() { return gFakeNetLink; }

int Net_GetIfAddr(const char* ifName, char* out, size_t outSize) {
  FakeCalls_RecordText("Net_GetIfAddr", ifName ? ifName : "");
  const auto it = gFakeIfAddrs.find(ifName ? ifName : "");
  if (it == gFakeIfAddrs.end() || out == nullptr || it->second.size() + 1 > outSize) return -1;
  std::memcpy(out, it->second.c_str(), it->second.size() + 1);
  return 0;
}

int Net_GetWifiInfo() {
  FakeCalls_Record("Net_GetWifiInfo");
  Fmt_CopyTo(gWifiEssid, sizeof gWifiEssid, gFakeWifiEssid);
  return gFakeWifiLevel;
}

int Net_GetCarrier(int which) {
  FakeCalls_Record("Net_GetCarrier", {static_cast<double>(which)});
  return gFakeCarriers[which == 0 ? 0 : 1];
}

int Net_ReadFileLine(char* out, size_t outSize, const char* targetPath, int n) {
  FakeCalls_Record("Net_ReadFileLine", {static_cast<double>(n)});
  if (out == nullptr || outSize == 0 || targetPath == nullptr) return 0;
  const size_t len = std::min(gFakeNetConfLine.size(), outSize - 1);
  std::memcpy(out, gFakeNetConfLine.data(), len);
  out[len] = '\0';
  return 1;
}
