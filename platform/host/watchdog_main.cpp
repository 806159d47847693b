// The restart guard of the host build: `watchdog --sandbox DIR` guards the
// controller of that sandbox (the board's guard takes no options). Without
// the option it refuses to run: the host root is never "/".
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "watchdog/check_pid.h"

int main(int argc, char** argv) {
  std::string root;
  if (argc == 3 && std::string_view(argv[1]) == "--sandbox") root = argv[2];
  std::error_code ec;
  if (root.empty() || !std::filesystem::is_directory(root, ec)) {
    std::fprintf(stderr, "usage: watchdog --sandbox DIR (an existing sandbox folder)\n");
    return 2;
  }
  Path_SetRoot(std::filesystem::absolute(root, ec).lexically_normal().string());
  Watchdog_Run([] { return true; });
}
