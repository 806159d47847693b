// The parameter screen on the kit with a synthetic parameter table: rows,
// groups and navigation, value and detail texts, the level check and login,
// value and option changes through the real commit into the setting file,
// the import menu, and the golden picture. Pop-ups are recording fakes whose
// callbacks the tests answer as the operator would.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/kit_font.h"
#include "screens/management/access_levels.h"
#include "screens/management/param_screen.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_factory_passwords.h"
#include "tests/fakes/fake_param_push.h"
#include "tests/fakes/fake_prog_index.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/kit_session.h"

namespace {

// Indexed by access level; the last one raises the level to 2.
constexpr const char* kPasswords[3] = {"135791", "246802", "975310"};

// The field n is the parameter's number and its index in gParamTable; SetUp copies the other
// fields into that record and makes the option labels from the name.
struct Spec {
  int n, group, kind, level, axis;
  double min, max, value;
  const char* name;
  const char* unit;
  const char* desc;
};

// 15 parameters in 4 groups; group 5 holds only parameters of axes 4 and 5.
const Spec kTable[] = {
    {1, 1, PARAM_KIND_REAL, 0, 0, 0, 100, 12.5, "Feed", "mm", "one/two/three/four"},
    {2, 1, PARAM_KIND_INT, 0, 0, 0, 100, -2.7, "Count", "", ""},
    {3, 1, PARAM_KIND_INT, 0, 4, 0, 100, 0, "Fourth axis", "", ""},
    {10, 3, PARAM_KIND_REAL, 2, 0, 0, 10, 1, "Gain", "", ""},
    {11, 3, PARAM_KIND_OPTION, 0, 0, 0, 2, 1, "Mode", "", ""},
    {12, 3, PARAM_KIND_INT, 0, 0, 0, 100, 5, "Steps", "", ""},
    {77, 3, PARAM_KIND_INT, 0, 0, 0, 9999, 100, "Start program", "", ""},
    {4, 5, PARAM_KIND_INT, 0, 5, 0, 1, 0, "B only", "", ""},
    {5, 5, PARAM_KIND_INT, 0, 4, 0, 1, 0, "A only", "", ""},
    {200, 7, PARAM_KIND_OPTION, 0, 0, 0, 11, 0, "Wide", "", ""},
    {202, 7, PARAM_KIND_INT, 0, 0, 0, 100000, 7, "Pieces", "", ""},
    {270, 7, PARAM_KIND_INT, 2, 0, 0, 999999, FAKE_SERVICE_CODE, "Service code", "", ""},
    {305, 7, PARAM_KIND_REAL, 0, 0, -1000, 1000, 1.5, "Offset", "mm", ""},
    {400, 7, PARAM_KIND_INT, 0, 0, 0, 100, 0, "Other", "", ""},
    {401, 7, PARAM_KIND_INT, 0, 0, 0, 100, 0, "Last", "", ""},
};
// List rows: headers at 0, 3 and 8.
constexpr int kRowOf[] = {/*1*/ 1, /*2*/ 2, /*10*/ 4, /*11*/ 5, /*12*/ 6, /*77*/ 7,
                          /*200*/ 9, /*202*/ 10, /*270*/ 11, /*305*/ 12, /*400*/ 13, /*401*/ 14};

// Owns the texts that the parameter and language tables point to. The deque keeps earlier strings
// in place while Keep appends; clearing it in SetUp is fine only because both tables are refilled
// right after.
std::deque<std::string> gStrings;
char* Keep(const char* s) {
  gStrings.emplace_back(s);
  return gStrings.back().data();
}

// No main loop runs here. A test sets a sub-state or an encoder count, calls ParamScr_Update
// itself, and then answers the recorded pop-up by calling its callback.
class ParamScreenTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    KIT_SetEncoderHook(Io_SetEncoderCount);
    // The recorders are globals that outlive a test, so entries left by an earlier one would spoil
    // the size and call-count checks.
    FakeCalls_Reset();
    gFakeChoices.clear();
    gFakeTitledTexts.clear();
    gFakeMessageBoxes.clear();
    gFakeMessageBoxAnswer = 0;
    gFakeApplyParamsCalls = 0;
    gFakeLibraryPrograms.clear();
    gUsbCount = 0;
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
    gStrings.clear();
    for (int n = 0; n < 1000; ++n) gLangTexts[static_cast<size_t>(n)].text = Keep(("T" + std::to_string(n)).c_str());
    for (auto& r : gParamTable) {
      r.value = 0.0;
      r.group = r.kind = r.level = r.axis = 0;
      r.min = r.max = 0;
      r.name = r.unit = r.desc = nullptr;
      std::memset(r.options, 0, sizeof r.options);
    }
    for (const Spec& s : kTable) {
      ParamRecord& r = gParamTable[static_cast<size_t>(s.n)];
      r.value = s.value;
      r.group = s.group;
      r.kind = s.kind;
      r.level = s.level;
      r.axis = s.axis;
      r.min = s.min;
      r.max = s.max;
      r.name = Keep(s.name);
      r.unit = Keep(s.unit);
      r.desc = Keep(s.desc);
      // Each listed parameter gets labels such as "Mode 0", "Mode 1", whatever its kind, so an
      // option cell shows both the parameter and the value it was built from.
      for (int i = 0; i < PARAM_OPTION_COUNT; ++i)
        std::snprintf(r.options[i], PARAM_OPTION_SIZE, "%s %d", s.name, i);
    }
    // With three axes the parameters of axes 4 and 5 (numbers 3, 4 and 5) drop out. The remaining
    // 12 plus three headers make 15 rows; group 5 is left empty and gets no header.
    gAxisCount = 3;
    gAccessLevel = -1;
    for (int l = 0; l < 3; ++l) std::strcpy(gAccessPasswords[l], kPasswords[l]);
    ParamScr_ResetState();
    gDriverEncoderCount = 0;
    // Comes last, when the table, the axis count and the encoder count that the screen works from
    // are in place.
    ParamScr_Create();
  }

  void TearDown() override {
    ParamScr_ResetState();
    gAccessLevel = -1;
    KIT_SetEncoderHook(nullptr);
    KitSession::TearDown();
  }

  // The screen entered as the softkey does, then one idle pass.
  static void Enter() {
    ParamScr_SetSubState(PARAMS_SUB_ENTER);
    ParamScr_Update();
    ParamScr_Update();
  }
  static void Request(int s) {
    ParamScr_SetSubState(s);
    ParamScr_Update();
  }
  // Takes a new snapshot on each call, so Sel and Cell show the list as it is at that moment.
  static KitWinInfo List() { return KitTest_Window(ParamScr_List()); }
  static int Sel() { return static_cast<int>(List().values["sel"]); }
  static std::string Cell(int row, int col) { return List().rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(col)); }
  static std::string Text(int id) { return KitTest_Window(WM_GetDialogItem(ParamScr_Window(), id)).text; }
  // The row follows the handwheel count, so setting the count and updating once is how the
  // operator's turn is played. A count outside the list is clamped and written back.
  static void Select(int row) {
    gDriverEncoderCount = row;
    ParamScr_Update();
  }
  // Parameter n lies at byte 8 * n, so number 10 needs a file of at least 88 bytes. A missing or
  // shorter file gives 0, the same as a stored 0.
  double SettingAt(int n) const {
    std::vector<uint8_t> b = ReadBytes(SETTING_FILE_PATH);
    double v = 0;
    if (b.size() >= static_cast<size_t>(8 * (n + 1))) std::memcpy(&v, b.data() + 8 * n, 8);
    return v;
  }
};

