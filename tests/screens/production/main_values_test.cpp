// Production screen value entry and choice lists: the number input each
// field opens with its prompt at the message bar or in place, what OK
// changes (files and EEPROM included), the choice sets with their items,
// places and callbacks, and how a callback leaves the screen.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/control/io_outputs.h"
#include "core/machine/eeprom.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/text_numbers.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/production/main_pages.h"
#include "screens/production/param_pages.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_param_pages.h"
#include "tests/screens/production/prod_fixture.h"
#include "tests/support/run_words.h"
#include "ui/KeyCodes.h"

namespace {

class ValueTest : public ProdFixture {
 protected:
  void SetUp() override {
    ProdFixture::SetUp();
    FakeEeprom_Reset(0xFF);
  }
  // Focus on field f (the count, one pass), then Enter, then the pass that
  // opens what Activate requested.
  static void EnterOn(int f) {
    Turn(f);
    Pass();
    Key(GUI_KEY_ENTER);
    Pass();
  }
  // The operator's number in the open input, then OK (Enter) or Escape.
  static void Answer(double v, bool ok = true) {
    EDIT_SetFloatMode(Popup_NumberEdit(), static_cast<float>(v), -1e7f, 1e7f, Popup_NumberIsFloat() == 1 ? 3 : 0,
                      GUI_EDIT_SIGNED);
    Key(ok ? GUI_KEY_ENTER : GUI_KEY_ESCAPE);
  }
  static GUI_RECT Rect(WM_HWIN h) { return KitTest_Window(h).rect; }
  static void ExpectRect(WM_HWIN h, int x, int y, int w, int hgt) {
    const GUI_RECT r = Rect(h);
    EXPECT_EQ(r.x0, x);
    EXPECT_EQ(r.y0, y);
    EXPECT_EQ(r.x1 - r.x0 + 1, w);
    EXPECT_EQ(r.y1 - r.y0 + 1, hgt);
  }
  double FileDouble(const char* path, size_t at) const {
    const std::vector<uint8_t> b = ReadBytes(path);
    double v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
  }
  // After every callback: bar empty and full width, count on the focus,
  // sub-state 0.
  static void ExpectClosed() {
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_EQ(Text(MAIN_ID_MESSAGE_BAR), "");
    const GUI_RECT r = KitTest_Window(Item(MAIN_ID_MESSAGE_BAR)).rect;
    EXPECT_EQ(r.x1 - r.x0 + 1, 1024);
    EXPECT_EQ(gEncoderCount.load() == MainScr_Focus() || CountWrites().back() == MainScr_Focus(), true);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  }
};

// A target below the pieces made starts the count again; a target the count
// has reached, or not yet, keeps it.
TEST_F(ValueTest, PieceTargetBelowTheCountResetsTheCount) {
  const struct {
    double target, pieces;
  } cases[] = {{5, 0}, {7, 7}, {9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE("target " + std::to_string(c.target));
    FakeEeprom_Reset(0xFF);
    Param_Set(PARAM_PIECES, 7);
    EnterOn(8);
    ASSERT_EQ(Popup_Kind(), POPUP_NUMBER);
    ExpectRect(Popup_NumberEdit(), 791, 509, 232, 44);
    EXPECT_EQ(Text(MAIN_ID_MESSAGE_BAR), "T885");
    ExpectRect(Item(MAIN_ID_MESSAGE_BAR), 0, 510, 789, 44);
    EXPECT_EQ(BkColour(2113), GUI_BLACK);  // no field marked while the input is open
    Answer(c.target);
    EXPECT_EQ(Param_Get(PARAM_PIECE_TARGET), c.target);
    EXPECT_EQ(Param_Get(PARAM_PIECES), c.pieces);
    EXPECT_EQ(FileDouble("/mnt/nand1-1/setting", 8 * 203), c.target);
    EXPECT_EQ(FileDouble("/mnt/nand1-1/setting", 8 * 202), 0.0);  // 202 is not in the setting file
    int32_t p202 = -1;
    std::memcpy(&p202, gFakeEeprom.data() + EEPROM_PARAM_202_OFFSET, sizeof p202);
    EXPECT_EQ(p202, c.pieces == 0 ? 0 : -1) << "written only when reset";
    ExpectClosed();
    EXPECT_EQ(BkColour(2113), GUI_BLUE);
  }
}

TEST_F(ValueTest, CountersGoToTheEepromImage) {
  EnterOn(6);
  EXPECT_EQ(Text(MAIN_ID_MESSAGE_BAR), "T887");
  Answer(1234);
  int32_t p201 = 0;
  std::memcpy(&p201, gFakeEeprom.data() + EEPROM_PARAM_201_OFFSET, sizeof p201);
  EXPECT_EQ(p201, 1234);
  EXPECT_EQ(Param_Get(PARAM_COUNTER_201), 1234.0);
}

TEST_F(ValueTest, CustomJogStepIsAtLeastOneThousandth) {
  gJogStepIndex = 4;
  MainScr_SetValueField(4);
  MainScr_SetSubState(MAIN_SUB_VALUE_ENTRY);
  Pass();
  EXPECT_EQ(Text(MAIN_ID_MESSAGE_BAR), "T244");
  Answer(0.0004);
  EXPECT_EQ(gJogCustomStep.load(), 0.001f);
  EXPECT_EQ(Text(MAIN_ID_JOG_VALUE), "0.001");
}

TEST_F(ValueTest, ToolFieldChangesTheToolByTheRules) {
  Param_Set(PARAM_TOOL, 3);
  Param_Set(PARAM_TOOL_COUNT, 4);
  // The same tool: nothing.
  Param_Set(PARAM_TOOL_CHECK, 1);
  EnterOn(5);
  EXPECT_EQ(Text(MAIN_ID_MESSAGE_BAR), "T883");
  Answer(3);
  EXPECT_TRUE(Calls({"RunLog_RunAuxFile"}).empty());
  // Parameter 802 = 0: the number entered states the tool in the spindle,
  // no macro (tool 1 in its place hid a later T1 change).
  Param_Set(PARAM_TOOL_CHECK, 0);
  EnterOn(5);
  Answer(7);
  EXPECT_EQ(Param_Get(PARAM_TOOL), 7.0);
  EXPECT_TRUE(Calls({"RunLog_RunAuxFile"}).empty());
  // Otherwise box 146; OK runs the tool-change macro with #1504.
  Param_Set(PARAM_TOOL, 3);
  Param_Set(PARAM_TOOL_CHECK, 1);
  EnterOn(5);
  int boxes = 0;
  SetIdleHook([&] {
    if (boxes++ == 0) GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
  });
  Answer(6);
  SetIdleHook(nullptr);
  EXPECT_EQ(boxes > 0, true);
  EXPECT_EQ(SysVar_Get(1504), 6.0);
  EXPECT_EQ(Calls({"RunLog_RunAuxFile"}), std::vector<std::string>{"RunLog_RunAuxFile(/mnt/nand1-1/T.nc)"});
  ExpectClosed();
}

// Fields 20 + axis (move the axis) and 40 + axis (set the axis's work zero)
// open in place over the axis's row and hand the value on as typed, for
// every axis: rows are closer together the more axes the machine has.
TEST_F(ValueTest, AxisMoveAndWorkZeroInputsOpenInPlaceOverTheirRow) {
  struct Axis {
    int axes, axis, pitch, compactPitch;
  };
  const Axis axes[] = {{3, 0, 65, 48}, {3, 1, 65, 48}, {3, 2, 65, 48}, {5, 3, 39, 29}, {5, 4, 39, 29}};
  for (const Axis& a : axes) {
    gAxisCount = a.axes;
    for (const bool zero : {false, true}) {
      const int field = (zero ? 40 : 20) + a.axis;
      const std::string logged =
          std::string(zero ? "Jog_SetAxisWorkZero(" : "Jog_RequestAxisMove(") + std::to_string(a.axis) + ",12.5,1)";
      const std::string line = std::string(1, "XYZAB"[a.axis]) + (zero ? "T118" : "T117");
      for (const int menu : {0, static_cast<int>(SOFTKEY_MENU_IO)}) {
        SCOPED_TRACE(std::to_string(field) + " menu " + std::to_string(menu) + " of " + std::to_string(a.axes) +
                     " axes");
        const bool compact = menu != 0;
        gFakeSoftkeyMenu = menu;
        gMachineMode = MODE_JOG;
        gMachineModeAfterRun = MODE_HANDWHEEL;
        Turn(0);
        Pass();
        MainScr_SetValueField(field);
        MainScr_SetSubState(MAIN_SUB_VALUE_ENTRY);
        Pass();
        ASSERT_EQ(Popup_Kind(), POPUP_NUMBER);
        const int pitch = compact ? a.compactPitch : a.pitch;
        ExpectRect(Popup_NumberEdit(), compact ? 225 : 470, (compact ? 85 : 99) + pitch * a.axis,
                   compact ? 143 : 210, pitch);
        EXPECT_EQ(KitTest_Window(Popup_NumberEdit()).font, compact ? &FontGb24 : &FontDro48);
        ExpectRect(Item(MAIN_ID_MESSAGE_BAR), 0, 510, 1024, 44);
        FakeCalls_Reset();
        Answer(12.5);
        EXPECT_EQ(Calls({"Jog_RequestAxisMove", "Jog_SetAxisWorkZero"}), std::vector<std::string>{logged});
        std::array<MsgEntry, MSG_RING_SIZE> ring{};
        const int count = Msg_Snapshot(ring);
        ASSERT_GT(count, 0);
        EXPECT_STREQ(ring[static_cast<size_t>((count - 1) % MSG_RING_SIZE)].text, line.c_str());
        // Setting a work zero returns to the mode after a run; a move keeps it.
        EXPECT_EQ(gMachineMode.load(), zero ? MODE_HANDWHEEL : MODE_JOG);
        ExpectClosed();
      }
    }
  }
}

TEST_F(ValueTest, WorkCoordinateCellPatchesItsEntryOnly) {
  std::vector<CoordTableRow>& rows = gFakeCoordRows;
  rows.assign(3, CoordTableRow{});
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < COORD_TABLE_COLUMNS; ++c) rows[static_cast<size_t>(r)].params[c] = 305 + 5 * c + r;
  }
  gFakeSoftkeyMenu = SOFTKEY_MENU_WCS;
  MainScr_SetFocusRange(9, 30);
  const int focus = 9 + 2 * 3 + 1;  // column 3, row 1: parameter 316
  EnterOn(focus);
  ASSERT_EQ(Popup_Kind(), POPUP_NUMBER);
  ExpectRect(Popup_NumberEdit(), 22 + 202, 334 + 24, 115, 29);
  const std::vector<uint8_t> before = ReadBytes("/mnt/nand1-1/coordinate");
  Answer(-2.5);
  EXPECT_EQ(Param_Get(316), -2.5);
  std::vector<uint8_t> after = ReadBytes("/mnt/nand1-1/coordinate");
  ASSERT_EQ(after.size(), 360u);
  EXPECT_EQ(FileDouble("/mnt/nand1-1/coordinate", 128), -2.5);
  std::memset(after.data() + 128, 0, 8);
  EXPECT_EQ(after, before);
  // A missing file leaves the value in memory, without a message.
  std::remove(Host("/mnt/nand1-1/coordinate").c_str());
  EnterOn(focus);
  Answer(4.0);
  EXPECT_EQ(Param_Get(316), 4.0);
  EXPECT_FALSE(Exists("/mnt/nand1-1/coordinate"));
  // A rotary axis's entries are zeroed in memory; its own cell then writes 0.
  Param_Set(PARAM_ROTARY + 3, 1);
  for (int k = 0; k < 8; ++k) Param_Set(PARAM_WORK_SETS + 5 * k + 3, 9.0);
  rows[1].params[2] = 313;  // the rotary axis's G56 entry
  EnterOn(focus);
  Answer(7.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Param_Get(PARAM_WORK_SETS + 5 * k + 3), 0.0) << k;
  EXPECT_FALSE(Exists("/mnt/nand1-1/coordinate"));  // still missing: nothing written, nothing said
  WriteFile("/mnt/nand1-1/coordinate", std::string(360, '\x11'));
  EnterOn(focus);
  Answer(7.0);
  EXPECT_EQ(FileDouble("/mnt/nand1-1/coordinate", 8 * 13), 0.0);
  EXPECT_EQ(ReadBytes("/mnt/nand1-1/coordinate")[8 * 13 - 1], 0x11);
  Param_Set(PARAM_ROTARY + 3, 0);
  // A cell naming a parameter outside the coordinate entries writes nothing.
  WriteFile("/mnt/nand1-1/coordinate", std::string(360, '\0'));
  rows[1].params[2] = 299;
  Param_Set(299, 1.0);
  EnterOn(focus);
  Answer(6.0);
  EXPECT_EQ(Param_Get(299), 1.0);
  EXPECT_EQ(ReadBytes("/mnt/nand1-1/coordinate"), std::vector<uint8_t>(360, 0));
  rows.clear();
}

