// The network share's mount: one command in the background, host and share
// name each one quoted argument, the account in a root-only credentials file.
#include "screens/management/share_mount.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "interp/lang_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "share_account.h"

namespace {
constexpr const char* kCredentials = "/etc/share-credentials";
constexpr int kShareNameText = 806;
}  // namespace

void FileMgr_MountShare(const char* host) {
  const std::string account = std::string("username=") + SHARE_USER + "\npassword=" + SHARE_PASSWORD + "\n";
  if (!File_WriteWhole(kCredentials, account.data(), account.size()) ||
      chmod(Path_Map(kCredentials).c_str(), S_IRUSR | S_IWUSR) != 0) {
    std::printf("share credentials not written; the share is not mounted\n");
    std::fflush(stdout);
    return;
  }
  Shell_Run("mount -t cifs //{}/{} /share -o credentials=/etc/share-credentials,iocharset=cp936 &",
            {ShArg(host ? host : ""), ShArg(Lang_Text(kShareNameText))});
}