TEST_F(ParamScreenTest, RowsHeadersButtonsAndGroupList) {
  Enter();
  ASSERT_EQ(ParamScr_RowCount(), 15);
  EXPECT_EQ(gParamTable[3].group, 0);  // axis 4 of three: never listed again
  EXPECT_EQ(gParamTable[4].group, 0);
  const KitWinInfo list = List();
  ASSERT_EQ(list.rows.size(), 15u);
  EXPECT_EQ(list.rows[0], (std::vector<std::string>{"---", "T64", "-------------------", "-------------------"}));
  EXPECT_EQ(list.rows[3][1], "T66");
  EXPECT_EQ(list.rows[8][1], "T70");
  EXPECT_EQ(list.rows[1], (std::vector<std::string>{"0001", "Feed", "12.500", "mm"}));
  EXPECT_EQ(list.rows[14][0], "0401");
  // A group's title is text 63 + group: groups 1, 3 and 7 give 64, 66 and 70. The buttons are
  // filled from the left without gaps for the empty groups.
  const char* titles[] = {"T64", "T66", "T70"};
  for (int i = 0; i < PARAMSCR_GROUP_BUTTONS; ++i) {
    const KitWinInfo b = KitTest_Window(WM_GetDialogItem(ParamScr_Window(), PARAMSCR_ID_BUTTON_0 + i));
    EXPECT_EQ(b.visible, i < 3) << i;
    if (i < 3) {
      EXPECT_EQ(b.text, titles[i]);
    }
  }

  Request(PARAMS_SUB_GROUP_LIST);
  ASSERT_EQ(gFakeChoices.size(), 1u);
  EXPECT_EQ(gFakeChoices[0].items, (std::vector<std::string>{"T64", "T66", "T70"}));
  EXPECT_EQ(gFakeChoices[0].y, 167);
  EXPECT_EQ(gFakeChoices[0].width, 273);
  // The first argument 1 means accepted, the second is the item's index. Item 2 is group 7, whose
  // header is row 8, so the cursor lands on row 9, its first parameter.
  gFakeChoices[0].cb(1, 2);
  EXPECT_EQ(Sel(), 9);
  // Selection, cursor row and encoder count have to agree. With an old count left behind, the next
  // update would pull the selection back to it.
  EXPECT_EQ(ParamScr_CursorRow(), 9);
  EXPECT_EQ(gDriverEncoderCount.load(), 9);
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{7, -1}));
}

