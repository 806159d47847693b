// The network share's mount: one command in the background, host and share
// name each one quoted argument, the account in a root-only credentials file.
#include "screens/management/share_mount.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <string>

#include "core/machine/text_numbers.h"
#include "core/periph/net_status.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "share_account.h"

namespace {
constexpr const char* kCredentials = "/etc/share-credentials";
constexpr size_t kHostMax = 63;
}  // namespace

bool Share_IsValidHost(const char* host) {
  if (host == nullptr) return false;
  const std::string_view h(host);
  if (h.empty() || h.size() > kHostMax || h.front() == '-' || h.front() == '.') return false;
  for (char c : h) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  }
  return true;
}

bool FileMgr_MountShare(const char* host) {
  if (!Share_IsValidHost(host)) {
    std::printf("share host refused; the share is not mounted\n");
    std::fflush(stdout);
    return false;
  }
  const std::string account = std::string("username=") + SHARE_USER + "\npassword=" + SHARE_PASSWORD + "\n";
  // Private from its first byte on: the temporary file is made with 0600.
  if (!File_WriteWholeMode(kCredentials, account.data(), account.size(), 0600)) {
    std::printf("share credentials not written; the share is not mounted\n");
    std::fflush(stdout);
    return false;
  }
  Shell_Run("mount -t cifs //{}/{} /share -o credentials=/etc/share-credentials,iocharset=cp936 &",
            {ShArg(host), ShArg(Lang_Text(TEXT_SHARE_NAME))});
  return true;
}

bool FileMgr_MountConfiguredShare() {
  constexpr const char* kNetworkConf = "/mnt/nand1-1/network.conf";
  constexpr int kShareHostLine = 4;
  char host[NET_LINE_MAX + 1] = {};
  Net_ReadFileLine(host, sizeof host, kNetworkConf, kShareHostLine);
  return FileMgr_MountShare(host);
}
