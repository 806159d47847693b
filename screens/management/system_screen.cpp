// The system screen (screen 6): its window with the system information rows,
// the entry that fills them, the per-pass dispatcher of its requests and the
// builder of its five menus.
#include "screens/management/system_screen.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/net_status.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/kit_font.h"
#include "platform/motion_port.h"
#include "screens/management/access_levels.h"
#include "screens/management/date_backup.h"
#include "screens/management/network_settings.h"
#include "screens/management/system_pass.h"
#include "screens/management/system_softkeys.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

// Screen 6's record. The sub-state is set by the key dispatcher and the
// menus' callbacks and read by the update; GUI thread, an atomic word all
// the same.
struct SystemScreenState {
  // Holds one pending request, not a queue: a new value replaces one the update has not served
  // yet. SysScr_Enter and SysScr_OpenMenu put it back to idle, else the next update would run the
  // same request again.
  std::atomic<int> subState{SYSTEM_SUB_IDLE};
  // Empty until SysScr_Enter has run FillSystemName, and empty again when the board's code is not
  // in kVariantTexts.
  char systemName[SYSTEM_NAME_SIZE] = {};
  // Item looks up every row through this handle, so it must be set before any row is touched.
  WM_HWIN window = 0;
};
SystemScreenState gSystem;

constexpr const char* kSoftwareVersion = "2020-09-28-00";
constexpr int kMenuItemWidth = 273;
constexpr int kMenuItemHeight = 48;

// clang-format off
const std::array<GUI_WIDGET_CREATE_INFO, 18> gSysScrDialogRes = {{
    {FRAMEWIN_CreateIndirect, "Caption", 2048, 0, 46, 1024, 510, 16, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_CAPTION, 0, 0, 1024, 50, 0, 0},
    {TEXT_CreateIndirect, "", 2050, 29, 60, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", 2052, 29, 130, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", 2053, 29, 165, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", 2055, 29, 235, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", 2062, 29, 270, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", 2063, 29, 305, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", 2067, 29, 340, 190, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_NAME, 225, 60, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_SOFTWARE, 225, 130, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_FIRMWARE, 225, 165, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_WIFI, 225, 235, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_WLAN_ADDR, 225, 270, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_ETH_ADDR, 225, 305, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_SHARE_HOST, 225, 340, 300, 24, 0, 0},
    {TEXT_CreateIndirect, "", SYSTEM_ID_SEPARATOR, 0, 375, 1024, 2, 0, 0},
    {TEXT_CreateIndirect, " ", SYSTEM_ID_STATUS_LINE, 53, 395, 800, 50, 0, 0},
}};
// clang-format on

struct LabelRow {
  // The row's id in the dialog table; the text beside it is a language text number, looked up when
  // the window is made.
  int id;
  int text;
};
constexpr std::array<LabelRow, 7> kLabels{{
    {2050, TEXT_SYSTEM_LABEL_SYSTEM},
    {2052, TEXT_SYSTEM_LABEL_SOFTWARE},
    {2053, TEXT_SYSTEM_LABEL_FIRMWARE},
    {2055, TEXT_SYSTEM_LABEL_WIFI},
    {2062, TEXT_SYSTEM_LABEL_WLAN},
    {2063, TEXT_SYSTEM_LABEL_ETH},
    {2067, TEXT_SYSTEM_LABEL_SHARE},
}};
// The right-hand column. InitDialog gives these rows one common style; their texts come from
// several places, some at creation and the rest on each entry.
constexpr std::array<int, 7> kValueIds{SYSTEM_ID_NAME,      SYSTEM_ID_SOFTWARE, SYSTEM_ID_FIRMWARE,
                                       SYSTEM_ID_WIFI,      SYSTEM_ID_WLAN_ADDR, SYSTEM_ID_ETH_ADDR,
                                       SYSTEM_ID_SHARE_HOST};

// Model text of each board variant.
struct VariantText {
  // Compared with gBoardInfo[3] in FillSystemName.
  uint32_t code;
  int text;
};
constexpr std::array<VariantText, 5> kVariantTexts{{
    {BoardVariantD, TEXT_BOARD_FIRST},
    {BoardVariantE, TEXT_BOARD_FIRST + 1},
    {BoardVariantA, TEXT_BOARD_FIRST + 2},
    {BoardVariantB, TEXT_BOARD_FIRST + 3},
    {BoardVariantC, TEXT_BOARD_FIRST + 4},
}};

// What differs between the menus when the choice list opens: its left edge and the callback that
// gets the result. The y position comes from SysScr_OpenMenu's caller, the size from the two
// constants above.
struct MenuSpec {
  int x;
  ChoiceCallback cb;
};