// Field 51's work set is not chosen while G92 (0) or machine coordinates (7)
// are active.
TEST_F(ValueTest, ProbeWorkSetInputOnlyForG54ToG59) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_PROBE;
  MainScr_SetFocusRange(9, 15);
  for (int set : {0, 7}) {
    Param_Set(PARAM_WORK_SET, set);
    EnterOn(9);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE) << set;
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  }
  Param_Set(PARAM_WORK_SET, 2);
  EnterOn(9);
  ASSERT_EQ(Popup_Kind(), POPUP_NUMBER);
  ExpectRect(Popup_NumberEdit(), 160, 309, 120, 29);
  Answer(57);
  EXPECT_EQ(Param_Get(PARAM_WORK_SET), 4.0);
  EXPECT_EQ(FileDouble("/mnt/nand1-1/setting", 8 * 78), 4.0);
}

// A request stored while a number input is open is replaced by 0 when its
// callback runs, on OK and on cancel alike.
TEST_F(ValueTest, RequestUnderAnOpenInputIsReplaced) {
  for (bool ok : {true, false}) {
    EnterOn(7);
    ASSERT_EQ(Popup_Kind(), POPUP_NUMBER);
    MainScr_SetSubState(MAIN_SUB_DOWN);
    Answer(3, ok);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE) << ok;
    ExpectClosed();
  }
}

