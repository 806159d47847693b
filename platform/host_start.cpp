// Host devices and simulated card for the controller's process (see
// host_start.h).
#include "platform/host_start.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/clock.h"

#include "platform/host_devices.h"
#include "platform/paths.h"
#include "platform/pty_ports.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_keep.h"
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "platform/sim_panel_channel.h"
#include "platform/sim_records.h"
#include "platform/sim_spindle.h"
#include "platform/storage_devices.h"
#include "platform/threads.h"

bool HostStart_PrepareDevices() {
  if (!Path_PrepareSandbox()) {
    std::printf("parse: cannot prepare the sandbox %s\n", Path_Root().c_str());
    std::fflush(stdout);
    return false;
  }
  StorageDevices_PrepareEeprom();
  // The tables say which USB disks are plugged in: a restart keeps them.
  std::error_code ec;
  if (!std::filesystem::exists(Path_Map(MOUNT_TABLE_PATH), ec)) StorageDevices_PrepareUsbTables();
  HostDevices_PrepareNetwork();
  HostDevices_PrepareCodeReader();
  HostDevices_PrepareKeyboard();
  HostDevices_PrepareMouse();
  HostDevices_PrepareFramebuffer();
  PtyPorts_Prepare();
  const std::string nand = Path_Map("/mnt/nand1-1");
  if (::chdir(nand.c_str()) != 0) {
    std::printf("parse: cannot enter %s\n", nand.c_str());
    std::fflush(stdout);
    return false;
  }
  return true;
}

namespace {

constexpr int64_t kCardStateLookMs = 50;
constexpr int64_t kCardStateBeatUs = 200000;

struct CardView {
  int64_t us = 0;
  int64_t monoUs = 0;  // the host's monotonic clock at the look
  std::array<int32_t, SIM_AXES> pos{};
  unsigned status = 0;
  unsigned fifo = 0;
  unsigned outputs = 0;
  bool SameBut(const CardView& o) const {
    return pos == o.pos && status == o.status && fifo == o.fifo && outputs == o.outputs;
  }
};

// The card as a viewer or a test outside the process sees it, written whole
// (a temporary file renamed over it). Lines: "time_us" the card's elapsed
// time, "mono_us" the host's CLOCK_MONOTONIC at the look, "pos" the
// position counters of the five axes in pulses (read 2/3), "status" read
// register 0, "fifo" the records not yet begun (read 15), "outputs" the
// output word (read 25/26, bit n-1 = output n). The card is looked at every
// 50 ms and the file written when anything but the time changed, else every
// 200 ms of card time, so a reader that waits for the card to stand still
// sees its time go on. The look and the write are not one step: this thread
// has no real-time policy, and beside real-time threads that keep the cores
// busy the kernel holds it for up to a second between them, so the file
// can be renamed into place long after its look (a run's end line had come,
// the card stood at its end, and the file still showed the look from before
// the move). A reader that waits for what happens after a moment of its own
// takes only looks made after it, by "mono_us".
void WriteCardState() {
  pthread_setname_np(pthread_self(), "card_state");
  const std::string path = Path_Map(SIM_CARD_STATE_PATH);
  const std::string tmp = path + ".tmp";
  std::optional<CardView> written;
  for (;;) {
    CardView v;
    SimCard_Update([&](SimCardState& s) {
      v.us = s.nowUs;
      v.monoUs = Clock_MonoUs();
      for (int a = 0; a < SIM_AXES; ++a) v.pos[static_cast<size_t>(a)] = Sim_Position(s, a);
      v.status = Sim_ReadWord(s, -1, 0);
      v.fifo = Sim_ReadWord(s, -1, SIM_REG_FIFO_LEVEL);
      v.outputs = static_cast<unsigned>(Sim_ReadWord(s, -1, 26)) << 16 | Sim_ReadWord(s, -1, 25);
    });
    const bool due = !written || !v.SameBut(*written) || v.us - written->us >= kCardStateBeatUs;
    if (FILE* f = due ? std::fopen(tmp.c_str(), "w") : nullptr) {
      std::fprintf(f, "time_us %lld\nmono_us %lld\npos %d %d %d %d %d\nstatus %u\nfifo %u\noutputs %u\n",
                   static_cast<long long>(v.us), static_cast<long long>(v.monoUs), v.pos[0], v.pos[1], v.pos[2],
                   v.pos[3], v.pos[4], v.status, v.fifo, v.outputs);
      if (std::fclose(f) == 0 && std::rename(tmp.c_str(), path.c_str()) == 0) written = v;
    }
    Clock_SleepMs(kCardStateLookMs);
  }
}

}  // namespace

void HostStart_BootCard(CardCounters counters) {
  SimCardConfig cfg;
  cfg.time = SimTime::Real;
  SimCard_Reset(cfg);
  SimRecords_Install();
  SimIo_Install();
  SimSpindle_Install();
  SimMoves_Install();
  SimPanel_Install();
  if (counters == CardCounters::Kept) SimKeep_Attach();  // last: it copies what the others moved
  SimCard_OpenPanelChannel();  // sim/panel: the viewer's panel
  std::thread(WriteCardState).detach();  // sim/card
}

void HostStart_AskRealtime(bool asked, const char* howToAsk) {
  Thread_SetRealtimeAsked(asked);
  if (asked) return;
  std::printf("real-time scheduling not asked for: every thread runs at default priority (%s asks for it)\n", howToAsk);
  std::fflush(stdout);
}

bool HostStart_RealtimeInEnvironment() {
  const char* v = std::getenv("CNC_REALTIME");
  return v != nullptr && std::string_view(v) == "1";
}