WM_HWIN Item(int id) { return WM_GetDialogItem(gSystem.window, id); }

void Style(WM_HWIN h, const GUI_FONT* font, int align, GUI_COLOR text, GUI_COLOR bk) {
  TEXT_SetFont(h, font);
  TEXT_SetTextAlign(h, align);
  TEXT_SetTextColor(h, text);
  TEXT_SetBkColor(h, bk);
}

// The kit leaves the children where they are when the title bar goes: move
// them up by its height, so the rows stand where the table puts them.
void HideTitle(WM_HWIN root) {
  const WM_HWIN caption = Item(SYSTEM_ID_CAPTION);  // table position 0, 0
  // The caption sits at 0, 0 of the client area, so its x distance from the frame is the border
  // alone and its y distance is border plus title. With distances of 3 and 23 the title is 20
  // high, and the rows move up by 20. This takes the top border to be as wide as the left one.
  const int border = WM_GetWindowOrgX(caption) - WM_GetWindowOrgX(root);
  const int title = WM_GetWindowOrgY(caption) - WM_GetWindowOrgY(root) - border;
  FRAMEWIN_SetTitleVis(root, 0);
  // Starts at 1 because entry 0 of the table is the frame window itself, not one of its children.
  for (size_t i = 1; i < gSysScrDialogRes.size(); ++i) WM_MoveWindow(Item(gSysScrDialogRes[i].Id), 0, -title);
}

void InitDialog(WM_HWIN root) {
  // Stored first: this runs while GUI_CreateDialogBox is still working, before SysScr_Create has
  // its return value, and HideTitle and the rows below already need Item.
  gSystem.window = root;
  FRAMEWIN_SetClientColor(root, GUI_BLACK);
  HideTitle(root);
  const WM_HWIN caption = Item(SYSTEM_ID_CAPTION);
  Style(caption, &FontGb24, GUI_TA_HCENTER | GUI_TA_VCENTER, PALETTE_YELLOW_FACE, PALETTE_DARK_CELL);
  TEXT_SetText(caption, Lang_Text(TEXT_SYSTEM_TITLE));
  for (const LabelRow& l : kLabels) {
    Style(Item(l.id), &FontGb18, GUI_TA_RIGHT | GUI_TA_VCENTER, GUI_GREEN, GUI_BLACK);
    TEXT_SetText(Item(l.id), Lang_Text(l.text));
  }
  for (int id : kValueIds) Style(Item(id), &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER, GUI_WHITE, GUI_BLACK);
  TEXT_SetText(Item(SYSTEM_ID_NAME), gSystem.systemName);
  TEXT_SetText(Item(SYSTEM_ID_SOFTWARE), kSoftwareVersion);
  // Registers 241, 240 and 242.
  TEXT_SetText(Item(SYSTEM_ID_FIRMWARE),
               Fmt_Checked("%x-%x-%x", gBoardInfo[1].load(), gBoardInfo[0].load(), gBoardInfo[2].load()).c_str());
  // The separator has no text; its background colour on a box 2 pixels high draws the line.
  TEXT_SetBkColor(Item(SYSTEM_ID_SEPARATOR), GUI_WHITE);
  Style(Item(SYSTEM_ID_STATUS_LINE), &GUI_Font32B_ASCII, GUI_TA_LEFT | GUI_TA_VCENTER, GUI_WHITE, GUI_BLACK);
}

void FillSystemName() {
  // Cleared before the search, so a code without an entry shows an empty name and not the one from
  // an earlier entry.
  gSystem.systemName[0] = '\0';
  const uint32_t model = gBoardInfo[3].load();
  for (const VariantText& v : kVariantTexts) {
    if (v.code == model) {
      Fmt_CopyTo(gSystem.systemName, sizeof gSystem.systemName,
                 Fmt_Checked("%s-%s", Lang_Text(v.text), Lang_Text(TEXT_CONTROLLER_SUFFIX)));
    }
  }
  TEXT_SetText(Item(SYSTEM_ID_NAME), gSystem.systemName);
}

// The signal icon of a link quality: five steps of 20.
std::string SignalIcon(int level) {
  // Each limit belongs to the step above it: 19 gives step 0, 20 gives step 1, and 80 or more
  // gives step 4. A level of 45 gives step 2, so the second byte is 0xAE + 2 = 0xB0.
  const int step = level < 20 ? 0 : level < 40 ? 1 : level < 60 ? 2 : level < 80 ? 3 : 4;
  return std::string{static_cast<char>(0xD5), static_cast<char>(0xAE + step)};
}

