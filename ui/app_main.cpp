// The main loop's shared words (clock text, posted key), the seven screens
// with the switch between them, and the status bar on the top row.
#include "ui/app_main.h"

#include <cstdio>
#include <mutex>

#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/EDIT.h"
#include "ui/palette.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

char gClockText[CLOCK_TEXT_SIZE] = {};

namespace {
std::mutex gClockMutex;
}

void App_SetClockText(const char* text) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  Fmt_CopyTo(gClockText, sizeof gClockText, text ? text : "");
}

void App_CopyClockText(char (&out)[CLOCK_TEXT_SIZE]) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  Fmt_CopyTo(out, sizeof out, gClockText);
}

std::atomic<int> gScreenIndex{-1};
std::array<WM_HWIN, SCREEN_COUNT> gScreenWindow{};
std::array<WM_HWIN, STATUS_FIELD_COUNT> gStatusBar{};

namespace {

// Shows or hides screen k's window for a switch to n.
bool ShowIf(int k, int n) {
  if (k == n) {
    WM_ShowWindow(gScreenWindow[k]);
    return true;
  }
  WM_HideWindow(gScreenWindow[k]);
  return false;
}

// Screen k, just shown by a switch from screen was. Entered from another
// screen it is named the shown one before its menu is selected (whose
// owner lays out its panel for it).
void Enter(int k, int was) {
  const ScreenCalls& calls = Screen_Calls(k);
  const ScreenPlace& place = calls.place;
  if (was != k) {
    if (calls.entered != nullptr) calls.entered();
    gScreenIndex = k;
    if (place.wheelFromZero) Io_SetEncoderCount(0);
  }
  if (place.menu >= 0 && (!place.onEntry || was != k)) Softkey_SetMenu(place.menu, place.menuKey);
}

}  // namespace

void App_ShowScreen(int n) {
  if (n < 0 || n >= SCREEN_COUNT) {
    // Hiding every screen would leave no update to run and only the screen
    // keys to lead back.
    std::printf("screen %d does not exist; the shown screen stays\n", n);
    std::fflush(stdout);
    return;
  }
  const int was = gScreenIndex.load();
  for (int k = 0; k < SCREEN_COUNT; ++k) {
    if (ShowIf(k, n)) Enter(k, was);
  }
  gScreenIndex = n;
}

void App_NameShownScreen(int n) { gScreenIndex = n; }

namespace {

struct StatusFieldSpec {
  int x;
  int width;
  int maxChars;
  const GUI_FONT* font;
  int align;
};

constexpr int kStatusHeight = 44;

const std::array<StatusFieldSpec, STATUS_FIELD_COUNT>& StatusSpecs() {
  static const std::array<StatusFieldSpec, STATUS_FIELD_COUNT> specs{{
      {0, 90, 7, &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER},
      {92, 90, 5, &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER},
      {184, 336, 80, &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER},
      {522, 158, 20, &FontGb24, GUI_TA_HCENTER | GUI_TA_VCENTER},
      {682, 221, 20, &GUI_Font24_ASCII, GUI_TA_HCENTER | GUI_TA_VCENTER},
      {905, 118, 20, &FontGb24, GUI_TA_HCENTER | GUI_TA_VCENTER},
  }};
  return specs;
}

}  // namespace

void StatusBar_Create() {
  for (int i = 0; i < STATUS_FIELD_COUNT; ++i) {
    const StatusFieldSpec& s = StatusSpecs()[static_cast<size_t>(i)];
    WM_HWIN h = EDIT_CreateEx(s.x, 0, s.width, kStatusHeight, 0, WM_CF_SHOW, 0, STATUS_ID_FIRST + i, s.maxChars);
    EDIT_SetFont(h, s.font);
    EDIT_SetTextAlign(h, s.align);
    // Black on grey until the main loop colours a field.
    EDIT_SetBkColor(h, EDIT_CI_DISABLED, PALETTE_GREY);
    EDIT_SetTextColor(h, EDIT_CI_DISABLED, GUI_BLACK);
    WM_DisableWindow(h);
    gStatusBar[static_cast<size_t>(i)] = h;
  }
  EDIT_SetText(gStatusBar[STATUS_MODE], Lang_Text(TEXT_MODE_FIRST));
  EDIT_SetText(gStatusBar[STATUS_RUN], Lang_Text(TEXT_RUN_STATE_FIRST));
}
