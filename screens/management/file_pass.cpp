// The file manager's values in the main loop's pass (see file_pass.h).
#include "screens/management/file_pass.h"

#include <cstdio>
#include <string>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/TEXT.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_window.h"
#include "screens/management/program_editor.h"
#include "ui/app_main.h"
#include "ui/popup.h"

namespace {

// Three decimals, so 12.5 shows as 12.500; snprintf cuts a longer text to the buffer.
void FileText(int id, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  TEXT_SetText(WM_GetDialogItem(gScreenWindow[SCREEN_FILES], id), buf);
}

}  // namespace

void FileMgr_PassValues() {
  const bool skipSpindle = Param_Int(PARAM_SPINDLE_MODE) == 1;
  // Item ids and parameter numbers are both a first number plus the axis, so AXIS_MAX bounds them
  // even if the count is larger.
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) {
    // The spindle's axis is passed over in this mode: its two fields keep the text they had.
    if (skipSpindle && a == gSpindleAxis.load()) continue;
    FileText(FILES_ID_ABS_VALUE_0 + a, Param_Get(PARAM_MACHINE_POS + a));
    FileText(FILES_ID_REL_VALUE_0 + a, Param_Get(PARAM_CURRENT_POS + a));
  }
}

int FileMgr_ScanRequest() { return FILES_SUB_SCAN_OPEN; }

// Read-only is set again on every call, so following needs no separate start.
void FileMgr_EditorFollowsRun(int line) {
  Editor_GotoLine(line, 0);
  Editor_SetSidePanel(1);
  MULTIEDIT_SetReadOnly(Popup_EditorWidget(), 1);
}
