// The softkey bar and the table of its 28 menus: selecting a menu relabels
// the six keys and lights one, the page key flips to the second six cells,
// and a softkey runs its cell's action with the cell index.
#include "ui/softkeys.h"

#include "interp/parse/lang_texts.h"
#include "platform/kit/BUTTON.h"
#include "screens/management/file_manager.h"
#include "screens/production/main_screen.h"
#include "screens/production/teach.h"
#include "ui/palette.h"
#include "ui/softkey_actions.h"

std::atomic<int> gSoftkeyMenu{-1};
std::atomic<int> gSoftkeyPage{0};
std::atomic<int> gSoftkeySelected{SOFTKEY_KEY_NONE};

std::array<WM_HWIN, SOFTKEY_KEYS> gSoftkeyButtons{};
WM_HWIN gSoftkeyPrev = 0;
WM_HWIN gSoftkeyNext = 0;

namespace {

using A = SoftkeyAction;
constexpr A _ = nullptr;

// Six times the same action, then six more cells.
constexpr SoftkeyMenu Row(int base, A a0, A a1, A a2, A a3, A a4, A a5, A a6 = _, A a7 = _, A a8 = _, A a9 = _,
                          A a10 = _, A a11 = _) {
  return SoftkeyMenu{base, {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}};
}
constexpr SoftkeyMenu Six(int base, A a) { return Row(base, a, a, a, a, a, a); }
constexpr SoftkeyMenu Nine(int base, A a) { return Row(base, a, a, a, a, a, a, a, a, a); }

}  // namespace

std::array<SoftkeyMenu, SOFTKEY_MENU_COUNT> gSoftkeyMenus{{
    Row(300, Softkey_GoMain, Softkey_GoFiles, Softkey_GoParams, Softkey_GoPorts, Softkey_GoMessages,
        Softkey_GoSystem),
    Row(312, Softkey_ToggleGraphics, Softkey_OpenProbeMenu, Softkey_OpenGoZeroMenu, Softkey_OpenHomingMenu,
        Softkey_OpenSetZeroMenu, Softkey_OpenStartMenu, Softkey_OpenIoMenu, Softkey_OpenWcsMenu,
        Softkey_OpenMdiMenu, Softkey_OpenCentreMenu, Softkey_OpenHistoryMenu, Softkey_OpenWorkListMenu),
    Row(324, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey,
        Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey),
    Six(336, Softkey_EditorKey),
    Row(348, _, _, _, _, _, _),
    Row(360, _, _, _, _, _, _),
    Row(372, _, _, _, _, _, _),
    Row(384, Softkey_ParamKey, Softkey_ParamKey, Softkey_ParamKey, Softkey_ParamKey, _, _),
    Row(396, Softkey_PortKey, Softkey_PortKey, _, Softkey_PortKey, _, _),
    Row(408, Teach_InKey, Teach_InKey, Teach_InKey, Teach_InKey, Teach_InKey, Softkey_LeaveTeach),
    Row(348, _, _, _, _, _, _),
    Row(468, Softkey_ProbeKey, _, Softkey_ProbeKey, Softkey_ProbeKey, Softkey_ProbeKey, Softkey_ProbeKey,
        Softkey_ProbeKey),
    Six(432, Softkey_GoZeroAxis),
    Six(420, Softkey_HomeAxis),
    Six(444, Softkey_SetZeroAxis),
    Row(456, Softkey_StartLineKey, Softkey_StartLineKey, Softkey_StartLineKey, _, _, _),
    Row(480, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey,
        Softkey_IoKey, Softkey_IoKey),
    Nine(500, Softkey_WcsKey),
    Row(512, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, _, Softkey_CentreKey),
    Row(524, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, _, Softkey_CentreKey),
    Six(372, Softkey_MdiKey),
    Row(536, _, Softkey_SystemKey, Softkey_InstallUpdate, Softkey_SystemKey, Softkey_SystemKey, _),
    Six(548, Softkey_HistoryKey),
    Nine(560, Softkey_WorkListKey),
    Nine(584, Softkey_TeachFileKey),
    Nine(596, Softkey_TeachStepKey),
    Nine(628, Softkey_TeachEditKey),
    Nine(640, Softkey_TeachPanelKey),
}};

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
  if (m <= 1 || (m >= 11 && m <= 20) || m >= 22) {
    MainScr_SwitchPanel(m);
  } else if (m == 2 || m == 3) {
    FileMgr_LabelStorageKey(m);
  }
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

void Softkey_SetTextBase(int menu, int base) {
  if (ValidMenu(menu)) gSoftkeyMenus[static_cast<size_t>(menu)].textBase = base;
}

int Softkey_GetMenu() { return gSoftkeyMenu.load(); }
int Softkey_GetSelected() { return gSoftkeySelected.load(); }
