// Choice lists of the production screen: the counter, display-mode, spindle,
// start-line and jog-step sets the fields open, the page choice of the I/O
// panel and the teach instruction types, with what each item does.
#include <string>

#include "core/control/io_outputs.h"
#include "core/control/jog_moves.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WM.h"
#include "screens/production/main_pages.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/param_pages.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// Fills a shared popup with the captions of one choice list, opens it, and acts on the item the
// operator picks. The main lists come from a table keyed by gMainScr.choiceSet, and each row names
// the callback that receives the confirm flag and the item index. Callbacks change parameters or
// spindle, jog and resume state, then leave the next step in gMainScr.subState. The page and teach
// lists are opened by their own functions, outside the table.
constexpr int kListWidth = 273;
constexpr int kItemHeight = 52;
constexpr int kPageItemHeight = 48;
constexpr int kStartLineLen = 11;
constexpr const char* kOrientFile = "/mnt/nand1-1/M19.nc";

// Captions are consecutive text ids, so item i shows text firstText + i. The set number is a key
// to search for, not an index into the table.
struct ChoiceSet {
  int set, count, firstText;
  ChoiceCallback cb;
};
constexpr ChoiceSet gMainChoiceSets[] = {
    {0, TEXT_COUNTER_CHOICE_COUNT, TEXT_COUNTER_CHOICE_FIRST, MainScr_CounterChoiceCb},
    {1, 2, TEXT_DISPLAY_CHOICE_FIRST, MainScr_DisplayModeChoiceCb},
    {2, TEXT_SPINDLE_CHOICE_COUNT, TEXT_SPINDLE_CHOICE_FIRST, MainScr_SpindleChoiceCb},
    {MAIN_CHOICE_START_LINE, TEXT_START_CHOICE_COUNT, TEXT_START_CHOICE_FIRST, MainScr_StartLineChoiceCb},
    {7, TEXT_JOG_STEP_CHOICE_COUNT, TEXT_JOG_STEP_CHOICE_FIRST, MainScr_JogStepChoiceCb},
};

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

std::string OnOff(int text, bool on, int onText, int offText) {
  return Fmt_Checked("%s %s", Lang_Text(text), Lang_Text(on ? onText : offText));
}

// Any value other than 1 counts as off, so Toggle turns a stored 2 into 1, not 0.
bool ParamIsOne(int n) { return Param_Int(n) == 1; }

void Toggle(int n) {
  Param_Set(n, ParamIsOne(n) ? 0.0 : 1.0);
  Param_SaveOne(n);
}

// The programmed spindle speed is small in the stepped mode.
void ProgSpeedFont() {
  TEXT_SetFont(Item(MAIN_ID_PROG_SPEED),
               Param_Int(PARAM_SPINDLE_MODE) == 2 ? &GUI_Font18_ASCII : &GUI_Font24B_ASCII);
}

// Screen position of a list of n items on the board's 480 x 272 grid scaled
// to the screen; the start-line list sits higher and further left.
int ListX(int set) { return static_cast<int>((set == MAIN_CHOICE_START_LINE ? 296 : 350) * 2.1333333333333333); }
// Each further item lifts the list by 24 grid units, about 53 pixels or one item height, so the
// bottom edge stays nearly level. Two items give 183 * 2.2059 = 403, three give 159 * 2.2059 =
// 350. The start-line list ignores n and starts at 132.
int ListY(int set, int n) {
  return static_cast<int>((set == MAIN_CHOICE_START_LINE ? 60 : 207 + 24 * (1 - n)) * 2.2058823529411766);
}

// Replaces plain captions with ones that show the current state. It must run after the captions
// are filled in, and its item numbers must match the items that the callbacks toggle.
void ComposeItems(int set) {
  switch (set) {
    case 0: Popup_SetChoiceText(0, OnOff(200, ParamIsOne(PARAM_FIXED_FEED_ON), TEXT_ON, TEXT_OFF).c_str()); break;
    case 1: Popup_SetChoiceText(0, OnOff(221, ParamIsOne(PARAM_SPINDLE_FIXED), TEXT_ON, TEXT_OFF).c_str()); break;
    case 2:
      Popup_SetChoiceText(1, OnOff(220, gSpindleManualOn.load() != 0, TEXT_SPINDLE_STOP_ON, TEXT_SPINDLE_STOP_OFF).c_str());
      Popup_SetChoiceText(2, OnOff(221, ParamIsOne(PARAM_SPINDLE_FIXED), TEXT_ON, TEXT_OFF).c_str());
      break;
    default: break;
  }
}