TEST_F(ParamScreenTest, MovesByGroupRowAndEncoder) {
  Enter();
  // A group move lands on the first parameter below a header, never on the header. Next from the
  // last group wraps to row 1 and previous from the first wraps to row 9, while up and down stop
  // at the ends.
  struct Case {
    int from, request, to;
  } cases[] = {
      {14, PARAMS_SUB_NEXT_GROUP, 1}, {9, PARAMS_SUB_NEXT_GROUP, 1}, {0, PARAMS_SUB_PREV_GROUP, 9},
      {2, PARAMS_SUB_NEXT_GROUP, 4}, {3, PARAMS_SUB_PREV_GROUP, 1}, {5, PARAMS_SUB_PREV_GROUP, 1},
      {0, PARAMS_SUB_UP, 0},         {14, PARAMS_SUB_DOWN, 14},     {6, PARAMS_SUB_DOWN, 7},
  };
  for (const Case& c : cases) {
    Select(c.from);
    Request(c.request);
    EXPECT_EQ(Sel(), c.to) << c.from << " " << c.request;
    EXPECT_EQ(ParamScr_CursorRow(), c.to);
    EXPECT_EQ(gDriverEncoderCount.load(), c.to);
  }
  // Counts beyond either end are clamped to rows 0 and 14, and the count itself is corrected, so
  // turning back takes effect at once.
  Select(-5);
  EXPECT_EQ(Sel(), 0);
  EXPECT_EQ(gDriverEncoderCount.load(), 0);
  Select(99);
  EXPECT_EQ(Sel(), 14);
  EXPECT_EQ(gDriverEncoderCount.load(), 14);
}

TEST_F(ParamScreenTest, GotoNumberSelectsOnlyAListedParameter) {
  Enter();
  Select(2);
  ParamScr_AskGotoNumber();
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].title, 937);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 935);
  EXPECT_EQ(gFakeTitledTexts[0].maxLen, 3);
  // What is typed is a parameter number, not a row: parameter 12 is on row 6.
  gFakeTitledTexts[0].cb(1, "12");
  EXPECT_EQ(Sel(), 6);
  // An unlisted number, letters and an empty text each leave both the row and the encoder count as
  // they were.
  for (const char* t : {"999", "ab", "", "3"}) {  // 3 is hidden (axis 4)
    gFakeTitledTexts[0].cb(1, t);
    EXPECT_EQ(Sel(), 6) << t;
    EXPECT_EQ(gDriverEncoderCount.load(), 6);
  }
  // The 0 means cancelled. Parameter 77 is listed on row 7, so a callback that ignored the answer
  // would move the cursor.
  gFakeTitledTexts[0].cb(0, "77");
  EXPECT_EQ(Sel(), 6);
}

