// Network status (see net_status.h). Nothing read from a file is ever logged:
// line 1 of network.conf is the Wi-Fi pass phrase.
#include "core/periph/net_status.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/machine/param_table.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/paths.h"
#include "platform/shell.h"

char gWifiEssid[NET_ESSID_SIZE] = {};

namespace {

constexpr size_t kWifiReadMax = 256;

// The reading up to its first line feed.
std::string_view FirstLine(std::string_view s) { return s.substr(0, s.find('\n')); }

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Reads one line of at most NET_LINE_MAX characters into line (its end of
// line kept when it fits) and drops the rest of a longer line, so that line
// numbers stay those of the file. False at the end of the file.
bool ReadLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (line.size() < NET_LINE_MAX) line.push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line.empty();
}

}  // namespace

int Net_GetIfAddr(const char* ifName, char* out, size_t outSize) {
  if (!ifName || !out) return -1;
  size_t len = std::strlen(ifName);
  // A 16+ character name would be cut into another interface's name.
  if (len == 0 || len > NET_IFNAME_MAX) return -1;
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  ifreq req{};
  std::memcpy(req.ifr_name, ifName, len);
  int rc = ::ioctl(s, SIOCGIFADDR, &req);
  ::close(s);
  if (rc != 0 || req.ifr_addr.sa_family != AF_INET) return -1;
  sockaddr_in sin{};
  std::memcpy(&sin, &req.ifr_addr, sizeof sin);
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text)) return -1;
  if (std::strlen(text) + 1 > outSize) return -1;
  std::memcpy(out, text, std::strlen(text) + 1);
  return 0;
}

int Net_GetWifiInfo() {
  std::string essid;
  // The whole line is read so that an unquoted reading can be told apart;
  // the name keeps at most 19 characters.
  if (Shell_Read("iwconfig wlan0 | grep ESSID | cut -d '\"' -f 2", {}, essid, kWifiReadMax) < 0) return 0;
  std::string_view name = FirstLine(essid);
  // Not associated ("ESSID:off/any"): no quoted name, so cut returned the line.
  if (name.find("ESSID:") != std::string_view::npos) name = {};
  Fmt_CopyTo(gWifiEssid, sizeof gWifiEssid, name);

  std::string quality;
  if (Shell_Read("iwconfig wlan0 | grep Signal | cut -d '=' -f 2 | cut -d '/' -f 1", {}, quality, 9) < 0) return 0;
  std::string number(FirstLine(quality));
  return static_cast<int>(std::strtol(number.c_str(), nullptr, 10));
}

int Net_GetCarrier(int which) {
  const char* path = which == 0 ? "/sys/class/net/eth0/carrier" : "/sys/class/net/wlan0/carrier";
  FileCloser f{std::fopen(Path_Map(path).c_str(), "r")};
  if (!f.f) return 0;
  // A downed interface's carrier read fails: only "1" is a link.
  return std::fgetc(f.f) == '1' ? 1 : 0;
}

int Net_ReadFileLine(char* out, size_t outSize, const char* targetPath, int n) {
  if (!out || outSize == 0 || !targetPath || n < 1) return 0;
  FileCloser f{File_OpenRegularStream(targetPath)};
  if (!f.f) return 0;
  std::string line;
  for (int i = 1; i < n; ++i)
    if (!ReadLine(f.f, line)) return 0;
  if (!ReadLine(f.f, line)) return 0;
  std::string_view v(line);
  v = v.substr(0, v.find_first_of("\r\n"));
  Fmt_CopyTo(out, outSize, v);
  return 1;
}

int Net_LinkState() {
  if (Param_Int(PARAM_NET_MODE) < 1) return 0;
  int eth = Net_GetCarrier(0);
  int wlan = Net_GetCarrier(1);
  if (eth == 1 && wlan == 1) return 3;
  if (eth == 1 || wlan == 1) return 1;
  return 0;
}
