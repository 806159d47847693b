// Production screen panels: the panel table (visible widgets, rectangles,
// focus ranges), when a panel is laid out again, the compact layout, the
// position rows, the probe tool list, the listing highlight and the
// page-entry handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine/param_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/listing.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/TEXT.h"
#include "screens/production/mdi_slots.h"
#include "tests/screens/production/panel_fixture.h"

namespace {

class PanelTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    ASSERT_NE(MainScr_Create(), 0);
  }
  // Sets the faked softkey state and the page kind before MainScr_SwitchPanel, because a panel is
  // chosen by menu, key and page kind together. The default -1 means no key selected and no page
  // kind.
  static void Switch(int menu, int key = -1, int kind = -1) {
    gFakeSoftkeySelected = key;
    gFakeSoftkeyMenu = menu;
    MainScr_SetPageKind(kind);
    MainScr_SwitchPanel(menu);
  }
};

// One row of the expected panel table. end is one past the last focus position: 9 and 15 mean
// positions 9 to 14. shown lists samples of the visible widgets and need not be the whole panel.
struct PanelCase {
  int menu, key, kind, axes;
  int first, end;
  std::vector<int> shown;
};

TEST_F(PanelTest, PanelTableGivesVisibleWidgetsAndFocusRange) {
  // The two menu 17 rows show a range that grows with the axes, by seven positions each: 9 + 7 * 3
  // = 30 and 9 + 7 * 5 = 44.
  const PanelCase cases[] = {
      {17, -1, -1, 3, 9, 30, {MAIN_ID_COORD_LIST, MAIN_ID_ZSTEP_CAPTION, MAIN_ID_ZSTEP_VALUE, 2144, 2145}},
      {17, -1, -1, 5, 9, 44, {MAIN_ID_COORD_LIST}},
      {20, -1, -1, 3, 9, 15, {2120, 2125, 2133, 2138, 2144}},
      {16, 0, -1, 3, 9, 41, {2190, 2203, 2211, 2230, 2257, 2260, 2263, 2278, 2279}},
      {16, 1, -1, 3, 9, 21, {2280, 2291}},
      {16, 2, 0, 3, 9, 15, {2293, 2296, 2298, 2303}},
      {18, -1, -1, 3, 9, 10, {2120, 2125, 2133, 2138, 2144, 2147}},
      {19, -1, -1, 3, 9, 10, {2120, 2125, 2133, 2140, 2147}},
      {22, -1, -1, 3, 9, 10, {MAIN_ID_HISTORY_LIST, 2120, 2138}},
      {23, -1, -1, 3, 9, 10, {MAIN_ID_WORK_LIST}},
      {24, -1, -1, 3, 9, 10, {MAIN_ID_TEACH_FILES, MAIN_ID_TEACH_STEPS}},
      {11, -1, -1, 3, 9, 15, {2120, 2138, 2144, 2146}},
      {0, 0, -1, 3, 0, 9, {2101, 2105}},
      {13, -1, -1, 3, 0, 9, {2101, 2105}},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE("menu " + std::to_string(c.menu) + " key " + std::to_string(c.key) + " axes " +
                 std::to_string(c.axes));
    gAxisCount = c.axes;
    Switch(c.menu, c.key, c.kind);
    EXPECT_EQ(MainScr_FocusRange().first, c.first);
    EXPECT_EQ(MainScr_FocusRange().end, c.end);
    EXPECT_EQ(MainScr_FocusRange().endBack, 1);
    for (int id : c.shown) EXPECT_TRUE(Visible(id)) << id;
    // Leaving for the listing hides what the panel showed.
    Switch(1);
    for (int id : c.shown) {
      if (id < MAIN_ID_LISTING_0 || id > MAIN_ID_LISTING_0 + 4) {
        EXPECT_FALSE(Visible(id)) << id;
      }
    }
  }
}

