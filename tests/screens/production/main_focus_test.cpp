// Production screen focus, keys and overrides: keys through the kit's queue
// and the real key handler become requests; the focus follows the count and
// Up/Down within the page's range; Enter on an override edits it live; the
// key page's grid skips the missing axes; the probe page's tool flips; lamps.
#include <string>
#include <vector>

#include "core/control/io_outputs.h"
#include "core/machine/param_numbers.h"
#include "core/machine/run_log.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "screens/production/history.h"
#include "screens/production/main_pages.h"
#include "tests/screens/production/prod_fixture.h"
#include "ui/KeyCodes.h"
#include "ui/palette.h"

namespace {

using FocusTest = ProdFixture;

TEST_F(FocusTest, KeysBecomeRequestsOnPressAndRepeatOnly) {
  struct Row {
    int key, state, want;
  };
  constexpr int kNone = 77;  // no handler: a pass leaves it as it is
  const Row rows[] = {
      {GUI_KEY_LEFT, KEY_STATE_PRESS, 1},  {GUI_KEY_LEFT, KEY_STATE_REPEAT, 1},  {GUI_KEY_ENTER, KEY_STATE_PRESS, 1},
      {GUI_KEY_RIGHT, KEY_STATE_PRESS, 2}, {GUI_KEY_RIGHT, KEY_STATE_REPEAT, 2}, {GUI_KEY_UP, KEY_STATE_PRESS, 3},
      {GUI_KEY_UP, KEY_STATE_REPEAT, 3},   {GUI_KEY_DOWN, KEY_STATE_PRESS, 4},   {GUI_KEY_DOWN, KEY_STATE_REPEAT, 4},
      {GUI_KEY_ESCAPE, KEY_STATE_PRESS, 9}};
  for (const Row& r : rows) {
    for (int state : {KEY_STATE_RELEASE, r.state}) {
      MainScr_SetSubState(kNone);
      GUI_StoreKeyMsg(r.key, state);
      Pass();  // the update first (nothing), then the kit delivers the key
      EXPECT_EQ(MainScr_SubState(), state == KEY_STATE_RELEASE ? kNone : r.want) << r.key << " state " << state;
    }
  }
}

// The first idle pass takes the focus from the count; counts outside the
// range are written back; Up and Down stop at the ends.
TEST_F(FocusTest, FocusFollowsTheCountWithinTheRange) {
  Turn(4);
  Pass();
  EXPECT_EQ(MainScr_Focus(), 4);
  EXPECT_EQ(TextColour(2053), GUI_WHITE);
  EXPECT_EQ(BkColour(2053), GUI_BLUE);
  EXPECT_EQ(BkColour(2054), GUI_BLUE);  // the off-screen shadow of field 4
  EXPECT_EQ(BkColour(2049), GUI_BLACK);
  EXPECT_EQ(TextColour(2049), GUI_GREEN);
  Turn(12);
  Pass();
  EXPECT_EQ(MainScr_Focus(), 8);
  EXPECT_EQ(CountWrites(), std::vector<int>{8});
  EXPECT_EQ(BkColour(2053), GUI_BLACK);
  EXPECT_EQ(BkColour(2113), GUI_BLUE);
  Key(GUI_KEY_DOWN);
  EXPECT_EQ(MainScr_Focus(), 8);
  for (int i = 0; i < 9; ++i) Key(GUI_KEY_UP);
  EXPECT_EQ(MainScr_Focus(), 0);
  EXPECT_EQ(MainScr_LastFieldFocus(), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  Turn(-3);
  Pass();
  EXPECT_EQ(MainScr_Focus(), 0);
  EXPECT_EQ(CountWrites().back(), 0);
}

TEST_F(FocusTest, EnterOnTheFeedOverrideEditsItLive) {
  Pass();  // focus 0 from the count
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
  EXPECT_EQ(MainScr_Editing(), 1);
  EXPECT_EQ(TextColour(2059), GUI_BLUE);
  EXPECT_EQ(CountWrites(), std::vector<int>{100});
  FakeCalls_Reset();
  Turn(130);
  Pass();
  EXPECT_EQ(gFeedOverride.load(), 120);
  EXPECT_EQ(Text(2059), "120%");
  EXPECT_EQ(Calls({"Io_SetEncoderCount", "Card_SetFeedPeriod"}),
            (std::vector<std::string>{"Io_SetEncoderCount(120)", "Card_SetFeedPeriod(20833333)"}));
  FakeCalls_Reset();
  Turn(0);
  Pass();
  Turn(1);
  Pass();
  EXPECT_EQ(Calls({"Card_SetFeedPeriod"}),
            (std::vector<std::string>{"Card_SetFeedPeriod(4294967295)", "Card_SetFeedPeriod(2500000000)"}));
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(MainScr_Editing(), 0);
  EXPECT_EQ(TextColour(2059), GUI_WHITE);
  EXPECT_EQ(CountWrites().back(), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  EXPECT_EQ(MainScr_Focus(), 0);
}

TEST_F(FocusTest, SpindleAndRapidEditsReachTheirAxesOrTheOutput) {
  gSpindleAxis = 2;
  gSpindleSpeed = 800.0;
  struct Row {
    int field, spindleMode, count;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {1, 1, 50, {"Card_SetAxisFeedPeriod(2,50000000)"}},
      {1, 0, 80, {"Io_WriteOutputs(16777216,0,800)"}},
      {2, 1, 50, {"Card_SetAxisFeedPeriod(0,50000000)", "Card_SetAxisFeedPeriod(1,50000000)"}},
      {2, 0, 50, {"Card_SetAxisFeedPeriod(0,50000000)", "Card_SetAxisFeedPeriod(1,50000000)",
                  "Card_SetAxisFeedPeriod(2,50000000)"}},
  };
  for (const Row& r : rows) {
    gSpindleOverride = gRapidOverride = 100;
    Param_Set(PARAM_SPINDLE_MODE, r.spindleMode);
    Turn(r.field);
    Pass();
    Key(GUI_KEY_ENTER);
    FakeCalls_Reset();
    Turn(r.count);
    Pass();
    EXPECT_EQ(Calls({"Card_SetAxisFeedPeriod", "Io_WriteOutputs", "Card_SetFeedPeriod"}), r.want) << r.field;
    Key(GUI_KEY_ENTER);
  }
  gSpindleSpeed = 0.0;
}

// Right alone requests the live edit but changes no override: the idle count
// is the focus index, not a percentage.
TEST_F(FocusTest, RightWithoutEnterChangesNoOverride) {
  for (int field : {0, 1, 2}) {
    Turn(field);
    Key(GUI_KEY_RIGHT);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
    Pass();
    Key(GUI_KEY_UP);  // ends the request
  }
  EXPECT_EQ(gFeedOverride.load(), 100);
  EXPECT_EQ(gSpindleOverride.load(), 100);
  EXPECT_EQ(gRapidOverride.load(), 100);
  EXPECT_TRUE(Calls({"Card_SetFeedPeriod", "Card_SetAxisFeedPeriod", "Io_WriteOutputs"}).empty());
}

TEST_F(FocusTest, UpAndDownStepTheEditedOverride) {
  Pass();
  Key(GUI_KEY_ENTER);  // count 100
  Key(GUI_KEY_UP);     // 101, seen by the next pass
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
  Pass();
  EXPECT_EQ(gFeedOverride.load(), 101);
  Key(GUI_KEY_DOWN);
  Pass();
  EXPECT_EQ(gFeedOverride.load(), 100);
}

TEST_F(FocusTest, OverrideKeysRampTheFeedAndSetTheSpindle) {
  MainScr_SetFeedOverride(130);
  EXPECT_EQ(Calls({"Card_RampOverride"}), std::vector<std::string>{"Card_RampOverride(100,120,100,120,0,0)"});
  EXPECT_EQ(Text(2059), "120%");
  FakeCalls_Reset();
  Param_Set(PARAM_SPINDLE_MODE, 1);
  gSpindleAxis = 2;
  MainScr_SetSpindleOverride(200);
  EXPECT_EQ(gSpindleOverride.load(), 150);
  EXPECT_EQ(Text(2060), "150%");
  EXPECT_EQ(Calls({"Card_RampOverride", "Card_SetAxisFeedPeriod"}),
            std::vector<std::string>{"Card_SetAxisFeedPeriod(2,16666666)"});
}

// Key page 0 with 3 axes: the grid's columns 4 and 5 are skipped.
TEST_F(FocusTest, HomingGridSkipsColumnsPastTheAxes) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_IO;
  gFakeSoftkeySelected = 0;
  MainScr_SetFocusRange(9, 41);
  Turn(12);  // row 0, column 3
  Pass();
  EXPECT_EQ(BUTTON_GetBkColor(Item(MAIN_ID_HOMING_BUTTON_0 + 3), BUTTON_CI_UNPRESSED), GUI_BLUE);
  Key(GUI_KEY_DOWN);
  EXPECT_EQ(MainScr_Focus(), 15);  // row 1, column 0
  EXPECT_EQ(CountWrites().back(), 15);
  EXPECT_EQ(BUTTON_GetBkColor(Item(MAIN_ID_HOMING_BUTTON_0 + 6), BUTTON_CI_UNPRESSED), GUI_BLUE);
  EXPECT_EQ(BUTTON_GetTextColor(Item(MAIN_ID_HOMING_BUTTON_0 + 6), BUTTON_CI_PRESSED), GUI_BLUE);
  EXPECT_EQ(BUTTON_GetBkColor(Item(MAIN_ID_HOMING_BUTTON_0 + 3), BUTTON_CI_UNPRESSED), PALETTE_BUTTON_FACE);
  EXPECT_EQ(BUTTON_GetTextColor(Item(MAIN_ID_HOMING_BUTTON_0 + 3), BUTTON_CI_UNPRESSED), GUI_BLACK);
  Key(GUI_KEY_UP);
  EXPECT_EQ(MainScr_Focus(), 12);  // back to row 0, column 3
  EXPECT_EQ(CountWrites().back(), 12);
}

TEST_F(FocusTest, ToolFlipsWriteTheSortedToolList) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_PROBE;
  Param_Set(PARAM_TOOL_COUNT, 5);
  MainScr_SetFocusRange(9, 20);
  for (int v = 1970; v <= 1989; ++v) SysVar_Set(v, 7.0);
  Turn(MAIN_PROBE_FIRST_TOOL + 2);  // T3
  Pass();
  Key(GUI_KEY_ENTER);
  Turn(MAIN_PROBE_FIRST_TOOL);  // T1
  Pass();
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(SysVar_Get(1970), 1.0);
  EXPECT_EQ(SysVar_Get(1971), 3.0);
  for (int v = 1972; v <= 1989; ++v) EXPECT_EQ(SysVar_Get(v), 0.0) << v;
  EXPECT_EQ(BkColour(MAIN_ID_TOOL_BUTTON_0 + 2), GUI_RED);   // selected
  EXPECT_EQ(BkColour(MAIN_ID_TOOL_BUTTON_0), GUI_BLUE);      // focused
  EXPECT_EQ(BkColour(MAIN_ID_TOOL_BUTTON_0 + 1), PALETTE_DARK_CELL);
  // A focus past parameter 801's buttons flips nothing; 801 counts 20 at most.
  MainScr_SetFocus(MAIN_PROBE_FIRST_TOOL + 6);
  MainScr_Activate();
  EXPECT_EQ(MainScr_ToolSelected(6), 0);
  Param_Set(PARAM_TOOL_COUNT, 25);
  MainScr_SetFocus(MAIN_PROBE_FIRST_TOOL + 21);
  MainScr_Activate();
  MainScr_Refresh();
  EXPECT_EQ(SysVar_Get(1972), 0.0);
  EXPECT_EQ(BUTTON_GetBkColor(Item(MAIN_ID_HOMING_BUTTON_0), BUTTON_CI_UNPRESSED), PALETTE_BUTTON_FACE);  // id 2236 + 21
}

// The history page stays in live edit: the count moves the selected row
// within the rows listed; with no row nothing is selected.
TEST_F(FocusTest, HistoryLiveEditSelectsWithinTheRows) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_HISTORY;
  const WM_HWIN list = Item(MAIN_ID_HISTORY_LIST);
  const char* row[] = {"1", "a", "b", "c", "d"};
  for (int i = 0; i < 3; ++i) LISTVIEW_AddRow(list, row);
  MainScr_SetHistoryRows(3);
  MainScr_SetFocus(9);
  MainScr_SetEditing(1);
  MainScr_SetSubState(MAIN_SUB_LIVE_EDIT);
  Turn(7);
  Pass();
  EXPECT_EQ(LISTVIEW_GetSel(list), 2);
  EXPECT_EQ(CountWrites(), std::vector<int>{2});
  Key(GUI_KEY_UP);
  Pass();
  EXPECT_EQ(LISTVIEW_GetSel(list), 1);
  Key(GUI_KEY_ENTER);  // Enter leaves it in live edit
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
  LISTVIEW_SetSel(list, -1);
  MainScr_SetHistoryRows(0);
  FakeCalls_Reset();
  Turn(4);
  Pass();
  EXPECT_EQ(LISTVIEW_GetSel(list), -1);
  EXPECT_TRUE(CountWrites().empty());
}

