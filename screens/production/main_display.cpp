// Display services of the production screen that the machine core and the
// interpreter call: spindle mode, listing lines and the jog text. Callers on
// other threads never take the kit lock: their change is posted to the GUI
// thread, which applies it with the newest values.
#include <atomic>
#include <cstdio>

#include "core/control/jog_moves.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "platform/kit/GUI.h"
#include "platform/kit/TEXT.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "ui/palette.h"

namespace {

constexpr int kManualModeNone = 85;  // no manual mode shown yet

int gSpindleModeShown = -1;
int gJogModeShown = kManualModeNone;
std::atomic<int> gPostedSpindleMode{0};
// One pending post per service: a newer request finds it pending and is
// served by the same call, which reads the newest values.
std::atomic<bool> gListingPostPending{false};
std::atomic<bool> gJogPostPending{false};

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

// Runs fn on the GUI thread: at once there, else posted (never blocking).
void OnGuiThread(void (*fn)(void*)) {
  if (GUI_IsGuiThread()) {
    fn(nullptr);
  } else {
    GUI_PostCall(fn, nullptr);
  }
}

// The same, coalesced: while a post is pending, no second one is queued.
void OnGuiThreadOnce(void (*fn)(void*), std::atomic<bool>& pending) {
  if (GUI_IsGuiThread()) {
    fn(nullptr);
    return;
  }
  if (pending.exchange(true, std::memory_order_acq_rel)) return;
  if (GUI_PostCall(fn, nullptr) != 0) pending.store(false, std::memory_order_release);
}

void ShowWidget(int id, bool shown) {
  if (shown) {
    WM_ShowWindow(Item(id));
  } else {
    WM_HideWindow(Item(id));
  }
}

void ShowSpindleModeNow(void*) {
  if (gMainScr.window == 0) return;
  const int mode = gPostedSpindleMode.load(std::memory_order_acquire);
  const GUI_FONT* font = mode == 2 ? &GUI_Font18_ASCII : &GUI_Font24B_ASCII;
  TEXT_SetFont(Item(MAIN_ID_PROG_SPEED), font);
  if (mode == gSpindleModeShown) return;
  Jog_ZeroSpindleAxis();
  TEXT_SetFont(Item(MAIN_ID_ACTUAL_SPEED), font);
  TEXT_SetText(Item(MAIN_ID_SPINDLE_LABEL), Lang_Text(mode == 2 ? TEXT_SPINDLE_STEP_LABEL : (mode == 1 ? TEXT_SPINDLE_AXIS_LABEL : TEXT_SPINDLE_LABEL)));
  // Only a shown row of an axis: another index would name another widget.
  const int s = gSpindleAxis.load(std::memory_order_relaxed);
  if (s >= 0 && s < gAxisCount.load(std::memory_order_relaxed) && s < MAIN_POSITION_ROWS) {
    // The row shows only on the normal screen, as the position rows do.
    const bool shown = mode != 1 && Param_Get(PARAM_TOOLPATH_VIEW) == 0.0;
    for (int base : {MAIN_ID_LETTER_0, MAIN_ID_MARKER_0, MAIN_ID_SECOND_VALUE_0, MAIN_ID_FIRST_VALUE_0,
                     MAIN_ID_ENABLE_0}) {
      ShowWidget(base + s, shown);
    }
  }
  gSpindleModeShown = mode;
}

void ApplyFieldTextsNow(void*) {
  gListingPostPending.store(false, std::memory_order_release);
  if (gMainScr.window == 0) return;
  ListingLines lines;
  int32_t row = 0;
  GcProg_CopyListing(lines, row);
  for (int k = 0; k < MAIN_LISTING_LINES; ++k) {
    TEXT_SetText(gMainScr.listing[static_cast<size_t>(k)], lines[static_cast<size_t>(k)].data());
  }
  MainScr_HighlightField();
}

void ClearFieldsNow(void*) {
  if (gMainScr.window == 0) return;
  for (WM_HWIN h : gMainScr.listing) TEXT_SetText(h, "");
  MainScr_AxisRows();
}

void SetJogTexts(int mode) {
  const WM_HWIN value = Item(MAIN_ID_JOG_VALUE);
  char text[24];
  if (mode == MODE_STEP) {
    static constexpr const char* kSteps[] = {"0.001", "0.01", "0.1", "1"};
    const int i = gJogStepIndex.load(std::memory_order_relaxed);
    if (i >= 0 && i < 4) {
      std::snprintf(text, sizeof text, "%s", kSteps[i]);
    } else {
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(gJogCustomStep.load(std::memory_order_relaxed)));
    }
    TEXT_SetText(Item(MAIN_ID_JOG_LABEL), Lang_Text(TEXT_JOG_STEP_LABEL));
  } else {
    std::snprintf(text, sizeof text, "%d%%", gRapidOverride.load(std::memory_order_relaxed));
    TEXT_SetText(Item(MAIN_ID_JOG_LABEL), Lang_Text(TEXT_RAPID_OVERRIDE_LABEL));
  }
  TEXT_SetTextColor(value, GUI_WHITE);
  TEXT_SetText(value, text);
}

