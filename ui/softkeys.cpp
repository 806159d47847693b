// The softkey bar over the table of its 28 menus (menu 0's cells, the
// screen choice, are softkey_actions.cpp's; the screens register the
// others'): selecting a menu relabels the six keys and lights one, the page
// key flips to the second six cells, and a softkey runs its cell's action
// with the cell index.
#include "ui/softkeys.h"

#include "interp/parse/lang_texts.h"
#include "platform/kit/BUTTON.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/screen_table.h"
#include "ui/softkey_actions.h"

std::atomic<int> gSoftkeyMenu{-1};
std::atomic<int> gSoftkeyPage{0};
std::atomic<int> gSoftkeySelected{SOFTKEY_KEY_NONE};

// Constant-initialised, so cells registered while the program loads (the
// tests' screen fakes) find it ready.
constinit std::array<SoftkeyMenu, SOFTKEY_MENU_COUNT> gSoftkeyMenus{{
    {SOFTKEY_TEXT_SCREENS, {Softkey_ChooseScreen, Softkey_ChooseScreen, Softkey_ChooseScreen, Softkey_ChooseScreen,
                            Softkey_ChooseScreen, Softkey_ChooseScreen}},
    {SOFTKEY_TEXT_MAIN, {}},
    {SOFTKEY_TEXT_FILES, {}},
    {SOFTKEY_TEXT_EDITOR, {}},
    {SOFTKEY_TEXT_SPARE, {}},
    {SOFTKEY_TEXT_SPARE2, {}},
    {SOFTKEY_TEXT_MDI, {}},
    {SOFTKEY_TEXT_PARAMS, {}},
    {SOFTKEY_TEXT_PORTS, {}},
    {SOFTKEY_TEXT_TEACH_IN, {}},
    {SOFTKEY_TEXT_SPARE, {}},
    {SOFTKEY_TEXT_PROBE, {}},
    {SOFTKEY_TEXT_GO_ZERO, {}},
    {SOFTKEY_TEXT_HOMING, {}},
    {SOFTKEY_TEXT_SET_ZERO, {}},
    {SOFTKEY_TEXT_START_LINE, {}},
    {SOFTKEY_TEXT_IO, {}},
    {SOFTKEY_TEXT_WCS, {}},
    {SOFTKEY_TEXT_CENTRE2, {}},
    {SOFTKEY_TEXT_CENTRE3, {}},
    {SOFTKEY_TEXT_MDI, {}},
    {SOFTKEY_TEXT_SYSTEM, {}},
    {SOFTKEY_TEXT_HISTORY, {}},
    {SOFTKEY_TEXT_WORKLIST, {}},
    {SOFTKEY_TEXT_TEACH_FILES, {}},
    {SOFTKEY_TEXT_TEACH_STEPS, {}},
    {SOFTKEY_TEXT_TEACH_PARAMS, {}},
    {SOFTKEY_TEXT_TEACH_PARAMS2, {}},
}};

std::array<WM_HWIN, SOFTKEY_KEYS> gSoftkeyButtons{};
WM_HWIN gSoftkeyPrev = 0;
WM_HWIN gSoftkeyNext = 0;