TEST_F(ParamScreenTest, ValueAndDetailTexts) {
  Enter();
  EXPECT_EQ(Cell(2, 2), "-2");       // integer, truncated toward zero
  EXPECT_EQ(Cell(5, 2), "Mode 1");   // option label by value
  EXPECT_EQ(Cell(12, 2), "1.500");   // real
  EXPECT_EQ(Cell(11, 2), "******");  // the service code is never shown
  Select(1);
  // A real parameter shows its limits with three decimals and its unit. The integer on row 2 has
  // no decimals, and its empty unit adds no trailing blank.
  EXPECT_EQ(Text(PARAMSCR_ID_RANGE), "[0.000~100.000] mm");
  // The description is split at the slashes, one part to a line. An empty one shows "---" on the
  // first line, as on row 2.
  EXPECT_EQ(Text(PARAMSCR_ID_DESC_0), "one");
  EXPECT_EQ(Text(PARAMSCR_ID_DESC_0 + 1), "two");
  EXPECT_EQ(Text(PARAMSCR_ID_DESC_0 + 2), "three");
  EXPECT_EQ(Text(PARAMSCR_ID_EFFECT), "T913");
  EXPECT_EQ(Text(PARAMSCR_ID_LEVEL), "T943");
  Select(2);
  EXPECT_EQ(Text(PARAMSCR_ID_RANGE), "[0~100]");
  EXPECT_EQ(Text(PARAMSCR_ID_DESC_0), "---");
  Select(4);
  // The level text is 943 + level, so parameter 10 with level 2 shows 945.
  EXPECT_EQ(Text(PARAMSCR_ID_LEVEL), "T945");
  // Exactly one group button is pressed, that of the group the row belongs to. Header rows count
  // as part of their group: row 3 presses button 1.
  struct Pressed {
    int row, button;
  } pressed[] = {{0, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {14, 2}};
  for (const Pressed& p : pressed) {
    Select(p.row);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(KitTest_Window(WM_GetDialogItem(ParamScr_Window(), PARAMSCR_ID_BUTTON_0 + i)).values["pressed"],
                i == p.button)
          << p.row << " " << i;
  }
  Select(3);
  EXPECT_EQ(Text(PARAMSCR_ID_RANGE), "--");
}

TEST_F(ParamScreenTest, EnteringWithoutTheServiceCodeOpensTheLastRowsChange) {
  Enter();
  Select(6);
  ParamScr_SetSubState(PARAMS_SUB_ENTER);
  ParamScr_Update();
  EXPECT_EQ(Sel(), 6);  // the cursor row kept
  EXPECT_EQ(ParamScr_SubState(), PARAMS_SUB_IDLE);

  // A wrong code sends the cursor to the last row and leaves an edit request, which the next
  // update serves. Level 0 is enough for parameter 401, so the value prompt opens and not the
  // login.
  Param_Set(PARAM_SERVICE_CODE, 1);
  gAccessLevel = 0;
  ParamScr_SetSubState(PARAMS_SUB_ENTER);
  ParamScr_Update();
  EXPECT_EQ(Sel(), 14);
  EXPECT_EQ(ParamScr_SubState(), PARAMS_SUB_EDIT);
  ParamScr_Update();
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].promptText, "Last:");
}

TEST_F(ParamScreenTest, TooLowALevelAsksForThePasswordFirst) {
  Enter();
  Select(4);  // parameter 10 needs level 2
  Request(PARAMS_SUB_EDIT);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 925);
  EXPECT_EQ(gFakeTitledTexts[0].masked, 1);
  EXPECT_EQ(gFakeTitledTexts[0].maxLen, 6);
  // The password's answer raises the level but opens no value prompt; the request has to be made
  // again. The count stays at 4, so the second request meets the same row.
  gFakeTitledTexts[0].cb(1, kPasswords[2]);
  EXPECT_EQ(gAccessLevel.load(), 2);
  EXPECT_EQ(gDriverEncoderCount.load(), 4);
  Request(PARAMS_SUB_EDIT);
  ASSERT_EQ(gFakeTitledTexts.size(), 2u);
  // A prompt number of -1 goes with a prompt given as text, here the parameter's name and a colon.
  EXPECT_EQ(gFakeTitledTexts[1].prompt, -1);
  EXPECT_EQ(gFakeTitledTexts[1].promptText, "Gain:");
  EXPECT_EQ(gFakeTitledTexts[1].maxLen, 11);
  EXPECT_EQ(gFakeTitledTexts[1].masked, 0);

  // The service code's input is masked like a password.
  Select(11);
  // Level 2 has been reached by now, so this prompt is for the value itself, and its mask comes
  // from the parameter and not from a login.
  Request(PARAMS_SUB_EDIT);
  EXPECT_EQ(gFakeTitledTexts.back().masked, 1);
}

