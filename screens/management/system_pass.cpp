// The system screen's serial line (see system_pass.h).
#include "screens/management/system_pass.h"

#include "platform/kit/TEXT.h"
#include "screens/management/system_screen.h"
#include "ui/app_main.h"

void SysScr_ShowSerialLine(const char* line) {
  TEXT_SetText(WM_GetDialogItem(gScreenWindow[SCREEN_SYSTEM], SYSTEM_ID_STATUS_LINE), line);
}