// The closing steps every choice callback ends with.
void Close() {
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}

// Call this after Close, which would otherwise put subState back to idle and drop the request.
void RequestValue(int field) {
  MainScr_SetValueField(field);
  gMainScr.subState = MAIN_SUB_VALUE_ENTRY;
}

void BackToStepList() {
  WM_SetFocus(Item(MAIN_ID_TEACH_STEPS));
  gMainScr.subState = MAIN_SUB_IDLE;
}

// The type is 0 to 6 from the first teach list and 10 to 12 from the second.
void OpenTeachParams(int type) {
  gMainScr.teachType = type;
  Softkey_SetMenu(SOFTKEY_MENU_TEACH_PARAMS, -1);
  gMainScr.subState = MAIN_SUB_TEACH_PARAMS;
}

}  // namespace

void MainScr_Choice() {
  gMainScr.subState = MAIN_SUB_IDLE;
  const ChoiceSet* c = nullptr;
  for (const ChoiceSet& s : gMainChoiceSets) {
    if (s.set == gMainScr.choiceSet) c = &s;
  }
  // An unknown set opens nothing, and subState has already been put back to idle.
  if (c == nullptr) return;
  for (int i = 0; i < c->count; ++i) {
    Popup_SetChoiceText(i, Lang_Text(c->firstText + i));
    Popup_EnableChoice(i, 1);
  }
  ComposeItems(c->set);
  // Only the jog-step list opens on its current value; the others start at item 0.
  const int selected = c->set == 7 ? gJogStepIndex.load() : 0;
  Popup_OpenChoice(c->count, selected, ListX(c->set), ListY(c->set, c->count), kListWidth, kItemHeight, c->cb);
  MainScr_DrawUnfocused();
}

// Item 0 toggles at once, while item 1 needs a number and so asks for it only after Close. A
// cancelled list just closes.
void MainScr_CounterChoiceCb(int ok, int item, int) {
  if (ok != 0 && item == 0) {
    Toggle(PARAM_FIXED_FEED_ON);
    TEXT_SetFont(Item(MAIN_ITEM_PROG_FEED), &GUI_Font24B_ASCII);
  }
  Close();
  if (ok != 0 && item == 1) RequestValue(1);
}

void MainScr_DisplayModeChoiceCb(int ok, int item, int) {
  if (ok != 0 && item == 0) {
    Param_Set(PARAM_SPINDLE_FIXED, ParamIsOne(PARAM_SPINDLE_FIXED) ? 0.0 : 1.0);
    ProgSpeedFont();
    Param_SaveOne(PARAM_SPINDLE_FIXED);
  }
  Close();
  if (ok != 0 && item == 1) RequestValue(3);
}

void MainScr_SpindleChoiceCb(int ok, int item, int) {
  if (ok != 0) {
    switch (item) {
      case 0:
        // Orientation only while no program runs and the interpolator stands;
        // mode 11 comes with the request, and stays out when none is made.
        if (Machine_IsReady()) RunLog_RunMacro(kOrientFile);
        break;
      case 1: {
        // Read before the command goes out, so the flag flips from the state the operator saw
        // acted on.
        const bool wasOff = gSpindleManualOn.load() == 0;
        Io_SpindleAxisCommand(5, 1, Param_Get(PARAM_SPINDLE_FIXED_SPEED), 0);
        gSpindleManualOn = wasOff ? 1 : 0;
        break;
      }
      case 2: Toggle(PARAM_SPINDLE_FIXED); ProgSpeedFont(); break;
      default: break;
    }
  }
  Close();
  // Item 3 has no case in the switch because its value request has to follow Close.
  if (ok != 0 && item == 3) RequestValue(3);
}

