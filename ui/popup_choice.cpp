// The choice list pop-up: up to 30 items, eight visible as buttons beside a
// scroll bar, the highlight following the encoder count and Up/Down; Enter
// chooses an enabled item, Escape cancels.
#include <algorithm>
#include <cstdio>

#include "core/control/status_poll.h"
#include "core/machine/msg_ring.h"
#include "core/motion/motion_device.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/SCROLLBAR.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/popup_state.h"

namespace {

// The functions here work on one shared list record: the opener fills texts and enable words
// first, Popup_OpenChoice then shows them, and CloseList ends the list through its callback.
// Opening clears neither texts nor enable words, so what an earlier list left in an item stays
// until it is set again.
ChoiceList& List() { return gPopup.choice; }
WM_HWIN Button(int k) { return gPopup.widgets.choiceButtons[static_cast<size_t>(k)]; }
WM_HWIN ScrollBar() { return gPopup.widgets.choiceScrollBar; }

constexpr int kUnitsPerItem = 10;
constexpr int kScrollBarWidth = 15;

bool ValidIndex(int i) { return i >= 0 && i < CHOICE_MAX_ITEMS; }

// Also false for -1 (none highlighted), as firstVisible does not go below 0; ButtonOf needs this
// check first, or it would index outside the eight buttons.
bool Visible(int i) {
  const int k = i - List().firstVisible;
  return k >= 0 && k < CHOICE_VISIBLE;
}

WM_HWIN ButtonOf(int i) { return Button(i - List().firstVisible); }

void EnableButton(WM_HWIN b, int item) {
  if (List().enabled[item])
    WM_EnableWindow(b);
  else
    WM_DisableWindow(b);
}

void HideList() {
  for (const WM_HWIN b : gPopup.widgets.choiceButtons) WM_HideWindow(b);
  WM_HideWindow(ScrollBar());
}

// Closing protocol: the screen's count back, then the callback once
// (copied and cleared first, so a callback may open another list).
void CloseList(int ok) {
  HideList();
  Io_SetEncoderCount(gPopup.savedCount);
  gPopup.kind = POPUP_NONE;
  const ChoiceCallback cb = List().callback;
  List().callback = nullptr;
  if (cb) cb(ok, List().selected, List().context);
}

// Reads items from 0 on, so count must be set and firstVisible be 0 before the call. It takes the
// raw n, since only that still tells left-aligned lists (112 is 12 items) from centred ones.
void PlaceButtons(int n, int x, int y, int width, int itemHeight) {
  const int align = n > CHOICE_LEFT_ALIGN ? (GUI_TA_LEFT | GUI_TA_VCENTER) : (GUI_TA_HCENTER | GUI_TA_VCENTER);
  for (int k = 0; k < CHOICE_VISIBLE; ++k) {
    const WM_HWIN b = Button(k);
    BUTTON_SetTextAlign(b, align);
    BUTTON_SetPressed(b, 0);
    BUTTON_SetTextColor(b, BUTTON_CI_UNPRESSED, GUI_BLACK);
    BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, PALETTE_CHOICE_ITEM);
    BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
    BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, GUI_BLUE);
    if (k < List().count) {
      BUTTON_SetText(b, List().text[k]);
      WM_ShowWindow(b);
      EnableButton(b, k);
    } else {
      WM_HideWindow(b);
    }
    WM_MoveTo(b, x, y + k * itemHeight);
    WM_SetSize(b, width, itemHeight);
  }
}

// Moves the window just far enough to hold v: from firstVisible 0, item 8 gives 1 and lands on the
// last button; from 5, item 4 gives 4 and lands on the first.
void Scroll(int v, int* relabel) {
  if (v >= List().firstVisible + CHOICE_VISIBLE) {
    List().firstVisible = v - (CHOICE_VISIBLE - 1);
    *relabel = 1;
  } else if (v < List().firstVisible) {
    List().firstVisible = v;
    *relabel = 1;
  }
}

}  // namespace

int Popup_ChoiceCount() { return List().count; }
int Popup_ChoiceSelected() { return List().selected; }
const char* Popup_ChoiceText(int i) { return ValidIndex(i) ? List().text[i] : ""; }
int Popup_ChoiceEnabled(int i) { return ValidIndex(i) ? List().enabled[i] : 0; }

void Popup_SetChoiceText(int i, const char* s) {
  if (!ValidIndex(i)) return;
  GUI_DB_CopyWhole(List().text[i], CHOICE_TEXT_LEN, s ? s : "");
}

void Popup_EnableChoice(int i, int on) {
  if (ValidIndex(i)) List().enabled[i] = on;
}

