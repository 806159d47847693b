// The trail-teach window (screen 4): a small form of taught steps, motion
// kinds, current coordinates and input fields. Start-up builds it hidden; no
// key or softkey of this system requests it, so apart from its entry request
// nothing acts on it.
#include "screens/management/trail_screen.h"

#include <array>
#include <atomic>

#include "platform/kit/DIALOG.h"
#include "platform/kit/GUI.h"
#include "platform/kit/LISTBOX.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/kit_font.h"
#include "ui/app_main.h"
#include "ui/screen_table.h"

namespace {

// Screen 4's record.
struct TrailScreenState {
  // Holds one request and no queue. TrailScr_Update sets it back to 0 after acting on
  // TRAIL_SUB_ENTER; another value, such as an arrow's 1..4, stays until the next request or a
  // reset.
  std::atomic<int> subState{0};
  WM_HWIN window = 0;
};
TrailScreenState gTrail;

// Texts in the program's double-byte encoding (GB2312): "输入>", "当前坐标",
// "输入信息1:" to "输入信息8:".
#define TRAIL_INPUT "\xca\xe4\xc8\xeb"
// The digit of a label has to stay in a literal of its own, as in TRAIL_INFO "1:". Escapes are
// converted before neighbouring literals are joined; inside one literal the 1 would be read as a
// further hex digit of \xa2.
#define TRAIL_INFO TRAIL_INPUT "\xd0\xc5\xcf\xa2"


// clang-format off
const std::array<GUI_WIDGET_CREATE_INFO, 36> gTrailScrDialogRes = {{
    {WINDOW_CreateIndirect, "Window", TRAIL_ID_WINDOW, 0, 21, 480, 231, 16, 0},
    {LISTBOX_CreateIndirect, "Trailteachview", TRAIL_ID_STEP_LIST, 150, 0, 330, 87, 13, 0},
    {LISTBOX_CreateIndirect, "TypeListBox", TRAIL_KIND_LIST_ID, 5, 88, 100, 73, 13, 0},
    {TEXT_CreateIndirect, "", 2097, 0, 190, 80, 32, 14, 0},
    {TEXT_CreateIndirect, "", 2098, 80, 190, 80, 32, 14, 0},
    {TEXT_CreateIndirect, "", 2099, 160, 190, 80, 32, 14, 0},
    {TEXT_CreateIndirect, "", 2100, 240, 190, 80, 32, 14, 0},
    {TEXT_CreateIndirect, "", 2101, 320, 190, 80, 32, 14, 0},
    {TEXT_CreateIndirect, "", 2102, 400, 190, 80, 32, 14, 0},
    {TEXT_CreateIndirect, TRAIL_INPUT ">", 2103, 0, 167, 80, 16, 0, 0},
    {EDIT_CreateIndirect, "", 264, 80, 162, 395, 22, 13, 11},
    {TEXT_CreateIndirect, "\xb5\xb1\xc7\xb0\xd7\xf8\xb1\xea", 2048, 0, 0, 177, 16, 0, 0},
    {TEXT_CreateIndirect, "X", 2104, 0, 17, 25, 16, 0, 0},
    {TEXT_CreateIndirect, "Y", 2105, 0, 33, 25, 16, 0, 0},
    {TEXT_CreateIndirect, "Z", 2106, 0, 49, 25, 16, 0, 0},
    {TEXT_CreateIndirect, "A", 2107, 0, 65, 25, 16, 0, 0},
    {TEXT_CreateIndirect, "0.000", 2108, 26, 17, 122, 16, 0, 0},
    {TEXT_CreateIndirect, "0.000", 2109, 26, 33, 122, 16, 0, 0},
    {TEXT_CreateIndirect, "0.000", 2110, 26, 49, 122, 16, 0, 0},
    {TEXT_CreateIndirect, "0.000", 2111, 26, 65, 122, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "1:", 2049, 110, 90, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2050, 190, 90, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "2:", 2051, 295, 90, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2052, 375, 90, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "3:", 2053, 110, 108, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2054, 190, 108, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "4:", 2055, 295, 108, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2056, 375, 108, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "5:", 2057, 110, 126, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2058, 190, 126, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "6:", 2059, 295, 126, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2060, 375, 126, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "7:", 2061, 110, 144, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2062, 190, 144, 100, 16, 0, 0},
    {TEXT_CreateIndirect, TRAIL_INFO "8:", 2063, 295, 144, 80, 16, 0, 0},
    {TEXT_CreateIndirect, "XXXX.XXXXX", 2064, 375, 144, 100, 16, 0, 0},
}};
// clang-format on

#undef TRAIL_INFO
#undef TRAIL_INPUT

// The eight motion kinds a step can have, in GB2312: linear, rapid,
// clockwise arc, counter-clockwise arc, loop start, loop end, M
// instruction, pause instruction.
constexpr std::array<const char*, TRAIL_KIND_COUNT> kMotionKinds = {
    "\xd6\xb1\xcf\xdf\xd4\xcb\xb6\xaf", "\xbf\xec\xcb\xd9\xd4\xcb\xb6\xaf", "\xcb\xb3\xd4\xb2\xd4\xcb\xb6\xaf",
    "\xc4\xe6\xd4\xb2\xd4\xcb\xb6\xaf", "\xd1\xad\xbb\xb7\xcc\xe5\xcd\xb7", "\xd1\xad\xbb\xb7\xcc\xe5\xce\xb2",
    "M\xd6\xb8\xc1\xee",                 "\xd4\xdd\xcd\xa3\xd6\xb8\xc1\xee",
};

// The rules follow the fixed layout of the dialog table: y 85 lies under the coordinates, 161 and
// 184 enclose the input row, and the uprights at x 80, 160, 240, 320 and 400 divide the six
// 80-pixel cells at y 190. Move a row there and these numbers must move with it.
void Paint() {
  GUI_SetColor(GUI_BLACK);
  GUI_DrawHLine(161, 0, 479);
  GUI_DrawHLine(85, 0, 150);
  GUI_DrawHLine(184, 0, 479);
  for (int x = 80; x <= 400; x += 80) GUI_DrawVLine(x, 184, 223);
}

// Runs inside GUI_CreateDialogBox, before TrailScr_Create has stored the handle. The controls are
// therefore looked up from root; gTrail.window is still 0 here.
void InitDialog(WM_HWIN root) {
  const WM_HWIN steps = WM_GetDialogItem(root, TRAIL_ID_STEP_LIST);
  LISTBOX_SetAutoScrollH(steps, 1);
  LISTBOX_SetAutoScrollV(steps, 1);
  LISTBOX_SetFont(steps, &FontGb24);
  WM_SetFocus(steps);
  const WM_HWIN kinds = WM_GetDialogItem(root, TRAIL_KIND_LIST_ID);
  // The insertion order makes a kind's list index equal to its index in kMotionKinds.
  for (const char* kind : kMotionKinds) LISTBOX_AddString(kinds, kind);
  LISTBOX_SetAutoScrollH(kinds, 1);
  LISTBOX_SetAutoScrollV(kinds, 1);
  LISTBOX_SetFont(kinds, &FontGb24);
  // Relies on the ids being consecutive: 2104..2107 are the labels X, Y, Z and A, and 2108..2111
  // their values.
  for (int id = TRAIL_ID_AXIS_FIRST; id <= TRAIL_ID_AXIS_LAST; ++id) TEXT_SetFont(WM_GetDialogItem(root, id), &FontLabel18);
  // Eight pairs, odd ids for the captions and even ids for the values. The heading with id 2048
  // lies just below the range and keeps its default font.
  for (int id = TRAIL_ID_INFO_FIRST; id <= TRAIL_ID_INFO_LAST; ++id) TEXT_SetFont(WM_GetDialogItem(root, id), &FontGb24);
}

}  // namespace

