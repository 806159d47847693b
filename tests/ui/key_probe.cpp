// Test program for the viewer test: the real key thread (input mode 1) on a
// sandbox with the simulated card, the window kit on the sandbox framebuffer
// and a desktop procedure that prints every key it gets ("key <code>
// <state>"). Ends on SIGTERM or after 60 s.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/control/panel_scan.h"
#include "core/motion/motion_device.h"
#include "platform/clock.h"
#include "platform/host_devices.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/WM.h"
#include "platform/lcd.h"
#include "platform/paths.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_panel.h"
#include "ui/app_main.h"
#include "ui/key_input.h"
#include "ui/kitport.h"

std::atomic<int32_t> gSpindleTapMode{0};

namespace {

volatile sig_atomic_t gQuit = 0;
void OnSignal(int) { gQuit = 1; }

void DesktopProc(WM_MESSAGE* msg) {
  if (msg->MsgId != WM_KEY) return;
  const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
  std::fprintf(stderr, "key %d %d\n", k->Key, k->PressedCnt);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: key_probe SANDBOX\n");
    return 2;
  }
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::error_code ec;
  Path_SetRoot(std::filesystem::absolute(argv[1], ec).lexically_normal().string());
  if (HostDevices_PrepareKeyboard() != 0) return 1;
  if (!std::filesystem::exists(Path_Map("/dev/fb0"), ec) && HostDevices_PrepareFramebuffer() != 0) return 1;
  SimCardConfig cfg;
  cfg.time = SimTime::Real;
  SimCard_Reset(cfg);
  SimIo_Install();
  SimPanel_Install();
  if (Card_Open() != 0) return 1;
  Card_ReadBoardInfo();
  Card_InitKeyScan();
  gInputMode = INPUT_MODE_KEYBOARDS;
  gScreenIndex = SCREEN_MAIN;
  KitPort_Register();
  GUI_SetDisplayDriver(&gLcdDriver);
  GUI_Init();  // starts the mouse and key threads
  WM_SetCallback(WM_GetDesktopWindow(), DesktopProc);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::fprintf(stderr, "ready\n");
  const int64_t end = Clock_MonoMs() + 60000;
  while (gQuit == 0 && Clock_MonoMs() < end) GUI_X_Delay(100);
  return 0;
}
