// Host devices and simulated card for the controller's process (see
// host_start.h).
#include "platform/host_start.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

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
}