TEST_F(PanelTest, PanelRectanglesTextsAndStyles) {
  Switch(17);
  ExpectRect(2144, 2, 462, 400, 24);
  EXPECT_EQ(Info(MAIN_ID_ZSTEP_CAPTION).text, "T999");
  EXPECT_EQ(Info(2145).text, "T998");
  Switch(20);
  ExpectRect(2120, 9, 309, 40, 25);
  // Line pitch 29: the sixth line, index 5, starts at 309 + 145 = 454. Widget 2125 is the label of
  // the same index and reads (6).
  ExpectRect(2133 + 5, 50, 309 + 29 * 5, 690, 25);
  EXPECT_EQ(Info(2125).text, "(6)");
  EXPECT_EQ(Info(2133).colors.at("bk"), 0x424139u);
  EXPECT_EQ(Info(2133).font, &GUI_Font24_ASCII);
  ExpectRect(2144, 50, 483, 690, 25);
  Switch(22);
  ExpectRect(2123, 380, 432, 144, 24);
  ExpectRect(2136, 530, 432, 200, 24);
  EXPECT_EQ(Info(2136).font, &FontGb18);
  EXPECT_EQ(Info(2123).text, "T879");
  Switch(19);
  ExpectRect(2124, 50, 367, 30, 29);
  EXPECT_EQ(Info(2124).text, "X:");
  ExpectRect(2140, 80 + 165 * 3, 396, 120, 29);
  Switch(16, 2, 0);
  ExpectRect(2298 + 3, 100, 400, 630, 45);
  ExpectRect(2303, 480, 455, 150, 45);
  EXPECT_EQ(BUTTON_GetBkColor(Handle(2302), BUTTON_CI_UNPRESSED), 0xF8DC08u);
  EXPECT_EQ(BUTTON_GetBkColor(Handle(2298), BUTTON_CI_UNPRESSED), GUI_WHITE);
  EXPECT_EQ(BUTTON_GetBkColor(Handle(2298), BUTTON_CI_PRESSED), 0x0000FFu);
  EXPECT_EQ(Info(2294).text, "T822");
}

// Homing grid: heads on top, cells of the axes below with the pitch of the
// axis count; the rows of missing axes stay hidden.
TEST_F(PanelTest, HomingGridFollowsTheAxisCount) {
  struct GridCase {
    int axes, top, pitch;
  };
  // A cell is 25 high and centred in a compact position row, which starts at 85 with the same
  // pitch: for three axes 85 + (48 - 25) / 2 = 96 in whole numbers, for five 85 + (29 - 25) / 2 =
  // 87.
  for (const GridCase& g : {GridCase{3, 96, 48}, GridCase{4, 90, 36}, GridCase{5, 87, 29}}) {
    SCOPED_TRACE(g.axes);
    gAxisCount = g.axes;
    Switch(0);  // away and back: the homing panel is laid out again
    Switch(16, 0);
    ExpectRect(2257 + 6, 504, 51, 110, 30);
    EXPECT_EQ(Info(2257).font, &FontGb24);
    for (int row = 1; row <= 5; ++row) {
      // Ids run down the columns, six to a column with the head first, so 2257 + 12 is the third
      // head and row 1 is 2270. With four axes its row 3 starts at 90 + 36 * 2 = 162.
      const int id = 2257 + 12 + row;
      EXPECT_EQ(Visible(id), row <= g.axes) << id;
      if (row <= g.axes) ExpectRect(id, 624, g.top + g.pitch * (row - 1), 110, 25);
    }
    Switch(1);
  }
}

