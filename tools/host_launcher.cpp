// Host launcher of the controller: the `parse` of the host build. It prepares
// the sandbox that stands in for the board's file system (installation data
// refreshed from data/nand at every start, operator data never overwritten),
// makes the sandbox's "/mnt/nand1-1" the working folder as the watchdog does
// on the board, and then runs the machine half of the start-up sequence.
// The window kit and the screens are not built yet; until they are, the run
// ends after start-up with the message ring printed to standard output.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/machine_state.h"
#include "core/motion_device.h"
#include "core/msg_ring.h"
#include "core/param_table.h"
#include "interp/offsets.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

struct LaunchOptions {
  std::string sandbox = "sandbox";
  std::string data = "data/nand";
};

bool ParseOptions(int argc, char** argv, LaunchOptions& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--sandbox" && i + 1 < argc) {
      opt.sandbox = argv[++i];
    } else if (a == "--data" && i + 1 < argc) {
      opt.data = argv[++i];
    } else {
      std::fprintf(stderr, "usage: parse [--sandbox DIR] [--data DIR]\n");
      return false;
    }
  }
  return true;
}

// Operator data: what the machine's user changes. Installed once, then kept.
bool IsOperatorFile(const std::string& name) {
  return name == "setting" || name == "coordinate" || name == "network.conf" || name == "listworking" ||
         name == "processing" || name == "processing1" || name == "mdiblock" || name.rfind(".break", 0) == 0;
}

// Copies the default NAND contents into the sandbox. Sources that only feed
// the generator (params.txt) are not copied.
void InstallNandData(const fs::path& from, const fs::path& nand) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return;
  for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::path rel = fs::relative(entry.path(), from, ec);
    std::string name = rel.filename().string();
    if (name == "params.txt" || name == "README.md") continue;
    fs::path dst = nand / rel;
    fs::create_directories(dst.parent_path(), ec);
    bool exists = fs::exists(dst, ec);
    if (exists && IsOperatorFile(name)) continue;
    fs::copy_file(entry.path(), dst, fs::copy_options::overwrite_existing, ec);
    if (ec) std::printf("install: cannot copy %s (%s)\n", rel.c_str(), ec.message().c_str());
  }
}

bool PrepareSandbox(const LaunchOptions& opt) {
  std::error_code ec;
  fs::create_directories(opt.sandbox, ec);
  std::string root = fs::absolute(opt.sandbox, ec).lexically_normal().string();
  Path_SetRoot(root);
  if (!Path_PrepareSandbox()) {
    std::printf("sandbox: cannot prepare %s\n", root.c_str());
    return false;
  }
  InstallNandData(opt.data, Path_Map("/mnt/nand1-1"));
  if (::chdir(Path_Map("/mnt/nand1-1").c_str()) != 0) {
    std::printf("sandbox: cannot enter %s\n", Path_Map("/mnt/nand1-1").c_str());
    return false;
  }
  return true;
}

// The machine half of the start-up, in the order of the full sequence.
void StartMachine() {
  Card_Open();
  Card_ReadBoardInfo();
  Param_LoadSettingFile();
  Param_LoadCoordinateFile();
  for (int a = 0; a < AXIS_MAX; ++a) gAxisEnabled[a] = 1;
  Offsets_SelectToolOffsets();
  gFeedOverride = 100;
  gSpindleOverride = 100;
  gRapidOverride = 100;
  gStopRequest = 0;
  gAccessLevel = -1;
  Run_SetPauseRequest(0.0);
  Run_SetState(-1.0);

  char line[96];
  std::snprintf(line, sizeof line, "machine: %d axes, panel type %d", gAxisCount.load(), gPanelType.load());
  Msg_Append(0, line);
}

void PrintRing() {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  int count = Msg_Snapshot(ring);
  int first = count > MSG_RING_SIZE ? count - MSG_RING_SIZE : 0;
  for (int i = first; i < count; ++i) {
    const MsgEntry& e = ring[static_cast<size_t>(i % MSG_RING_SIZE)];
    std::printf("[%s] %s\n", e.source, e.text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions opt;
  if (!ParseOptions(argc, argv, opt)) return 2;
  if (!PrepareSandbox(opt)) return 1;
  StartMachine();
  PrintRing();
  std::fflush(stdout);
  return 0;
}
