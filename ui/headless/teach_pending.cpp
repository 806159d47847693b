// Weak stand-ins of names the teach pages call whose modules are being built
// beside them (the safe name check, the circle centre); each real definition
// takes over without a change here, and this file goes once both exist.
#include <string_view>

#include "platform/paths.h"
#include "screens/production/probing.h"

// Refuses what would leave the folder it is joined to.
[[gnu::weak]] bool Path_IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name == ".." || name.find("../") != std::string_view::npos || name.substr(name.size() >= 3 ? name.size() - 3 : 0) == "/..") {
    return false;
  }
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// No centre: the generator writes an arc as its straight fallback meanwhile.
[[gnu::weak]] int Probe_CircleCentre(float, float, float, float, float, float, float&, float&) { return 0; }