// The job's start shows as a date only once a job has started: a cleared
// start time is no date of 1970.
TEST_F(FocusTest, HistoryPageShowsNoStartBeforeAJob) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_HISTORY;
  MainScr_SetFocus(9);
  char text[40] = {};
  gRunStartTime = 0;
  MainScr_Refresh();
  TEXT_GetText(Item(MAIN_ID_PAGE_VALUE_0 + 5), text, sizeof text);
  EXPECT_STREQ(text, "-");
  gRunStartTime = 1700000000u;  // November 2023
  MainScr_Refresh();
  TEXT_GetText(Item(MAIN_ID_PAGE_VALUE_0 + 5), text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, 5), "2023/");
}

// Lamps act on every 5th call only and paint only what changed; the seed
// makes the first pass paint every input lamp.
TEST_F(FocusTest, LampsEveryFifthCallAndOnlyOnChange) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_IO;
  gFakeSoftkeySelected = 0;
  gInputWord = 0x5;
  for (int k = 0; k < 20; ++k) TEXT_SetBkColor(Item(MAIN_ID_LAMP_0 + k), GUI_GREEN);
  MainScr_IoLamps();
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0), PALETTE_DARK_CELL);
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 1), GUI_RED);
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 2), PALETTE_DARK_CELL);
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 19), GUI_RED);
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 20), PALETTE_DARK_CELL);  // beyond the inputs: as made
  SysVar_Set(1997 + 3, 1.0);
  gInputWord = 0x7;
  for (int i = 1; i < 5; ++i) MainScr_IoLamps();
  EXPECT_EQ(BUTTON_IsPressed(Item(MAIN_ID_KEY0_BUTTON_0 + 3)), 0);
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 1), GUI_RED);
  MainScr_IoLamps();  // the 5th call after the first
  EXPECT_EQ(BUTTON_IsPressed(Item(MAIN_ID_KEY0_BUTTON_0 + 3)), 1);
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 1), PALETTE_DARK_CELL);
  // Unchanged: a lamp painted over by hand stays as it is.
  TEXT_SetBkColor(Item(MAIN_ID_LAMP_0 + 1), GUI_GREEN);
  BUTTON_SetPressed(Item(MAIN_ID_KEY0_BUTTON_0 + 3), 0);
  for (int i = 0; i < 5; ++i) MainScr_IoLamps();
  EXPECT_EQ(BkColour(MAIN_ID_LAMP_0 + 1), GUI_GREEN);
  EXPECT_EQ(BUTTON_IsPressed(Item(MAIN_ID_KEY0_BUTTON_0 + 3)), 0);
  SysVar_Set(1997 + 3, 0.0);
}

}  // namespace
