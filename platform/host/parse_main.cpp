// The controller's process entry on the host build: `parse --sandbox DIR`.
// The sandbox that stands in for the board's file system is the option's
// existing folder; without it (or with any other argument) the controller
// refuses to run and creates nothing, so the host root is never "/". Then,
// as on the board, the single-instance lock is the first step; then the
// devices that live with the process and the simulated card, and App_Main,
// which never returns. Each new line of the operator message ring is
// mirrored to standard output (no secret ever enters the ring). Its threads
// take their real-time policies only when CNC_REALTIME=1 asks for them (the
// board's controller always does).
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "core/machine/msg_ring.h"
#include "platform/clock.h"
#include "platform/host_start.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "ui/app_main.h"

namespace {

constexpr int64_t kMirrorPeriodMs = 50;

// The sandbox root from "--sandbox DIR", absolute and normalised; "" (with
// one printed line) when the option is missing, names no folder, or comes
// with any other argument.
std::string SandboxRoot(int argc, char** argv) {
  std::error_code ec;
  if (argc != 3 || std::string_view(argv[1]) != "--sandbox" || *argv[2] == '\0' ||
      !std::filesystem::is_directory(argv[2], ec)) {
    std::fprintf(stderr, "usage: parse --sandbox DIR (an existing sandbox folder; the host build never runs on /)\n");
    return {};
  }
  return std::filesystem::absolute(argv[2], ec).lexically_normal().string();
}

// Prints the ring's lines as they come, oldest first. A poll of the ring
// rather than a hook in it: no appending thread (the control loop among
// them) ever waits for the terminal.
void MirrorRing() {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  int shown = 0;
  for (;;) {
    const int count = Msg_Snapshot(ring);
    if (count < shown) shown = 0;  // the count stepped back by whole turns
    for (int i = std::max(shown, count - MSG_RING_SIZE); i < count; ++i) {
      const MsgEntry& e = ring[static_cast<size_t>(i % MSG_RING_SIZE)];
      std::printf("ring: [%.*s] %.*s\n", MSG_SOURCE_SIZE, e.source, MSG_TEXT_SIZE, e.text);
    }
    if (count != shown) std::fflush(stdout);
    shown = count;
    Clock_SleepMs(kMirrorPeriodMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = SandboxRoot(argc, argv);
  if (root.empty()) return 2;
  Path_SetRoot(root);
  if (!InstanceLock_Take("/parse.lock")) return 1;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The board's controller always runs its threads at their real-time
  // policies; on a development machine only when asked.
  HostStart_AskRealtime(HostStart_RealtimeInEnvironment(), "CNC_REALTIME=1");
  if (!HostStart_PrepareDevices()) return 1;
  HostStart_BootCard(CardCounters::Kept);
  std::thread(MirrorRing).detach();
  App_Main();
}