// ---- Choices.

TEST_F(ValueTest, ChoiceListsOpenAtTheirPlaces) {
  struct Row {
    int set, x, y, count, selected;
    std::string first;
  };
  Param_Set(PARAM_FIXED_FEED_ON, 1);
  gJogStepIndex = 3;
  const Row rows[] = {{0, 746, 403, 2, 0, "T200 T497"}, {1, 746, 403, 2, 0, "T221 T496"},
                      {2, 746, 297, 4, 0, "T219"},      {5, 631, 132, 11, 0, "T245"},
                      {7, 746, 244, 5, 3, "T240"}};
  for (const Row& r : rows) {
    Turn(3);
    Pass();
    MainScr_OpenChoice(r.set);
    Pass();
    ASSERT_EQ(Popup_Kind(), POPUP_CHOICE) << r.set;
    EXPECT_EQ(Popup_ChoiceCount(), r.count);
    EXPECT_EQ(Popup_ChoiceSelected(), r.selected) << r.set;
    EXPECT_STREQ(Popup_ChoiceText(0), r.first.c_str());
    const GUI_RECT b = KitTest_Window(Popup_ChoiceButton(0)).rect;
    EXPECT_EQ(b.x0, r.x) << r.set;
    EXPECT_EQ(b.y0, r.y) << r.set;
    EXPECT_EQ(b.x1 - b.x0 + 1, 273);
    EXPECT_EQ(b.y1 - b.y0 + 1, 52);
    EXPECT_EQ(BkColour(2052), GUI_BLACK);  // nothing marked while the list is open
    EXPECT_EQ(MainScr_Focus(), 3);
    Key(GUI_KEY_ESCAPE);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
    EXPECT_EQ(BkColour(2052), GUI_BLUE);
  }
}