TEST_F(ParamScreenTest, TypedValuesWithinTheLimitsReachTableFileAndCard) {
  Enter();
  gAccessLevel = 2;
  // The cases build on each other: 10 is stored first, and each refused text after it must leave
  // that 10 in place. Refused are values beyond the limits, an empty text, trailing letters, an
  // overflow, "nan" and hexadecimal. The integer parameter takes 12.7 whole and only its cell is
  // cut to "12".
  struct Case {
    int row, param;
    const char* typed;
    bool taken;
    const char* text;
    double stored;
  } cases[] = {
      {4, 10, "10", true, "10.000", 10.0},   {4, 10, "10.001", false, "10.000", 10.0},
      {4, 10, "", false, "10.000", 10.0},    {4, 10, "abc", false, "10.000", 10.0},
      {4, 10, "5x", false, "10.000", 10.0},  {4, 10, "1e999", false, "10.000", 10.0},
      {4, 10, "nan", false, "10.000", 10.0}, {4, 10, "0x5", false, "10.000", 10.0},
      {6, 12, "12.7", true, "12", 12.7},     {4, 10, "-0.5", false, "10.000", 10.0},
      {4, 10, "0", true, "0.000", 0.0},  // both limits are values of the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Select(c.row);
    gFakeApplyParamsCalls = 0;
    gFakeTitledTexts.clear();
    Request(PARAMS_SUB_EDIT);
    ASSERT_EQ(gFakeTitledTexts.size(), 1u);
    gFakeTitledTexts[0].cb(1, c.typed);
    EXPECT_EQ(Cell(c.row, 2), c.text);
    EXPECT_EQ(Param_Get(c.param), c.stored);
    // A value taken is pushed to the card exactly once, a refused one not at all.
    EXPECT_EQ(gFakeApplyParamsCalls.load(), c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_EQ(SettingAt(c.param), c.stored);
    }
    EXPECT_EQ(gDriverEncoderCount.load(), c.row);
  }
}

TEST_F(ParamScreenTest, OptionListsOfferTheLabelsAndStoreTheIndex) {
  Enter();
  gAccessLevel = 2;
  Select(5);  // parameter 11: 0..2, value 1
  Request(PARAMS_SUB_EDIT);
  ASSERT_EQ(gFakeChoices.size(), 1u);
  EXPECT_EQ(gFakeChoices[0].items, (std::vector<std::string>{"Mode 0", "Mode 1", "Mode 2"}));
  EXPECT_EQ(gFakeChoices[0].selected, 1);
  EXPECT_EQ(gFakeChoices[0].x, 848);
  EXPECT_EQ(gFakeChoices[0].width, 163);
  // The index chosen becomes the value, since the range of parameter 11 starts at 0.
  gFakeChoices[0].cb(1, 2);
  EXPECT_EQ(Param_Get(11), 2.0);
  EXPECT_EQ(SettingAt(11), 2.0);
  EXPECT_EQ(Cell(5, 2), "Mode 2");
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 1);

  // The range has twelve values, but a record holds labels for eight, so the list ends there.
  Select(9);  // parameter 200: 0..11 has eight labels
  Request(PARAMS_SUB_EDIT);
  EXPECT_EQ(gFakeChoices.back().items.size(), 8u);

  // Placement by the row's y: below, above, or at 79.
  struct Place {
    int y, n, top;
  } places[] = {{79, 3, 103}, {300, 3, 154}, {300, 1, 324}, {200, 8, 79}};
  // Three items at row y 79 open 24 lower, at 103. At y 300 they go above the row: an item is
  // about 48.5 high (22 * 600 / 272), and 300 - 145.6 gives 154. A single item still fits below,
  // at 324. Eight items at y 200 fit neither way and start at 79.
  for (const Place& p : places) {
    // The lower limit is 0, so a maximum of n - 1 offers n items, and the -1 further down offers
    // none.
    gParamTable[11].max = p.n - 1;
    ParamScr_OpenEditChoice(5, p.y);
    EXPECT_EQ(gFakeChoices.back().y, p.top) << p.y << " " << p.n;
  }
  gParamTable[11].max = -1;  // no item: nothing opens
  const size_t opened = gFakeChoices.size();
  ParamScr_OpenEditChoice(5, 79);
  EXPECT_EQ(gFakeChoices.size(), opened);
}

