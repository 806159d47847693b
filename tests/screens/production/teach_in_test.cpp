// Teach-in on the real editor pop-up: lines appended below the cursor line
// from the work position, arcs through three recorded points in a plane,
// the plane choice's cancel and fourth item, and the editor given back.
#include <gtest/gtest.h>

#include <string>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/periph/usb_disk.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/MULTIEDIT.h"
#include "screens/production/teach.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/ui/popup_fixture.h"

namespace {

class TeachInTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    FakeCalls_Reset();
    for (auto& p : gParamTable) p.value = 0.0;
    gAxisCount = 3;
    gSpindleAxis = 3;
    gUsbCount = 0;
    gFakeSoftkeyMenu = 9;
    Teach_SetInPoints({});
    Popup_OpenEditor("L0\nL1", 0, 21, 480, 218, nullptr);
    KitPatch_MultiEditSetCursorPos(Popup_EditorWidget(), 0);
  }
  static void At(double x, double y, double z, double a = 0.0) {
    Param_Set(290, x);
    Param_Set(291, y);
    Param_Set(292, z);
    Param_Set(293, a);
  }
  static std::string Text() { return KitTest_Window(Popup_EditorWidget()).text; }
  // Middle point by key 2, end point by the plane choice's answer.
  static void Arc(double mx, double my, double ex, double ey, int ok = 1, int item = 0) {
    At(mx, my, 0.0, 4.0);
    Teach_InKey(2);
    At(ex, ey, 0.0, 4.0);
    Teach_InArcPlaneCb(ok, item);
  }
};

TEST_F(TeachInTest, LinesFromTheWorkPositionBelowTheCursorLine) {
  At(1, 2, 3, 4);
  Teach_InKey(0);
  EXPECT_EQ(Text(), "L0\nG00 X1.000 Y2.000 Z3.000\nL1");
  Param_Set(79, 1);
  At(5, 6, 7, 8);
  Teach_InKey(1);
  EXPECT_EQ(Text(), "L0\nG00 X1.000 Y2.000 Z3.000\nG01 X5.000 Y6.000 Z7.000 A8.000\nL1");
  EXPECT_EQ(Teach_InPoints().start[0], 5.0);
  EXPECT_EQ(Teach_InPoints().start[2], 7.0);
  EXPECT_EQ(Teach_InPoints().start[3], 0.0);  // three axes: A is not recorded
  Teach_InKey(3);
  EXPECT_EQ(Text(), "L0\nG00 X1.000 Y2.000 Z3.000\nG01 X5.000 Y6.000 Z7.000 A8.000\nL1");
}

// Spindle mode 1 leaves the A word off arcs (and puts it on lines), as the
// line formats are given; the sense follows the end point's side.
TEST_F(TeachInTest, ArcsInXyWithTheirSenseAndOffsets) {
  Param_Set(79, 1);
  Arc(1, 1, 2, 0);
  EXPECT_EQ(Text(), "L0\nG17 G02 X2.000 Y0.000 Z0.000 I1.000 J0.000\nL1");
  EXPECT_EQ(Teach_InPoints().start[0], 2.0);
  KitPatch_MultiEditSetCursorPos(Popup_EditorWidget(), 0);
  Param_Set(79, 0);
  gAxisCount = 4;  // A is recorded, so the end point carries it
  At(0, 0, 0);
  Teach_InKey(0);
  KitPatch_MultiEditSetCursorPos(Popup_EditorWidget(), 0);
  Arc(1, -1, 2, 0);
  EXPECT_EQ(Text().substr(0, 50), "L0\nG17 G03 X2.000 Y0.000 Z0.000 A4.000 I1.000 J0.0");
}