// The dotted address of an interface with a carrier, else language text 836.
void FillAddress(int id, int carrier, const char* ifName) {
  char addr[NET_ADDR_SIZE] = {};
  // On failure nothing is written here: the row keeps the "not connected" text FillNetworkRows put
  // there first, so that order must stay.
  if (Net_GetCarrier(carrier) == 1 && Net_GetIfAddr(ifName, addr, sizeof addr) == 0) {
    TEXT_SetText(Item(id), addr);
  }
}

// Puts the fallback texts in first and then overwrites what it can find out. With network mode 0
// it stops early, and the fallbacks and the stored share host remain.
void FillNetworkRows() {
  TEXT_SetText(Item(SYSTEM_ID_WIFI), " ");
  TEXT_SetText(Item(SYSTEM_ID_WLAN_ADDR), Lang_Text(TEXT_NOT_CONNECTED));
  TEXT_SetText(Item(SYSTEM_ID_ETH_ADDR), Lang_Text(TEXT_NOT_CONNECTED));
  TEXT_SetText(Item(SYSTEM_ID_SHARE_HOST), SysScr_NetConf().shareHost);
  if (Param_Int(PARAM_NET_MODE) == 0) return;
  // Emptied so that a network name from an earlier entry cannot show again if the query below
  // writes none.
  gWifiEssid[0] = '\0';
  const int level = Net_GetWifiInfo();
  // The length is bounded by the buffer, so a name that fills it without a terminating zero is not
  // read past its end.
  const std::string essid(gWifiEssid, strnlen(gWifiEssid, sizeof gWifiEssid));
  // Level 0 shows the name without an icon.
  TEXT_SetText(Item(SYSTEM_ID_WIFI), (level == 0 ? essid : essid + " " + SignalIcon(level)).c_str());
  FillAddress(SYSTEM_ID_WLAN_ADDR, 1, "wlan0");
  FillAddress(SYSTEM_ID_ETH_ADDR, 0, "eth0");
}

// The default here is the backup menu, while in FillMenu it is the Wi-Fi list. A new menu
// therefore needs its own case in both, or its texts and its callback would not belong together.
MenuSpec SpecOf(int menu) {
  switch (menu) {
    case SYSMENU_ACCESS: return {128, SysScr_AccessMenuCb};
    case SYSMENU_SYSTEM: return {458, SysScr_SystemMenuCb};
    case SYSMENU_WIFI: return {458, SysScr_WifiConnectCb};
    case SYSMENU_NETWORK: return {458, SysScr_NetworkMenuCb};
    default: return {623, SysScr_BackupMenuCb};
  }
}

// Item texts of a menu into the choice list; returns the count to open.
int FillMenu(int menu) {
  int first = 0;
  // Stands for the access menu only; the other cases set their own count or return early.
  int count = 3;
  switch (menu) {
    case SYSMENU_ACCESS: first = TEXT_LEVEL_NAME; break;
    case SYSMENU_SYSTEM: first = TEXT_SYSTEM_MENU_FIRST; count = TEXT_SYSTEM_MENU_COUNT; break;
    case SYSMENU_NETWORK: first = TEXT_NETWORK_MENU_FIRST; count = TEXT_NETWORK_MENU_COUNT; break;
    case SYSMENU_BACKUP: first = TEXT_BACKUP_MENU_FIRST; count = TEXT_BACKUP_MENU_COUNT; break;
    default: {
      const int found = SysScr_WifiCount();
      // A short scan result is padded with empty rows up to the minimum. With a minimum of 5, for
      // example, 2 networks would give 5 rows, the last 3 blank.
      const int rows = found > WIFI_LIST_MIN_ROWS ? found : WIFI_LIST_MIN_ROWS;
      for (int i = 0; i < rows; ++i) {
        Popup_SetChoiceText(i, i < found ? SysScr_WifiLabel(i) : "");
        Popup_EnableChoice(i, 1);
      }
      // The alignment flag travels in the same number as the row count, so the result is what
      // Popup_OpenChoice expects, not a plain count.
      return CHOICE_LEFT_ALIGN + rows;
    }
  }
  for (int i = 0; i < count; ++i) {
    Popup_SetChoiceText(i, Lang_Text(first + i));
    Popup_EnableChoice(i, 1);
  }
  return count;
}

}  // namespace

void SysScr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_PAINT:
      break;  // the rows cover what is shown
    case WM_INIT_DIALOG:
      InitDialog(msg->hWin);
      break;
    default:
      WM_DefaultProc(msg);
  }
}