// A library program as the start program is refused and nothing committed;
// values changed elsewhere since the screen was entered survive a commit.
TEST_F(ParamScreenTest, RefusedStartProgramAndStaleRowsAreNotCommitted) {
  Enter();
  gAccessLevel = 2;
  // 9001 is within the limit of 9999 for parameter 77, so it is the library check alone that
  // refuses it.
  gFakeLibraryPrograms = {9001};
  Select(7);
  Request(PARAMS_SUB_EDIT);
  gFakeTitledTexts.back().cb(1, "9001");
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{142});
  EXPECT_EQ(Param_Get(77), 100.0);
  // The row's edit value must go back too, or a later commit could still carry the refused number.
  EXPECT_EQ(ParamScr_Row(7)->edit, 100.0);
  EXPECT_EQ(Cell(7, 2), "100");
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 0);

  // The screen's rows still hold 7 and 1.5 from when it was entered. A commit that wrote each row
  // back would undo both of these changes.
  Param_Set(202, 42.0);  // a finished piece
  Param_Set(305, -3.25);  // a work offset set on the production screen
  Select(6);
  Request(PARAMS_SUB_EDIT);
  gFakeTitledTexts.back().cb(1, "9");
  EXPECT_EQ(Param_Get(12), 9.0);
  EXPECT_EQ(Param_Get(202), 42.0);
  EXPECT_EQ(Param_Get(305), -3.25);

  // A committed row's mark is gone: the next commit does not take it again.
  EXPECT_EQ(ParamScr_Row(6)->changed, 0);
  // The row still holds 9 while the table now has 8. With the mark left set, committing row 5
  // would write the 9 again.
  Param_Set(12, 8.0);
  Select(5);
  Request(PARAMS_SUB_EDIT);
  gFakeChoices.back().cb(1, 2);
  EXPECT_EQ(Param_Get(11), 2.0);
  EXPECT_EQ(Param_Get(12), 8.0);
}

// Every commit shows the production screen the programmed feed's font and
// the coordinate display of parameter 79 as the table has them.
TEST_F(ParamScreenTest, ACommitRefreshesTheProductionScreen) {
  Enter();
  gAccessLevel = 2;
  gFakeFontItems.clear();
  gFakeCoordModes.clear();
  // Set straight in the table, past the screen, so the recorded 2 shows that the commit reads the
  // table and not a copy taken on entering.
  Param_Set(PARAM_SPINDLE_MODE, 2.0);
  Select(6);
  Request(PARAMS_SUB_EDIT);
  gFakeTitledTexts.back().cb(1, "9");
  EXPECT_EQ(gFakeFontItems, std::vector<int>{MAIN_ITEM_PROG_FEED});
  EXPECT_EQ(gFakeCoordModes, std::vector<int>{2});

  // The next-screen key's way out commits and pushes to the card.
  gFakeApplyParamsCalls = 0;
  // No row has changed since the last commit, yet leaving still refreshes the display and pushes
  // to the card once.
  ParamScr_Leave();
  EXPECT_EQ(gFakeCoordModes, (std::vector<int>{2, 2}));
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 1);
}

