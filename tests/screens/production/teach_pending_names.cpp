// Weak stand-ins of names being built beside the teach pages (the focus
// marking records its call); the real definitions take over.
#include <string_view>

#include "tests/fakes/call_log.h"

[[gnu::weak]] int gParamPageCount = 0;
[[gnu::weak]] void MainScr_Refresh() { FakeCalls_Record("MainScr_Refresh"); }
[[gnu::weak]] bool Path_IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}
