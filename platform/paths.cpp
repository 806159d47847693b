// Sandbox path mapping for the host build (see paths.h).
#include "platform/paths.h"

#include <filesystem>
#include <system_error>

namespace {
std::string gRoot;  // written once before threads start, then read only
}

void Path_SetRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  gRoot = std::move(root);
}

const std::string& Path_Root() { return gRoot; }

std::string Path_Map(std::string_view targetPath) {
  if (targetPath.empty() || targetPath.front() != '/' || gRoot.empty()) return std::string(targetPath);
  // Already mapped (a caller passed a host path back in): leave it alone.
  if (targetPath.size() >= gRoot.size() && targetPath.substr(0, gRoot.size()) == gRoot &&
      (targetPath.size() == gRoot.size() || targetPath[gRoot.size()] == '/'))
    return std::string(targetPath);
  std::string out = gRoot;
  out.append(targetPath);
  return out;
}

std::string Path_Unmap(std::string_view hostPath) {
  if (gRoot.empty()) return std::string(hostPath);
  if (hostPath.size() >= gRoot.size() && hostPath.substr(0, gRoot.size()) == gRoot &&
      (hostPath.size() == gRoot.size() || hostPath[gRoot.size()] == '/')) {
    std::string rest(hostPath.substr(gRoot.size()));
    return rest.empty() ? std::string("/") : rest;
  }
  return std::string(hostPath);
}

bool Path_PrepareSandbox() {
  static constexpr const char* kDirs[] = {
      "/mnt/nand1-1", "/local", "/share", "/dev", "/dev/input", "/etc", "/proc",
      "/sys/class/net/eth0", "/sys/class/net/wlan0", "/tmp"};
  std::error_code ec;
  for (const char* d : kDirs) {
    std::filesystem::create_directories(Path_Map(d), ec);
    if (ec) return false;
  }
  return true;
}