void Popup_OpenChoice(int n, int selected, int x, int y, int width, int itemHeight, ChoiceCallback cb,
                      int context) {
  const int count = n > CHOICE_LEFT_ALIGN ? n - CHOICE_LEFT_ALIGN : n;
  // 31 to 100 and anything above 130 fail here too. The refusal comes before the record is
  // touched, so a list already open keeps its items and callback.
  if (count < 1 || count > CHOICE_MAX_ITEMS) {
    char line[64];
    std::snprintf(line, sizeof line, "choice list of %d items refused", n);
    Msg_Append(1, line);
    if (cb) cb(0, 0, context);
    return;
  }
  List().count = count;
  List().firstVisible = 0;
  List().callback = cb;
  List().context = context;
  if (count > CHOICE_VISIBLE) {
    WM_MoveTo(ScrollBar(), x + width, y);
    WM_SetSize(ScrollBar(), kScrollBarWidth, CHOICE_VISIBLE * itemHeight);
    // The range leaves one step per window position: 30 items give 230 units, and less the page of
    // 10 the last value is 220, which is firstVisible 22.
    SCROLLBAR_SetNumItems(ScrollBar(), (count - (CHOICE_VISIBLE - 1)) * kUnitsPerItem);
    SCROLLBAR_SetPageSize(ScrollBar(), kUnitsPerItem);
    SCROLLBAR_SetValue(ScrollBar(), 0);
    WM_ShowWindow(ScrollBar());
  }
  PlaceButtons(n, x, y, width, itemHeight);
  // Without this, a selection equal to the last list's would return early in Popup_ChoiceSelect
  // and its button would not be pressed.
  List().selected = -1;
  // A selection beyond the eighth item is only recorded here; the next Popup_ChoiceTrack scrolls
  // to it, as the count is set to the same item.
  Popup_ChoiceSelect(selected, 0);
  // Must be read before the count is overwritten with the selection, or closing would give the
  // screen the list's own count.
  gPopup.savedCount = gEncoderCount.load();
  Io_SetEncoderCount(selected);
  gPopup.kind = POPUP_CHOICE;
  gPopup.choiceState = POPUP_LIVE;
}

// Callers that moved firstVisible pass relabel 1: the buttons then stand for other items, so all
// are relabelled and released, even when i is already selected.
void Popup_ChoiceSelect(int i, int relabel) {
  ChoiceList& l = List();
  if (relabel == 0) {
    if (i == l.selected) return;
    if (Visible(l.selected)) BUTTON_SetPressed(ButtonOf(l.selected), 0);
  } else {
    for (int k = 0; k < CHOICE_VISIBLE && l.firstVisible + k < CHOICE_MAX_ITEMS; ++k) {
      const WM_HWIN b = Button(k);
      BUTTON_SetText(b, l.text[l.firstVisible + k]);
      BUTTON_SetPressed(b, 0);
      EnableButton(b, l.firstVisible + k);
    }
    SCROLLBAR_SetValue(ScrollBar(), l.firstVisible * kUnitsPerItem);
  }
  l.selected = i;
  if (Visible(i)) {
    const WM_HWIN b = ButtonOf(i);
    WM_SetFocus(b);
    BUTTON_SetPressed(b, 1);
  }
}

void Popup_ChoiceTrack() {
  const int count = List().count;
  int v = gEncoderCount.load();
  // The clamped value is written back so that turning past an end does not build up counts to be
  // turned back first.
  if (v < 0) {
    v = 0;
    Io_SetEncoderCount(0);
  } else if (v >= count) {
    v = count - 1;
    Io_SetEncoderCount(v);
  }
  int relabel = 0;
  Scroll(v, &relabel);
  Popup_ChoiceSelect(v, relabel);
}

void Popup_ChoiceUp() {
  const int s = List().selected;
  const int v = s > 0 ? s - 1 : std::max(s, 0);
  int relabel = 0;
  Scroll(v, &relabel);
  // The count follows the key, else the next track would pull the highlight back to the old item.
  Io_SetEncoderCount(v);
  Popup_ChoiceSelect(v, relabel);
  gPopup.choiceState = POPUP_LIVE;
}

void Popup_ChoiceDown() {
  const int s = List().selected;
  // Stops at the last item without wrapping; with none highlighted (-1) it goes to item 0.
  const int v = s < List().count - 1 ? std::max(s + 1, 0) : s;
  int relabel = 0;
  Scroll(v, &relabel);
  Io_SetEncoderCount(v);
  Popup_ChoiceSelect(v, relabel);
  gPopup.choiceState = POPUP_LIVE;
}

void Popup_ChoiceAccept() {
  const int s = List().selected;
  // A disabled item (or none highlighted yet) is refused; the list stays.
  if (s < 0 || s >= List().count || !List().enabled[s]) {
    // Clears the request, so the list follows the encoder again.
    gPopup.choiceState = POPUP_LIVE;
    return;
  }
  CloseList(1);
}

void Popup_ChoiceCancel() { CloseList(0); }