// Messages other than paint and init must reach WM_DefaultProc, which supplies the kit's standard
// handling of them.
void TrailScr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_PAINT:
      Paint();
      break;
    case WM_INIT_DIALOG:
      InitDialog(msg->hWin);
      break;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN TrailScr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_TRAIL, {.place = TRAIL_SCREEN_PLACE, .setSubState = TrailScr_SetSubState, .update = TrailScr_Update});
  // The first table row is the window itself and the rest are its children. The array size is
  // written out as 36, so a removed row must lower it too, or a zeroed entry with no create
  // function is passed on.
  gTrail.window = GUI_CreateDialogBox(gTrailScrDialogRes.data(), static_cast<int>(gTrailScrDialogRes.size()),
                                        TrailScr_DialogProc, WM_GetDesktopWindow(), 0, 0);
  // The dialog is hidden straight after it is made, so it does not cover the start-up screen.
  WM_HideWindow(gTrail.window);
  return gTrail.window;
}

// The last request wins: 5 followed by 1 before the next update loses the entry.
void TrailScr_SetSubState(int s) { gTrail.subState = s; }
int TrailScr_SubState() { return gTrail.subState.load(); }
WM_HWIN TrailScr_Window() { return gTrail.window; }
void TrailScr_ResetState() { gTrail.subState = 0; }

// Polled from the main loop; without a pending entry request it returns at once and leaves the
// focus alone.
void TrailScr_Update() {
  if (gTrail.subState.load() != TRAIL_SUB_ENTER) return;
  App_ShowScreen(SCREEN_TRAIL);
  WM_SetFocus(gTrail.window);
  // Consumes the request. If it stayed at 5, each later pass would switch to the screen and take
  // the focus again.
  gTrail.subState = 0;
}