// The export's softkey: each outcome in its box, the failure naming the file
// and why.
TEST_F(ParamScreenTest, ExportShowsEachOutcome) {
  // The action is taken from the cell the screen registered in the softkey menu and called
  // directly, so the test also covers that registration.
  const SoftkeyAction exportKey = gFakeSoftkeyCells[SOFTKEY_MENU_PARAMS][2];
  ASSERT_NE(exportKey, nullptr);
  exportKey(2);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NO_USB_DISK});

  gFakeMessageBoxes.clear();
  gUsbCount = 1;
  // A disk is counted, but its directory does not exist, so the write fails and the box carries
  // the path and the system's reason.
  std::strcpy(gUsbMounts[0], "/udisk-gone");
  exportKey(2);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NOT_WRITTEN});
  EXPECT_EQ(gFakeMessageBoxNames.back(), "/udisk-gone/setting (No such file or directory)");

  gFakeMessageBoxes.clear();
  // Writing a small file there first makes the mount directory exist for the export.
  WriteFile("/udisk-sda1/keep", "");
  std::strcpy(gUsbMounts[0], "/udisk-sda1");
  exportKey(2);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_EXPORTED});
  EXPECT_EQ(ReadBytes("/udisk-sda1/setting").size(), 8000u);
}

TEST_F(ParamScreenTest, ImportNeedsLevelOneAndReportsEachOutcome) {
  Enter();
  Request(PARAMS_SUB_IMPORT_MENU);
  ASSERT_EQ(gFakeChoices.size(), 1u);
  EXPECT_EQ(gFakeChoices[0].items, (std::vector<std::string>{"T280", "T281"}));
  EXPECT_EQ(gFakeChoices[0].x, 460);
  EXPECT_EQ(gFakeChoices[0].y, 458);
  // A copy, not a reference: opening the menu again appends to gFakeChoices, which may move its
  // elements.
  const auto cb = gFakeChoices[0].cb;
  ParamScr_OpenChoice(PARAMSCR_CHOICE_IMPORT, 458);  // the same menu by its choice number
  EXPECT_EQ(gFakeChoices.back().items.size(), 2u);
  gFakeChoices.resize(1);

  gAccessLevel = 0;
  // Level 0 is too low, so the choice leads to the prompt for the level-1 password and nothing is
  // imported, which the empty message list confirms.
  cb(1, 0);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 924);
  EXPECT_TRUE(gFakeMessageBoxes.empty());

  gAccessLevel = 1;
  cb(1, 0);  // no factory copy
  cb(1, 1);  // no USB disk
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{145, 956}));
  gFakeMessageBoxes.clear();

  std::vector<double> values(1000, 0.0);
  // Parameter 12 carries a value to recognise. The service code is 0 in the file, so finding the
  // old code afterwards proves that the import left it alone.
  values[12] = 33;
  values[270] = 0;
  std::vector<uint8_t> bytes(8000);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  WriteBytes("/udisk-sda1/setting", bytes);
  gUsbCount = 1;
  std::strcpy(gUsbMounts[0], "/udisk-sda1");
  gFakeApplyParamsCalls = 0;
  cb(1, 1);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{933});
  EXPECT_EQ(Param_Get(12), 33.0);
  EXPECT_EQ(Cell(6, 2), "33");
  EXPECT_EQ(ParamScr_Row(6)->edit, 33.0);
  // Zeros in the file count as values: the feed falls from 12.5 to 0 and the option from 1 to 0,
  // and the cells follow.
  EXPECT_EQ(Cell(1, 2), "0.000");
  EXPECT_EQ(Cell(5, 2), "Mode 0");
  EXPECT_EQ(Cell(11, 2), "******");
  EXPECT_EQ(SettingAt(12), 33.0);
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 1);
  EXPECT_EQ(Param_Int(PARAM_SERVICE_CODE), FAKE_SERVICE_CODE);  // kept
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{7, -1}));

  // A damaged file (longer than the table) is refused, not "imported".
  gFakeMessageBoxes.clear();
  // One double more than the table's 1000. The file is all zeros, so the 33 still in parameter 12
  // shows that no part of it was taken.
  WriteBytes("/udisk-sda1/setting", std::vector<uint8_t>(8008, 0));
  cb(1, 1);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_IMPORT_REFUSED});
  EXPECT_EQ(Param_Get(12), 33.0);
}

TEST_F(ParamScreenTest, GoldenParameterScreen) {
  Enter();
  Select(1);
  WM_ShowWindow(ParamScr_Window());
  // Painting has to be finished before the capture, or the picture would depend on how far the kit
  // had got.
  while (GUI_Exec() != 0) {
  }
  const std::string fonts = KitTest_FontFingerprint({&FontGb24, &FontGb18});
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), "param_screen", fonts);
  // A comparison that could not be made reports "skip:" with its reason and skips the test instead
  // of failing it.
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "");
}

}  // namespace
