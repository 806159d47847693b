// The live edit of the production screen: the encoder count applied at once
// to the override being edited, or moving the selection of the history list;
// and the setters of the override keys.
#include <algorithm>
#include <cstdio>

#include "core/control/io_outputs.h"
#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "screens/production/history.h"
#include "screens/production/main_pages.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr int kFeedMax = 120;
constexpr int kSpindleMax = 150;
constexpr int kRapidMax = 120;
constexpr uint32_t kSpindleAnalogueMask = 0x1000000;

void ShowPercent(int id, int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", v);
  TEXT_SetText(WM_GetDialogItem(gMainScr.window, id), text);
}

bool SpindleIsAxis() { return Param_Int(PARAM_SPINDLE_MODE) == 1; }

void ApplySpindle(int v) {
  if (SpindleIsAxis()) {
    Card_SetAxisFeedPeriod(gSpindleAxis.load(std::memory_order_relaxed), Card_PeriodOfPercent(v));
  } else {
    // The analogue spindle value is computed again with the new override.
    Io_WriteOutputs(kSpindleAnalogueMask, 0, gSpindleSpeed.load(std::memory_order_relaxed));
  }
}

void ApplyRapid(int v) {
  const int spindle = SpindleIsAxis() ? gSpindleAxis.load(std::memory_order_relaxed) : -1;
  const uint32_t period = Card_PeriodOfPercent(v);
  for (int a = 0; a < gAxisCount.load(std::memory_order_relaxed); ++a) {
    if (a != spindle) Card_SetAxisFeedPeriod(a, period);
  }
}

// The count clamped to 0..max; a count outside is written back.
int ClampedCount(int max) {
  const int count = gEncoderCount.load(std::memory_order_relaxed);
  const int v = std::clamp(count, 0, max);
  if (v != count) Io_SetEncoderCount(v);
  return v;
}

// The history page follows the count with its selected row; with no row
// listed nothing is selected. A modal box keeps the list as it is.
void TrackHistoryRow() {
  if (gMainScr.historyRows <= 0) return;
  const int v = ClampedCount(gMainScr.historyRows - 1);
  if (Popup_MessageBoxesOpen() > 0) return;
  const WM_HWIN list = WM_GetDialogItem(gMainScr.window, MAIN_ID_HISTORY_LIST);
  LISTVIEW_SetSel(list, v);
  WM_SetFocus(list);
}

}  // namespace

void MainScr_EditOverride() {
  if (gMainScr.focus >= MAIN_PAGE_FIRST) {
    if (Softkey_GetMenu() == SOFTKEY_MENU_HISTORY) TrackHistoryRow();
    return;
  }
  // Only an edit started by Activate changes an override: the Right arrow
  // alone must not apply the idle count (the focus index) as a percentage.
  if (gMainScr.editing != 1) return;
  if (gMainScr.focus == 0) {
    const int v = ClampedCount(kFeedMax);
    if (v == gFeedOverride.load()) return;
    gFeedOverride = v;
    ShowPercent(MAIN_ID_FEED_OVERRIDE, v);
    Card_SetFeedPeriod(Card_PeriodOfPercent(v));
  } else if (gMainScr.focus == 1) {
    const int v = ClampedCount(kSpindleMax);
    if (v == gSpindleOverride.load()) return;
    gSpindleOverride = v;
    ShowPercent(MAIN_ID_SPINDLE_OVERRIDE, v);
    ApplySpindle(v);
  } else if (gMainScr.focus == 2) {
    const int v = ClampedCount(kRapidMax);
    if (v == gRapidOverride.load()) return;
    gRapidOverride = v;
    ShowPercent(MAIN_ID_JOG_VALUE, v);
    ApplyRapid(v);
  }
}

void MainScr_SetFeedOverride(int percent) {
  const int v = std::clamp(percent, 0, kFeedMax);
  const int old = gFeedOverride.load();
  Card_RampOverride(old, v, old, v, 0, 0);
  gFeedOverride = v;
  ShowPercent(MAIN_ID_FEED_OVERRIDE, v);
}

void MainScr_SetSpindleOverride(int percent) {
  const int v = std::clamp(percent, 0, kSpindleMax);
  gSpindleOverride = v;
  ShowPercent(MAIN_ID_SPINDLE_OVERRIDE, v);
  ApplySpindle(v);
}