TEST_F(PanelTest, ProbeToolListByParameter801) {
  Param_Set(PARAM_TOOL_COUNT, 12);
  Switch(11);
  EXPECT_EQ(MainScr_ProbeArmed(), 0);
  EXPECT_EQ(MainScr_FocusRange().end, 15);
  EXPECT_FALSE(Visible(2127));
  EXPECT_TRUE(Visible(2144));
  EXPECT_EQ(Info(2146).text, "T986");
  MainScr_SetProbeArmed(1);
  // Called directly, since another Switch(11) would change neither menu, key nor page kind and so
  // lay nothing out. Armed, the panel swaps 2144 for the tool list, and the focus end moves from
  // 15 to 15 + 12 = 27.
  MainScr_ToolPanel();
  EXPECT_EQ(MainScr_FocusRange().end, 27);
  EXPECT_TRUE(Visible(2127));
  EXPECT_FALSE(Visible(2144));
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(Visible(2236 + i)) << i;
    // Ten tools to a line: tool 10 sits at x 20 + 73 * 9 = 677 on the first line, tool 11 starts
    // the second at x 20, y 467.
    ExpectRect(2236 + i, 20 + 73 * (i % 10), i < 10 ? 427 : 467, 50, 29);
    EXPECT_EQ(Info(2236 + i).text, "T" + std::to_string(i + 1));
    EXPECT_EQ(Info(2236 + i).font, &FontGb24);
  }
  EXPECT_FALSE(Visible(2236 + 12));
  // Tool count 0: no tool, focus ends at 14 armed or not; more than 20: the
  // list and the focus stop at the twentieth tool.
  for (int armed : {0, 1}) {
    Param_Set(PARAM_TOOL_COUNT, 0);
    MainScr_SetProbeArmed(armed);
    MainScr_ToolPanel();
    EXPECT_EQ(MainScr_FocusRange().end, 15);
  }
  // Armed is still 1 from the last turn of the loop. The count of 30 is cut to 20, so the end is
  // 15 + 20 = 35 and 2255, that is 2236 + 19, is the last tool shown.
  Param_Set(PARAM_TOOL_COUNT, 30);
  MainScr_ToolPanel();
  EXPECT_EQ(MainScr_FocusRange().end, 35);
  EXPECT_TRUE(Visible(2255));
  // Leaving hides the tools.
  Switch(1);
  EXPECT_FALSE(Visible(2236));
}

// A panel is laid out again only when menu, key or page kind changed: a
// widget moved away in between comes back only then.
TEST_F(PanelTest, LaidOutOnlyWhenMenuKeyOrPageKindChanged) {
  auto moved = [](int id) {
    WM_MoveTo(Handle(id), 700, 500);
    return id;
  };
  auto atHome = [](int id, int x, int y) {
    const KitWinInfo i = Info(id);
    return i.rect.x0 == x && i.rect.y0 == y;
  };
  Switch(16, 0);
  EXPECT_TRUE(atHome(2190, 8, 266));
  moved(2190);
  Switch(16, 1);
  EXPECT_FALSE(Visible(2190));
  Switch(16, 0);
  EXPECT_TRUE(atHome(2190, 8, 266));  // 0 -> 1 -> 0: three layouts
  Switch(16, 1);
  // Moved while its own panel is up: the repeated Switch(16, 1) must leave it there, which proves
  // that nothing was laid out.
  moved(2280);
  Switch(16, 1);
  EXPECT_FALSE(atHome(2280, 10, 254));  // the same key again: no layout
  Switch(16, 2, 0);
  // Menu and key stay the same and the page kind alone changes. That is enough for a new layout:
  // 2298 disappears and MainScr_ParamPage is called with 18.
  Switch(16, 2, 1);
  EXPECT_FALSE(Visible(2298));
  ASSERT_FALSE(gFakeCalls.empty());
  EXPECT_EQ(FakeCalls_LastArgs("MainScr_ParamPage"), std::vector<double>{18});
}

// Menus 16 and 24..27 show the compact position rows; leaving them for
// another menu brings the full layout back.
TEST_F(PanelTest, CompactLayoutOnTheIoAndTeachMenus) {
  const int block = MAIN_ID_COMPACT_BLOCK;
  Switch(1);
  EXPECT_FALSE(Visible(block));
  Switch(16, 0);
  EXPECT_TRUE(Visible(block));
  // Second compact row, 85 + 48 = 133. In the full layout further down the same letter starts at
  // 99 + 65 = 164.
  ExpectRect(MAIN_ID_LETTER_0 + 1, 25, 85 + 48, 25, 48);
  WM_HideWindow(Handle(block));
  Switch(24);
  EXPECT_TRUE(Visible(block));  // drawn compact again
  Switch(1);
  EXPECT_FALSE(Visible(block));
  ExpectRect(MAIN_ID_LETTER_0 + 1, 25, 99 + 65, 50, 65);
}