// Item 0 asks for a start line; item k prepares a resume from breakpoint
// slot k - 1, which the next cycle start runs.
void MainScr_StartLineChoiceCb(int ok, int item, int) {
  // Set first because several paths below return early, and all of them must leave the screen
  // idle.
  gMainScr.subState = MAIN_SUB_IDLE;
  if (ok == 0) {
    MainScr_Refresh();
    return;
  }
  if (item == 0) {
    Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_START_LINE_PROMPT, 0, "", kStartLineLen, MainScr_StartLineCb);
    return;
  }
  if (item < 1 || item > 10) return;
  // Slots run from 0 to 9, so item 3 selects slot 2. The slot and the flag are stored before the
  // event is sent, so its handler can find both set.
  gBreakSlot = item - 1;
  gPosFileWanted = 1;
  RunOwner_Event(RunEvent::PrepareResume);
  MainScr_Refresh();
  Softkey_SetMenu(SOFTKEY_MENU_MAIN, -1);
}

// Acts as if the item had been confirmed in the list, so index 0 opens the line prompt and 1 to 10
// prepare a resume.
void MainScr_StartLineKey(int index) { MainScr_StartLineChoiceCb(1, index, 0); }

void MainScr_JogStepChoiceCb(int ok, int item, int) {
  if (ok != 0 && item >= 0 && item <= 4) {
    // Item 4 is the custom step: its text stays blank until the value is entered. Index 4 lies
    // outside the four fixed steps, which makes the jog text show gJogCustomStep instead.
    static constexpr const char* kSteps[] = {"0.001", "0.01", "0.1", "1", " "};
    gJogStepIndex = item;
    TEXT_SetText(Item(MAIN_ID_JOG_VALUE), kSteps[item]);
  }
  Close();
  if (ok != 0 && item == 4) RequestValue(4);
}

// The item index is itself the stored parameter value, and it is saved before Close so that the
// refresh follows the change.
void MainScr_WorkSetChoiceCb(int ok, int item) {
  if (ok != 0) {
    Param_Set(PARAM_WORK_SET, item);
    Param_SaveOne(PARAM_WORK_SET);
  }
  Close();
}

void MainScr_PageChoice() {
  for (int i = 0; i < TEXT_PAGE_CHOICE_COUNT; ++i) {
    Popup_SetChoiceText(i, Lang_Text(TEXT_PAGE_CHOICE_FIRST + i));
    Popup_EnableChoice(i, 1);
  }
  Popup_OpenChoice(TEXT_PAGE_CHOICE_COUNT, 0, 293, 314, kListWidth, kPageItemHeight, MainScr_PageChoiceCb);
  gMainScr.subState = MAIN_SUB_IDLE;
}

// Cancelling changes nothing, as subState went idle when the list opened. Item 2 leads to the
// teach files; any other item opens the I/O menu, with pageKind telling the pages apart.
void MainScr_PageChoiceCb(int ok, int item, int) {
  if (ok == 0) return;
  gMainScr.pageKind = item;
  if (item == 2) {
    Softkey_SetMenu(SOFTKEY_MENU_TEACH_FILES, -1);
    gMainScr.subState = MAIN_SUB_TEACH_FILES;
  } else {
    Softkey_SetMenu(SOFTKEY_MENU_IO, 2);
    gMainScr.subState = MAIN_SUB_KEY_PAGE;
  }
}

// Both teach lists share one callback; the last popup argument, 0 or 1, comes back to it as list
// and tells which one was open.
void Teach_TypeChoice(int list) {
  const bool second = list != 0;
  for (int i = 0; i < TEXT_TEACH_TYPE_COUNT; ++i) {
    Popup_SetChoiceText(i, Lang_Text((second ? TEXT_TEACH_TYPE2_FIRST : TEXT_TEACH_TYPE_FIRST) + i));
    Popup_EnableChoice(i, 1);
  }
  Popup_OpenChoice(8, 0, 0, 167, kListWidth, kPageItemHeight, Teach_TypeChoiceCb, second ? 1 : 0);
  gMainScr.subState = MAIN_SUB_IDLE;
}

// Second-list items are offset by 10 to keep their types apart from the first list's, so item 1
// there becomes type 11. Cancelled or out-of-range picks return the focus to the step list.
void Teach_TypeChoiceCb(int ok, int item, int list) {
  if (list != 0) {
    if (ok != 0 && item >= 0 && item <= 2) {
      OpenTeachParams(item + 10);
    } else {
      BackToStepList();
    }
  } else if (ok == 0 || item < 0 || item > 7) {
    BackToStepList();
  } else if (item == 7) {
    // The last item of the first list is no type of its own: it only sets the state that stands
    // for the second list.
    gMainScr.subState = MAIN_SUB_TEACH_TYPE2;
  } else {
    OpenTeachParams(item);
  }
}