namespace {

constexpr const char* kPrevGlyph = "\xC9\xD1";
constexpr const char* kNextGlyph = "\xD3\xD3";

bool ValidMenu(int m) { return m >= 0 && m < SOFTKEY_MENU_COUNT; }

bool HasSecondPage(int m) { return Lang_Text(gSoftkeyMenus[static_cast<size_t>(m)].textBase + SOFTKEY_KEYS)[0] != 0; }

// Labels of the shown page, the selected cell pressed, the previous-page glyph.
void LabelPage(int m, int selected) {
  const int page = gSoftkeyPage.load();
  const int base = gSoftkeyMenus[static_cast<size_t>(m)].textBase;
  for (int i = 0; i < SOFTKEY_KEYS; ++i) {
    const int cell = page * SOFTKEY_KEYS + i;
    WM_HWIN b = gSoftkeyButtons[static_cast<size_t>(i)];
    BUTTON_SetText(b, Lang_Text(base + cell));
    BUTTON_SetPressed(b, cell == selected ? 1 : 0);
    WM_EnableWindow(b);
  }
  BUTTON_SetText(gSoftkeyPrev, m < 1 ? "" : kPrevGlyph);
}

WM_HWIN MakeButton(int x, int width, int id) {
  WM_HWIN b = BUTTON_CreateEx(x, 555, width, 44, 0, WM_CF_SHOW | WM_CF_MEMDEV | WM_CF_STAYONTOP, 0, id);
  BUTTON_SetFont(b, &FontGb24);
  BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
  BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, PALETTE_PRESSED);
  BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, PALETTE_BUTTON_FACE);
  return b;
}

}  // namespace

void Softkey_CreateBar() {
  for (int n = 0; n < SOFTKEY_KEYS; ++n) {
    gSoftkeyButtons[static_cast<size_t>(n)] = MakeButton(29 + 161 * n, 160, SOFTKEY_ID_FIRST + n);
  }
  gSoftkeyPrev = MakeButton(0, 29, SOFTKEY_ID_PREV);
  gSoftkeyNext = MakeButton(995, 29, SOFTKEY_ID_NEXT);
}

void Softkey_SetMenu(int m, int k) {
  if (!ValidMenu(m)) return;
  if (k < SOFTKEY_KEYS) gSoftkeyPage = 0;
  LabelPage(m, k);
  BUTTON_SetText(gSoftkeyNext, "");
  if (k >= SOFTKEY_KEYS || HasSecondPage(m)) BUTTON_SetText(gSoftkeyNext, kNextGlyph);
  gSoftkeySelected = k;
  gSoftkeyMenu = m;
  // The owner lays out its panel: the production screen's follows the screen
  // choice, its pages and their sub-menus, the file manager's storage key
  // its two menus.
  if (const auto shown = Screen_Calls(Screen_MenuOwner(m)).menuShown) shown(m);
}

void Softkey_Dispatch(int n, int state) {
  const int m = gSoftkeyMenu.load();
  if (n < 0 || n >= SOFTKEY_KEYS || state == 0 || !ValidMenu(m)) return;
  const int cell = gSoftkeyPage.load() * SOFTKEY_KEYS + n;
  SoftkeyAction action = gSoftkeyMenus[static_cast<size_t>(m)].cells[static_cast<size_t>(cell)];
  if (action) action(cell);
}

void Softkey_TogglePage(int flag) {
  const int m = gSoftkeyMenu.load();
  if (flag == 0 || !ValidMenu(m)) return;
  BUTTON_SetText(gSoftkeyNext, "");
  if (gSoftkeyPage.load() == 1) {
    gSoftkeyPage = 0;
  } else if (!HasSecondPage(m)) {
    return;
  } else {
    gSoftkeyPage = 1;
  }
  BUTTON_SetText(gSoftkeyNext, kNextGlyph);
  LabelPage(m, gSoftkeySelected.load());
}

void Softkey_SetText(int n, const char* text) {
  if (n < 0 || n >= SOFTKEY_KEYS) return;
  BUTTON_SetText(gSoftkeyButtons[static_cast<size_t>(n)], text ? text : "");
}

void Softkey_SetCells(int menu, const SoftkeyCells& cells) {
  if (ValidMenu(menu)) gSoftkeyMenus[static_cast<size_t>(menu)].cells = cells;
}

void Softkey_SetTextBase(int menu, int base) {
  if (ValidMenu(menu)) gSoftkeyMenus[static_cast<size_t>(menu)].textBase = base;
}

int Softkey_GetMenu() { return gSoftkeyMenu.load(); }
int Softkey_GetSelected() { return gSoftkeySelected.load(); }