TEST_F(PanelTest, LeavingMenuOneTurnsTheToolpathViewOffInMemory) {
  Param_Set(PARAM_TOOLPATH_VIEW, 1);
  MainScr_AxisRows();
  EXPECT_FALSE(Visible(MAIN_ID_LETTER_0));
  Switch(1);
  // Menu 1 keeps the view on and hides the listing lines. Moving on to menu 20 sets the parameter
  // to 0 and brings rows and heads back.
  EXPECT_EQ(Param_Get(PARAM_TOOLPATH_VIEW), 1.0);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(Visible(MAIN_ID_LISTING_0 + k));
  Switch(20);
  EXPECT_EQ(Param_Get(PARAM_TOOLPATH_VIEW), 0.0);
  EXPECT_TRUE(Visible(MAIN_ID_LETTER_0));
  EXPECT_TRUE(Visible(MAIN_ID_HEAD_FIRST));
  // No settings file appears, so the change lives in memory and the stored setting is untouched.
  EXPECT_FALSE(Exists("/mnt/nand1-1/setting"));
}

TEST_F(PanelTest, SpindleRowHiddenWhileTheSpindleIsAnAxis) {
  gAxisCount = 4;
  Param_Set(PARAM_SPINDLE_MODE, 1);
  gSpindleAxis = 3;
  MainScr_ShowSpindleMode(1);
  MainScr_AxisRows();
  const int rowIds[] = {MAIN_ID_LETTER_0, MAIN_ID_MARKER_0, MAIN_ID_ENABLE_0, MAIN_ID_FIRST_VALUE_0,
                        MAIN_ID_SECOND_VALUE_0};
  for (int base : rowIds) {
    EXPECT_FALSE(Visible(base + 3)) << base;
    EXPECT_TRUE(Visible(base + 2)) << base;
    if (base != MAIN_ID_ENABLE_0) {
      EXPECT_FALSE(Visible(base + 4)) << base;
    }
  }
  FakeCalls_Reset();
  Param_Set(PARAM_SPINDLE_MODE, 0);
  MainScr_ShowSpindleMode(0);
  for (int base : rowIds) EXPECT_TRUE(Visible(base + 3)) << base;
  EXPECT_EQ(FakeCalls_Count("Jog_ZeroSpindleAxis"), 1);
  // A spindle axis outside the shown rows changes no row.
  gSpindleAxis = 4;
  // Four rows have indices 0 to 3, so spindle axis 4 has no row to hide and row 3 must stay
  // visible.
  MainScr_ShowSpindleMode(1);
  EXPECT_FALSE(Visible(MAIN_ID_LETTER_0 + 4));
  EXPECT_TRUE(Visible(MAIN_ID_LETTER_0 + 3));
}

TEST_F(PanelTest, ListingHighlightFollowsTheCurrentRow) {
  // marked counts from 0, and -1 matches no line, which expects all five plain.
  auto expectMarked = [](int marked) {
    for (int k = 0; k < 5; ++k) {
      const KitWinInfo i = Info(MAIN_ID_LISTING_0 + k);
      EXPECT_EQ(i.colors.at("bk"), k == marked ? 0xFF9933u : 0u) << k;
      EXPECT_EQ(i.colors.at("text"), k == marked ? 0xFFFFFFu : 0x66CC33u) << k;
    }
  };
  // The row counts from 1, so 3 marks the line with index 2; 0 means no current line.
  gListingRow = 3;
  MainScr_HighlightField();
  expectMarked(2);
  MainScr_AxisRows();  // resets the colours and marks the same row again
  expectMarked(2);
  gListingRow = 0;
  MainScr_HighlightField();
  expectMarked(-1);
  gListingRow = 3;
  MainScr_ClearFields();  // empties the listing: row 0, all plain
  expectMarked(-1);
  EXPECT_EQ(Info(MAIN_ID_LISTING_0 + 2).text, "");
}