TEST_F(ValueTest, FieldsOpenTheirChoiceListsWhenIdle) {
  EnterOn(3);
  EXPECT_EQ(Popup_ChoiceCount(), 2);
  Key(GUI_KEY_DOWN);  // item 1: the fixed feed's value
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_VALUE_ENTRY);
  EXPECT_EQ(MainScr_ValueField(), 1);
  Pass();
  EXPECT_EQ(Text(MAIN_ID_MESSAGE_BAR), "T201");
  Answer(0, false);
  // Busy: fields 3..8 open nothing.
  gFakeMachineBusy = 1;
  for (int f = 3; f <= 8; ++f) {
    EnterOn(f);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE) << f;
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE) << f;
  }
  // Step jog: field 2 opens the jog steps, busy or not.
  gMachineModeAfterRun = MODE_STEP;
  EnterOn(2);
  EXPECT_EQ(Popup_Kind(), POPUP_CHOICE);
  EXPECT_EQ(Popup_ChoiceCount(), 5);
  Key(GUI_KEY_ESCAPE);
}

TEST_F(ValueTest, JogStepAndCounterChoices) {
  gJogStepIndex = 0;
  MainScr_JogStepChoiceCb(1, 2);
  EXPECT_EQ(gJogStepIndex.load(), 2);
  EXPECT_EQ(Text(MAIN_ID_JOG_VALUE), "0.1");
  MainScr_JogStepChoiceCb(1, 4);
  EXPECT_EQ(Text(MAIN_ID_JOG_VALUE), " ");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_VALUE_ENTRY);
  EXPECT_EQ(MainScr_ValueField(), 4);
  MainScr_CounterChoiceCb(1, 0);
  EXPECT_EQ(Param_Get(PARAM_FIXED_FEED_ON), 1.0);
  EXPECT_EQ(FileDouble("/mnt/nand1-1/setting", 8 * 60), 1.0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  MainScr_CounterChoiceCb(0, 0);  // cancel: nothing
  EXPECT_EQ(Param_Get(PARAM_FIXED_FEED_ON), 1.0);
}

