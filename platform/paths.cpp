// Sandbox path mapping for the host build (see paths.h).
#include "platform/paths.h"


#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {
std::string gRoot;  // written once before threads start, then read only
}

void Path_SetRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  gRoot = std::move(root);
}

const std::string& Path_Root() { return gRoot; }

namespace {

// Lexical normalisation: empty and "." parts dropped, ".." takes back the
// part before it; a trailing '/' is kept. A relative path stays relative.
// False when ".." climbs above the start ("/" or the working folder).
bool Normalise(std::string_view path, std::string& out) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out.append(parts[k]);
  }
  if (!parts.empty() && path.back() == '/') out += '/';
  if (out.empty()) out = ".";
  return true;
}

bool UnderRoot(std::string_view path) {
  return path.size() >= gRoot.size() && path.substr(0, gRoot.size()) == gRoot &&
         (path.size() == gRoot.size() || path[gRoot.size()] == '/');
}

std::string Refuse(std::string_view targetPath) {
  std::printf("path refused (leaves the sandbox): %.*s\n", static_cast<int>(targetPath.size()), targetPath.data());
  std::fflush(stdout);
  return std::string();
}

}  // namespace

std::string Path_Map(std::string_view targetPath) {
  if (targetPath.empty() || gRoot.empty()) return std::string(targetPath);
  std::string normal;
  if (targetPath.front() != '/') {
    // Relative to the working folder, which lies inside the sandbox.
    return Normalise(targetPath, normal) ? std::string(targetPath) : Refuse(targetPath);
  }
  // Already mapped (a caller passed a host path back in): only the part
  // below the root is checked.
  std::string_view below = UnderRoot(targetPath) ? targetPath.substr(gRoot.size()) : targetPath;
  if (below.empty()) return gRoot;
  if (!Normalise(below, normal)) return Refuse(targetPath);
  return gRoot + normal;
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
      "/sys/class/net/eth0", "/sys/class/net/wlan0", "/tmp", "/sim", "/etc/init.d", "/usr/local/samba/lib"};
  std::error_code ec;
  for (const char* d : kDirs) {
    std::filesystem::create_directories(Path_Map(d), ec);
    if (ec) return false;
  }
  return true;
}

bool Path_IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find('/', i);
    if (j == std::string_view::npos) j = name.size();
    if (name.substr(i, j - i) == "..") return false;
    i = j + 1;
  }
  return true;
}