TEST_F(TeachInTest, PlanesXzAndYz) {
  Param_Set(79, 1);
  Teach_SetInPoints({.start = {0, 0, 0, 0, 0}, .mid = {1, 0, 1, 0, 0}});
  Teach_InArcPlaneCb(0, 0);  // cancel records nothing
  At(2, 0, 0);
  Param_Set(292, 0.0);
  // XZ: start (0,0), middle (1,1), end (2,0) in X and Z.
  Param_Set(290, 2.0);
  Teach_InArcPlaneCb(1, 1);
  EXPECT_EQ(Text(), "L0\nG18 G02 X2.000 Y0.000 Z0.000 I1.000 K0.000\nL1");
  Teach_SetInPoints({.start = {0, 0, 0, 0, 0}, .mid = {0, 1, 1, 0, 0}});
  At(0, 2, 0);
  KitPatch_MultiEditSetCursorPos(Popup_EditorWidget(), 0);
  Teach_InArcPlaneCb(1, 2);
  EXPECT_EQ(Text().substr(0, 48), "L0\nG19 G02 X0.000 Y2.000 Z0.000 J1.000 K0.000\nG1");
}

TEST_F(TeachInTest, CancelAlignedPointsAndTheFourthItemAppendNothing) {
  Param_Set(79, 1);
  At(7, 7, 0);
  Teach_InKey(0);
  const std::string before = Text();
  Arc(8, 8, 9, 9);  // on one line
  Arc(8, 0, 9, 3, 0);  // cancelled
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(Teach_InPoints().start[0], 7.0);
  int boxText = -1;
  SetIdleHookFor([&] {
    if (boxText >= 0) return;
    boxText = Popup_MessageBoxText();
    GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
  });
  Arc(8, 0, 9, 3, 1, 3);
  SetIdleHookFor(nullptr);
  EXPECT_EQ(boxText, 138);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
  EXPECT_TRUE(KitTest_Window(Popup_EditorWidget()).focused);
}

TEST_F(TeachInTest, PlaneChoiceOpensWithItsTextsAndGivesTheEditorBack) {
  Param_Set(79, 1);
  At(3, 4, 0);
  Teach_InKey(2);
  EXPECT_EQ(Popup_Kind(), POPUP_CHOICE);
  EXPECT_EQ(Popup_ChoiceCount(), 4);
  EXPECT_STREQ(Popup_ChoiceText(0), "T270");
  EXPECT_STREQ(Popup_ChoiceText(3), "T273");
  EXPECT_EQ(Teach_InPoints().mid[0], 3.0);
  EXPECT_EQ(FakeCalls_Names({"Softkey_SetMenu"}).size(), 1u);
  EXPECT_EQ(gFakeCalls[0].args, (std::vector<double>{9, 2}));
  Popup_SetChoiceState(POPUP_CANCEL);
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
  EXPECT_TRUE(KitTest_Window(Popup_EditorWidget()).focused);
  EXPECT_EQ(gFakeCalls.back().args, (std::vector<double>{9, -1}));
}

// An editor at its length limit refuses the line: the start point stays.
TEST_F(TeachInTest, ARefusedLineLeavesTheStartPoint) {
  MULTIEDIT_SetMaxNumChars(Popup_EditorWidget(), 8);
  At(1, 2, 3);
  Teach_InKey(0);
  EXPECT_EQ(Text(), "L0\nL1");
  EXPECT_EQ(Teach_InPoints().start[0], 0.0);
}

TEST_F(TeachInTest, KeyFourDeletesTheCursorLine) {
  Teach_InKey(4);
  EXPECT_EQ(Text(), "L1");
}

TEST_F(TeachInTest, AUsbFileWithoutItsDiskCancelsTheEditor) {
  FileMgr_SetDir("/udisk-sda1", STORAGE_USB);
  gUsbCount = 0;
  Teach_InArcPlaneCb(0, 0);
  EXPECT_EQ(Popup_SubState(POPUP_EDITOR), POPUP_CANCEL);
  FileMgr_SetDir("/local", STORAGE_LOCAL);
}

}  // namespace