// Registers the screen's hooks, then builds the window and leaves it hidden. The show request is
// SYSTEM_SUB_ENTER, which SysScr_Update turns into SysScr_Enter, where the rows are filled and the
// screen is shown.
WM_HWIN SysScr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_SYSTEM, {.place = SYSTEM_SCREEN_PLACE, .setSubState = SysScr_SetSubState, .update = SysScr_Update, .serialLine = SysScr_ShowSerialLine, .enterRequest = SYSTEM_SUB_ACTION, .showRequest = SYSTEM_SUB_ENTER});
  SysScr_RegisterSoftkeys();  // its menu on the softkey bar
  gSystem.window = GUI_CreateDialogBox(gSysScrDialogRes.data(), static_cast<int>(gSysScrDialogRes.size()),
                                      SysScr_DialogProc, WM_GetDesktopWindow(), 0, 0);
  WM_HideWindow(gSystem.window);
  return gSystem.window;
}

void SysScr_SetSubState(int s) { gSystem.subState = s; }
int SysScr_SubState() { return gSystem.subState.load(); }
const char* SysScr_SystemName() { return gSystem.systemName; }
WM_HWIN SysScr_Window() { return gSystem.window; }

// Clears the record only: the window stays, and the name row keeps its text until the next
// FillSystemName.
void SysScr_ResetState() {
  gSystem.subState = SYSTEM_SUB_IDLE;
  gSystem.systemName[0] = '\0';
}

void SysScr_SetRow(int id, const char* text) { TEXT_SetText(Item(id), text); }

// Runs on each entry, so the name and network rows are read afresh, while the version rows keep
// what InitDialog wrote.
void SysScr_Enter() {
  Io_SetEncoderCount(0);
  App_ShowScreen(SCREEN_SYSTEM);
  FillSystemName();
  FillNetworkRows();
  gSystem.subState = SYSTEM_SUB_IDLE;
}

// The texts go into the choice list before it opens, since Popup_OpenChoice gets only their count.
// The choice made comes back later through the callback in spec.
void SysScr_OpenMenu(int menu, int y) {
  const MenuSpec spec = SpecOf(menu);
  const int n = FillMenu(menu);
  if (menu == SYSMENU_ACCESS) Access_ResetState();
  Popup_OpenChoice(n, 0, spec.x, y, kMenuItemWidth, kMenuItemHeight, spec.cb);
  gSystem.subState = SYSTEM_SUB_IDLE;
}

void SysScr_Update() {
  switch (gSystem.subState.load()) {
    case SYSTEM_SUB_ENTER: SysScr_Enter(); break;
    case SYSTEM_SUB_ACCESS_MENU: SysScr_OpenMenu(SYSMENU_ACCESS, 410); break;
    case SYSTEM_SUB_SYSTEM_MENU: SysScr_OpenMenu(SYSMENU_SYSTEM, 266); break;
    case SYSTEM_SUB_PASSWORD_PROMPT: SysScr_NextPasswordPrompt(); break;
    case SYSTEM_SUB_WIFI_LIST: SysScr_OpenMenu(SYSMENU_WIFI, 167); break;
    case SYSTEM_SUB_NETWORK_MENU: SysScr_OpenMenu(SYSMENU_NETWORK, 410); break;
    case SYSTEM_SUB_BACKUP_MENU: SysScr_OpenMenu(SYSMENU_BACKUP, 410); break;
    default: break;  // idle, the arrows and Enter: no action
  }
}

// Follow-up menus are not opened from here: the callback sets a sub-state, and the next
// SysScr_Update opens the menu. Cancelling brings the screen's own softkeys back.
void SysScr_SystemMenuCb(int ok, int item, int) {
  if (ok == 0) {
    Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE);
    gSystem.subState = SYSTEM_SUB_IDLE;
    return;
  }
  switch (item) {
    case 0: SysScr_OpenDateTime(); break;
    case 1: gSystem.subState = SYSTEM_SUB_NETWORK_MENU; break;
    case 2:
      // The scan comes first because both the test below and FillMenu use its count. With no
      // network found the request is idle and no list opens.
      SysScr_ScanWifi();
      gSystem.subState = SysScr_WifiCount() > 0 ? SYSTEM_SUB_WIFI_LIST : SYSTEM_SUB_IDLE;
      break;
    case 3: SysScr_ImportWpaConf(); break;
    case 4: SysScr_ExportWpaConf(); break;
    default: gSystem.subState = SYSTEM_SUB_IDLE; break;
  }
}
