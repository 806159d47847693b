// Fake of the network status: the link state and the lines of the network
// settings file, set by tests.
#include <cstring>
#include <string>

#include "core/periph/net_status.h"
#include "tests/fakes/call_log.h"

int gFakeNetLink = 0;
std::string gFakeNetConfLine;  // every line of every file reads as this

int Net_LinkState() { return gFakeNetLink; }

int Net_ReadFileLine(char* out, size_t outSize, const char* targetPath, int n) {
  FakeCalls_Record("Net_ReadFileLine", {static_cast<double>(n)});
  if (out == nullptr || outSize == 0 || targetPath == nullptr) return 0;
  const size_t len = std::min(gFakeNetConfLine.size(), outSize - 1);
  std::memcpy(out, gFakeNetConfLine.data(), len);
  out[len] = '\0';
  return 1;
}
