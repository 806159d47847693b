// Host devices and simulated card for the controller's process (see
// host_start.h).
#include "platform/host_start.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/clock.h"

#include "platform/host_devices.h"
#include "platform/paths.h"
#include "platform/pty_ports.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "platform/sim_panel_channel.h"
#include "platform/sim_records.h"
#include "platform/sim_spindle.h"
#include "platform/storage_devices.h"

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

constexpr int64_t kCardStatePeriodMs = 20;

// The card as a viewer or a test outside the process sees it: rewritten
// whole (a temporary file renamed over it) every 20 ms. Lines: "time_us"
// the card's elapsed time, "pos" the position counters of the five axes in
// pulses (read 2/3), "status" read register 0, "fifo" the records not yet
// begun (read 15).
void WriteCardState() {
  const std::string path = Path_Map(SIM_CARD_STATE_PATH);
  const std::string tmp = path + ".tmp";
  for (;;) {
    int64_t us = 0;
    std::array<int32_t, SIM_AXES> pos{};
    unsigned status = 0, fifo = 0;
    SimCard_Update([&](SimCardState& s) {
      us = s.nowUs;
      for (int a = 0; a < SIM_AXES; ++a) pos[static_cast<size_t>(a)] = Sim_Position(s, a);
      status = Sim_ReadWord(s, -1, 0);
      fifo = Sim_ReadWord(s, -1, SIM_REG_FIFO_LEVEL);
    });
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
      std::fprintf(f, "time_us %lld\npos %d %d %d %d %d\nstatus %u\nfifo %u\n", static_cast<long long>(us), pos[0], pos[1],
                   pos[2], pos[3], pos[4], status, fifo);
      if (std::fclose(f) == 0) std::rename(tmp.c_str(), path.c_str());
    }
    Clock_SleepMs(kCardStatePeriodMs);
  }
}

}  // namespace

void HostStart_BootCard() {
  SimCardConfig cfg;
  cfg.time = SimTime::Real;
  SimCard_Reset(cfg);
  SimRecords_Install();
  SimIo_Install();
  SimSpindle_Install();
  SimMoves_Install();
  SimPanel_Install();
  SimCard_OpenPanelChannel();  // sim/panel: the viewer's panel
  std::thread(WriteCardState).detach();  // sim/card
}
