// The message screen (screen 5): a copy of the operator message ring shown
// as a list, rebuilt on every entry, with the newest line selected and the
// encoder count or the Up and Down keys moving the selection.
#include "screens/management/message_screen.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/kit_font.h"
#include "screens/management/list_select.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/screen_table.h"

namespace {

// Screen 5's record.
struct MessageScreenState {
  // The requested action; Left and Right (1, 2) have no handler and stay
  // set, so the selection stops following the encoder until Up, Down or an
  // entry.
  std::atomic<int> subState{MESSAGES_SUB_IDLE};
  int newestSlot = -1;  // slot of the newest message as found by the last refill, -1 for none
  WM_HWIN window = 0;
};
MessageScreenState gMessages;

constexpr int kKindAlarm = 1;    // white on red
constexpr int kKindWarning = 2;  // black on yellow

// clang-format off
const std::array<GUI_WIDGET_CREATE_INFO, 2> gMsgScrDialogRes = {{
    {WINDOW_CreateIndirect, "Window", MSG_SCREEN_WINDOW_ID, 0, 46, 1024, 509, 16, 0},
    {LISTVIEW_CreateIndirect, "Settingview", MSG_SCREEN_LIST_ID, 0, 0, 1024, 509, 13, 0},
}};
// clang-format on

// The cells of one row, handed to the list view.
char gRowSource[MSG_SOURCE_SIZE];
char gRowText[MSG_TEXT_SIZE];

// The copy the rows are made from: the ring changes under other threads.
std::array<MsgEntry, MSG_RING_SIZE> gRingCopy;

WM_HWIN List() { return WM_GetDialogItem(gMessages.window, MSG_SCREEN_LIST_ID); }

int Rows() { return static_cast<int>(LISTVIEW_GetNumRows(List())); }

void InitList(WM_HWIN list) {
  LISTVIEW_SetGridVis(list, 0);
  LISTVIEW_SetBkColor(list, LISTVIEW_CI_UNSEL, GUI_BLACK);
  WM_SetFocus(list);
  LISTVIEW_SetFont(list, &FontGb24);
  // The kit aligns a column's header text like its cells.
  LISTVIEW_AddColumn(list, 270, Lang_Text(TEXT_MSG_SOURCE_HEADER), GUI_TA_HCENTER | GUI_TA_VCENTER);
  LISTVIEW_AddColumn(list, 739, Lang_Text(TEXT_MSG_TEXT_HEADER), GUI_TA_LEFT | GUI_TA_VCENTER);
  SCROLLBAR_CreateAttached(list, 1);
  const WM_HWIN header = LISTVIEW_GetHeader(list);
  HEADER_SetFont(header, &FontGb24);
  HEADER_SetHeight(header, 30);
  WM_SetSize(header, 1024, 30);
  HEADER_SetBkColor(header, PALETTE_BUTTON_FACE);
}

void ColourRow(WM_HWIN list, unsigned row, int kind) {
  GUI_COLOR text = GUI_WHITE;
  GUI_COLOR bk = GUI_BLACK;
  if (kind == kKindWarning) {
    text = GUI_BLACK;
    bk = GUI_YELLOW;
  } else if (kind == kKindAlarm) {
    bk = GUI_RED;
  }
  for (unsigned col = 0; col < 2; ++col) {
    LISTVIEW_SetItemTextColor(list, col, row, LISTVIEW_CI_UNSEL, text);
    LISTVIEW_SetItemBkColor(list, col, row, LISTVIEW_CI_UNSEL, bk);
  }
}

void Enter() {
  MsgScr_Refill();
  const WM_HWIN list = List();
  if (gMessages.newestSlot >= 1) {
    LISTVIEW_SetSel(list, gMessages.newestSlot);
    Io_SetEncoderCount(gMessages.newestSlot);
  } else {
    Io_SetEncoderCount(0);  // the idle pass selects row 0
  }
  App_ShowScreen(SCREEN_MESSAGES);
  WM_SetFocus(list);
  gMessages.subState = MESSAGES_SUB_IDLE;
}

void Step(int delta) {
  ListSel_Step(List(), Rows(), delta);
  gMessages.subState = MESSAGES_SUB_IDLE;
}

}  // namespace

void MsgScr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_PAINT:
      break;  // the list covers the whole window
    case WM_INIT_DIALOG:
      InitList(WM_GetDialogItem(msg->hWin, MSG_SCREEN_LIST_ID));
      break;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN MsgScr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_MESSAGES, {.place = MESSAGES_SCREEN_PLACE, .setSubState = MsgScr_SetSubState, .update = MsgScr_Update, .showRequest = MESSAGES_SUB_ENTER});
  gMessages.window = GUI_CreateDialogBox(gMsgScrDialogRes.data(), static_cast<int>(gMsgScrDialogRes.size()),
                                      MsgScr_DialogProc, WM_GetDesktopWindow(), 0, 0);
  WM_HideWindow(gMessages.window);
  return gMessages.window;
}

void MsgScr_SetSubState(int s) { gMessages.subState = s; }
int MsgScr_SubState() { return gMessages.subState.load(); }
int MsgScr_NewestSlot() { return gMessages.newestSlot; }
WM_HWIN MsgScr_Window() { return gMessages.window; }

void MsgScr_ResetState() {
  gMessages.subState = MESSAGES_SUB_IDLE;
  gMessages.newestSlot = -1;
}

void MsgScr_Refill() {
  const WM_HWIN list = List();
  gMessages.newestSlot = -1;
  for (int row = Rows() - 1; row >= 0; --row) LISTVIEW_DeleteRow(list, static_cast<unsigned>(row));
  const int count = Msg_Snapshot(gRingCopy);
  const int n = std::min(count, MSG_RING_SIZE);
  if (n <= 0) return;
  gMessages.newestSlot = (count - 1) % MSG_RING_SIZE;
  for (int slot = 0; slot < n; ++slot) {
    const MsgEntry& e = gRingCopy[static_cast<size_t>(slot)];
    Fmt_CopyTo(gRowSource, sizeof gRowSource, std::string_view(e.source, strnlen(e.source, sizeof e.source)));
    Fmt_CopyTo(gRowText, sizeof gRowText, std::string_view(e.text, strnlen(e.text, sizeof e.text)));
    const char* cells[] = {gRowSource, gRowText};
    LISTVIEW_AddRow(list, cells);
    ColourRow(list, static_cast<unsigned>(slot), e.kind);
  }
}

void MsgScr_Update() {
  switch (gMessages.subState.load()) {
    case MESSAGES_SUB_IDLE:
      ListSel_Follow(List(), Rows());
      break;
    case MESSAGES_SUB_UP:
      Step(-1);
      break;
    case MESSAGES_SUB_DOWN:
      Step(1);
      break;
    case MESSAGES_SUB_ENTER:
      Enter();
      break;
    default:
      break;  // Left, Right, 6 and others: nothing, and the request stays
  }
}