// Orientation (M19) only while no program runs and the interpolator stands;
// the spindle item toggles the hand-switched word around the axis command.
TEST_F(ValueTest, SpindleChoiceItems) {
  Param_Set(PARAM_SPINDLE_FIXED_SPEED, 1200);
  struct Row {
    double runState;
    uint32_t card;
    bool runs;
  };
  for (const Row& r : {Row{-1.0, 0, true}, Row{0.0, 0, false}, Row{1.0, 1, false}, Row{1.0, 0, true}}) {
    FakeCalls_Reset();
    gMachineMode = MODE_JOG;
    SysVar_Set(SYSVAR_RUN_STATE, r.runState);
    gCardStatus = r.card;
    MainScr_SpindleChoiceCb(1, 0);
    // The macro run asks for mode 11 with its request (run_log_test).
    EXPECT_EQ(Calls({"RunLog_RunAuxFile", "RunLog_RunMacro"}),
              r.runs ? std::vector<std::string>{"RunLog_RunMacro(/mnt/nand1-1/M19.nc)"} : std::vector<std::string>{})
        << r.runState << " " << r.card;
  }
  gCardStatus = 0;
  FakeCalls_Reset();
  gSpindleManualOn = 0;
  MainScr_SpindleChoiceCb(1, 1);
  EXPECT_EQ(Calls({"Io_SpindleAxisCommand"}), std::vector<std::string>{"Io_SpindleAxisCommand(5,1,1200,0)"});
  EXPECT_EQ(gSpindleManualOn.load(), 1);
  MainScr_SpindleChoiceCb(1, 1);
  EXPECT_EQ(gSpindleManualOn.load(), 0);
  MainScr_SpindleChoiceCb(1, 3);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_VALUE_ENTRY);
  EXPECT_EQ(MainScr_ValueField(), 3);
}

// Item 3 prepares a resume from slot 2; the run starts with cycle start.
TEST_F(ValueTest, StartLineItemPreparesAResume) {
  Test_SetPauseRequest(PauseRequest::Pause);
  MainScr_StartLineChoiceCb(1, 3);
  EXPECT_EQ(gBreakSlot.load(), 2);
  EXPECT_EQ(Run_State(), 1.0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(gPosFileWanted.load(), 1);
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(Calls({"Softkey_SetMenu"}), std::vector<std::string>{"Softkey_SetMenu(1,-1)"});
}

TEST_F(ValueTest, PageChoiceAndTeachLists) {
  gFakeSoftkeyMenu = SOFTKEY_MENU_IO;
  MainScr_SetSubState(MAIN_SUB_PAGE_CHOICE);
  Pass();
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  ExpectRect(Popup_ChoiceButton(0), 293, 314, 273, 48);
  EXPECT_EQ(std::string(Popup_ChoiceText(4)), "T" + std::to_string(TEXT_PAGE_CHOICE_FIRST + 4));
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(MainScr_GetPageKind(), 1);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_KEY_PAGE);
  EXPECT_EQ(Calls({"Softkey_SetMenu"}), std::vector<std::string>{"Softkey_SetMenu(16,2)"});
  for (int sub : {MAIN_SUB_TEACH_TYPE, MAIN_SUB_TEACH_TYPE2}) {
    MainScr_SetSubState(sub);
    Pass();
    ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
    ExpectRect(Popup_ChoiceButton(0), 0, 167, 273, 48);
    EXPECT_STREQ(Popup_ChoiceText(0), sub == MAIN_SUB_TEACH_TYPE ? "T608" : "T647");
    Key(GUI_KEY_ENTER);  // item 0
    EXPECT_EQ(MainScr_TeachType(), sub == MAIN_SUB_TEACH_TYPE ? 0 : 10);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_TEACH_PARAMS);
  }
  Teach_TypeChoiceCb(1, 7, 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_TEACH_TYPE2);
  Teach_TypeChoiceCb(1, 5, 1);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  EXPECT_TRUE(KitTest_Window(Item(MAIN_ID_TEACH_STEPS)).focused);
}

}  // namespace