TEST_F(PanelTest, ListingPanelReturnsToTheLastField) {
  MainScr_SetLastFieldFocus(4);
  // An edit is left running on purpose: entering the listing has to end it, besides putting the
  // focus and the driver's encoder count on field 4 together.
  MainScr_SetEditing(1);
  MainScr_SetSubState(MAIN_SUB_LIVE_EDIT);
  Switch(1);
  EXPECT_EQ(MainScr_Focus(), 4);
  EXPECT_EQ(gDriverEncoderCount.load(), 4);
  EXPECT_EQ(MainScr_Editing(), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  EXPECT_EQ(FakeCalls_Count("MainScr_Refresh"), 1);
}

TEST_F(PanelTest, PageEntryHandlers) {
  struct LeaveCase {
    int menu;
    std::vector<std::string> calls;
    std::vector<double> setMenu;
  };
  // Leaving menu 1 passes 0 and 0 to Softkey_SetMenu, the other two pass 1 and -1, and menu 20
  // toggles the softkey page as well.
  for (const LeaveCase& c : {LeaveCase{1, {"Softkey_SetMenu"}, {0, 0}}, LeaveCase{12, {"Softkey_SetMenu"}, {1, -1}},
                             LeaveCase{20, {"Softkey_SetMenu", "Softkey_TogglePage"}, {1, -1}}}) {
    FakeCalls_Reset();
    gFakeSoftkeyMenu = c.menu;
    MainScr_SetSubState(MAIN_SUB_LEAVE);
    MainScr_LeavePage();
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
    EXPECT_EQ(FakeCalls_Names({"Softkey_SetMenu", "Softkey_TogglePage"}), c.calls) << c.menu;
    EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), c.setMenu) << c.menu;
  }
  SysVar_Set(MAIN_PROBE_TOOL_VARS, 3);
  // The value names the tool, not the position of the variable: 3 selects index 2, and 20.7 is cut
  // to 20 and selects index 19. Rounding up to 21 would point past the twenty tools.
  SysVar_Set(MAIN_PROBE_TOOL_VARS + 19, 20.7);
  MainScr_SelectPage();
  EXPECT_EQ(MainScr_Focus(), 9);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(MainScr_ToolSelected(k), k == 2 || k == 19 ? 1 : 0) << k;
  SysVar_Set(MAIN_PROBE_TOOL_VARS, 0);
  SysVar_Set(MAIN_PROBE_TOOL_VARS + 19, 0);
  for (int key : {0, 1}) {
    gFakeSoftkeySelected = key;
    MainScr_KeyPage();
    EXPECT_EQ(MainScr_Focus(), key == 0 ? 27 : 9);
    EXPECT_EQ(gDriverEncoderCount.load(), MainScr_Focus());
  }
  MainScr_SetFocus(1);
  MainScr_SetEditing(1);
  TEXT_SetTextColor(Handle(2060), GUI_RED);
  MainScr_Reset();
  EXPECT_EQ(Info(2060).colors.at("text"), GUI_WHITE);
  EXPECT_EQ(MainScr_Focus(), 0);
  EXPECT_EQ(MainScr_Editing(), 0);
}

TEST_F(PanelTest, GoldenKeyPageAndMdiPanel) {
  Switch(16, 0);
  ExpectGolden("main_panel_keys_3axes");
  MainScr_SetMdiLine(0, "G0X10Y20");
  MainScr_SetMdiLine(3, "G1Z-1F300");
  Switch(20);
  ExpectGolden("main_panel_mdi");
  for (int k = 0; k < MDI_LINE_COUNT; ++k) MainScr_SetMdiLine(k, "");
}

}  // namespace
