// The desktop window's procedure: the end of every key no widget consumed.
#include "core/motion/motion_device.h"
#include "ui/app_main.h"
#include "ui/key_commands.h"

void App_DesktopProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_KEY: {
      const auto* info = static_cast<const WM_KEY_INFO*>(msg->Data.p);
      if (!info) return;
      if (info->PressedCnt == 1) Io_SetDriverSwitch(1);
      KeyCmd_Dispatch(info->Key, info->PressedCnt);
      return;
    }
    case WM_PAINT:
      return;  // the program never paints the desktop
    default:
      WM_DefaultProc(msg);
  }
}