void JogOverrideTextNow(void*) {
  gJogPostPending.store(false, std::memory_order_release);
  if (gMainScr.window == 0) return;
  const int mode = gMachineModeAfterRun.load(std::memory_order_relaxed);
  if (gMainScr.focus == 2) {
    SetJogTexts(mode);
    Io_SetEncoderCount(2);
    gMainScr.editing = 0;
    gMainScr.subState = MAIN_SUB_IDLE;
  } else {
    TEXT_SetTextColor(Item(MAIN_ID_JOG_VALUE), GUI_WHITE);
    if (mode == MODE_STEP && gJogModeShown != MODE_STEP) {
      // Step jog just entered: its step size takes the focus.
      gMainScr.focus = 2;
      Io_SetEncoderCount(2);
      MainScr_Refresh();
    }
    SetJogTexts(mode);
  }
  if (mode == MODE_JOG || mode == MODE_STEP) Card_ApplyAxisAccel(-1);
  gJogModeShown = mode;
}

}  // namespace

void MainScr_ShowSpindleMode(int mode) {
  gPostedSpindleMode.store(mode, std::memory_order_release);
  OnGuiThread(ShowSpindleModeNow);
}

void MainScr_SetCoordMode(int mode) { MainScr_ShowSpindleMode(mode); }

void MainScr_ReapplyItemFont(int item) {
  if (gMainScr.window == 0) return;
  if (item == MAIN_ITEM_PROG_FEED) TEXT_SetFont(Item(item), &GUI_Font24B_ASCII);
}

void MainScr_ApplyFieldTexts() { OnGuiThreadOnce(ApplyFieldTextsNow, gListingPostPending); }

void MainScr_HighlightField() {
  if (gMainScr.window == 0) return;
  ListingLines lines;
  int32_t row = 0;
  GcProg_CopyListing(lines, row);
  if (row == gMainScr.listingShownRow) return;
  gMainScr.listingShownRow = row;
  for (int k = 0; k < MAIN_LISTING_LINES; ++k) {
    const bool current = row == k + 1;
    TEXT_SetBkColor(gMainScr.listing[static_cast<size_t>(k)], current ? PALETTE_HIGHLIGHT : GUI_BLACK);
    TEXT_SetTextColor(gMainScr.listing[static_cast<size_t>(k)], current ? GUI_WHITE : PALETTE_LISTING_GREEN);
  }
}

void MainScr_ClearFields() {
  GcProg_ClearListing();
  OnGuiThread(ClearFieldsNow);
}

void MainScr_JogOverrideText() { OnGuiThreadOnce(JogOverrideTextNow, gJogPostPending); }
