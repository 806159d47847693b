// Production screen window: the dialog table as made, the initial look, the
// two layouts of the position rows, the frame painting and the dispatch of
// the update pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <thread>
#include <string>

#include "core/control/jog_moves.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/GUI.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/KitTest.h"
#include "screens/production/main_screen.h"
#include "ui/simview.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/support/kit_session.h"

namespace {

// Gives each test cleared parameters, three axes and known language texts, but leaves
// MainScr_Create to the test, since several set up axes or parameters first. The call log is
// emptied before that, so it also holds what creating the screen records.
class ProdFixture : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    for (auto& p : gParamTable) p.value = 0.0;
    // Parameters 440 to 444 hold the axis words; 0 to 4 give the rows the letters X, Y, Z, A and
    // B.
    for (int a = 0; a < 5; ++a) Param_Set(440 + a, a);
    gAxisCount = 3;
    gFakeSoftkeyMenu = 0;
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      // Text n reads T followed by n, so an expected T34 names the text number the screen has to
      // use. The table gets a bare pointer into texts_, which TearDown takes out again before the
      // strings are destroyed with the fixture.
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t.text = nullptr;
    MainScr_ResetState();
    KitSession::TearDown();
  }
  static KitWinInfo Info(int id) { return KitTest_Window(WM_GetDialogItem(MainScr_Window(), id)); }
  static void ExpectRect(int id, int x, int y, int w, int h) {
    const KitWinInfo i = Info(id);
    ASSERT_TRUE(i.valid) << id;
    EXPECT_EQ(i.rect.x0, x) << id;
    EXPECT_EQ(i.rect.y0, y) << id;
    // The corners are inclusive, hence the + 1: the root window runs from 46 to 554 and is 509
    // high.
    EXPECT_EQ(i.rect.x1 - i.rect.x0 + 1, w) << id;
    EXPECT_EQ(i.rect.y1 - i.rect.y0 + 1, h) << id;
  }
  std::array<std::string, LANG_TEXT_COUNT> texts_;
};

std::string Fonts() {
  return KitTest_FontFingerprint({&FontGb18, &FontGb24, &FontCoord45, &FontDro48, &GUI_Font18_ASCII,
                                  &GUI_Font24_ASCII, &GUI_Font24B_ASCII, &GUI_Font32B_ASCII, &GUI_FontAA20});
}

// The screen window compared with its reviewed picture.
void ExpectGolden(const std::string& name) {
  // Captures exactly the window, 46 to 46 + 508. An empty result means a match, and one starting
  // with skip: skips the test. GTEST_SKIP returns from this helper, not from the test, so the
  // caller's lines still run.
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), name, Fonts());
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "") << name;
}

bool IsAscii(const char* s) {
  for (; *s != '\0'; ++s) {
    // Plain char may be signed, and a byte of 0x80 or more would then compare as negative and slip
    // through without the cast.
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  }
  return true;
}

TEST_F(ProdFixture, EveryRowIsFoundWithItsKindRectangleAndAnAsciiText) {
  ASSERT_NE(MainScr_Create(), 0);
  const KitWinInfo root = KitTest_Window(MainScr_Window());
  EXPECT_EQ(root.rect.x0, 0);
  EXPECT_EQ(root.rect.y0, 46);
  EXPECT_EQ(root.rect.x1, 1023);
  EXPECT_EQ(root.rect.y1, 46 + 508);
  for (size_t r = 1; r < gMainScrDialogRes.size(); ++r) {
    const GUI_WIDGET_CREATE_INFO& row = gMainScrDialogRes[r];
    EXPECT_TRUE(IsAscii(row.pName)) << r;
    const KitWinInfo i = Info(row.Id);
    ASSERT_TRUE(i.valid) << "row " << r << " id " << row.Id;
    EXPECT_EQ(i.parent, MainScr_Window());
    // The create function in the table decides the expected kind; a row that is neither text nor
    // button has to be a list view.
    const char* kind = row.pfCreateIndirect == TEXT_CreateIndirect     ? "TEXT"
                       : row.pfCreateIndirect == BUTTON_CreateIndirect ? "BUTTON"
                                                                       : "LISTVIEW";
    EXPECT_EQ(i.kind, kind) << row.Id;
  }
  ExpectRect(MAIN_ID_MESSAGE_BAR, 0, 510, 1024, 44);
  ExpectRect(MAIN_ID_COORD_LIST, 0, 304, 744, 155);
  ExpectRect(MAIN_ID_SETTING_PICTURE, 10, 56, 160, 45);
  const KitWinInfo bar = Info(MAIN_ID_MESSAGE_BAR);
  EXPECT_EQ(bar.colors.at("text"), GUI_BLACK);
  EXPECT_EQ(bar.colors.at("bk"), GUI_GREEN);
  for (int id : {MAIN_ID_COORD_LIST, MAIN_ID_HISTORY_LIST, MAIN_ID_WORK_LIST, MAIN_ID_TEACH_FILES,
                 MAIN_ID_TEACH_STEPS, MAIN_ID_SETTING_LIST}) {
    const KitWinInfo lv = Info(id);
    const KitWinInfo header = KitTest_Window(static_cast<WM_HWIN>(lv.values.at("header")));
    EXPECT_EQ(header.rect.y1 - header.rect.y0 + 1, 30) << id;
    EXPECT_FALSE(lv.visible) << id;
  }
  EXPECT_EQ(Info(MAIN_ID_COORD_LIST).values.at("columns"), 8);
}

// Computed ids: each run of widgets is found by base + index, of one kind.
TEST_F(ProdFixture, ComputedIdsReachTheirRuns) {
  ASSERT_NE(MainScr_Create(), 0);
  struct Run {
    int base, count;
    const char* kind;
  };
  const Run runs[] = {{MAIN_ID_LETTER_0, 5, "TEXT"},        {MAIN_ID_MARKER_0, 5, "TEXT"},
                      {MAIN_ID_ENABLE_0, 5, "TEXT"},        {MAIN_ID_FIRST_VALUE_0, 5, "TEXT"},
                      {MAIN_ID_SECOND_VALUE_0, 5, "TEXT"},  {MAIN_ID_LISTING_0, 5, "TEXT"},
                      {MAIN_ID_PAGE_CAPTION_0, 8, "TEXT"},  {MAIN_ID_PAGE_VALUE_0, 8, "TEXT"},
                      {MAIN_ID_TOOL_BUTTON_0, 20, "TEXT"},  {MAIN_ID_LAMP_0, 24, "TEXT"},
                      {MAIN_ID_KEY0_BUTTON_0, 20, "BUTTON"}, {MAIN_ID_HOMING_BUTTON_0, 20, "BUTTON"},
                      {MAIN_ID_KEY1_BUTTON_0, 12, "BUTTON"}, {MAIN_ID_KEY2_BUTTON_0, 6, "BUTTON"}};
  for (const Run& run : runs) {
    for (int k = 0; k < run.count; ++k) EXPECT_EQ(Info(run.base + k).kind, run.kind) << run.base + k;
  }
  for (int k = 0; k < MAIN_LISTING_LINES; ++k) {
    EXPECT_EQ(MainScr_ListingWidget(k), WM_GetDialogItem(MainScr_Window(), MAIN_ID_LISTING_0 + k));
  }
  EXPECT_EQ(Info(MAIN_ID_LAMP_0 + 3).text, "T703");
  EXPECT_EQ(Info(MAIN_ID_KEY0_BUTTON_0 + 2).text, "T" + std::to_string(TEXT_KEY_PAGE0_BUTTON_FIRST + 2));
  EXPECT_EQ(Info(MAIN_ID_KEY1_BUTTON_0 + 11).text, "T" + std::to_string(TEXT_KEY_PAGE1_BUTTON_FIRST + 11));
  EXPECT_EQ(Info(MAIN_ID_HOMING_BUTTON_0 + 17).text, "T197");
  EXPECT_EQ(Info(MAIN_ID_HOMING_BUTTON_0 + 19).text, " ");  // past the 18 cells of the grid
  EXPECT_EQ(Info(MAIN_ID_KEY0_BUTTON_0 + 19).text, " ");  // past the 14 buttons key page 0 shows
  EXPECT_EQ(Info(MAIN_ID_KEY2_BUTTON_0 + 5).text, "T820");
  ASSERT_FALSE(gFakeCalls.empty());
  // Works because the log was not emptied after MainScr_Create: the last thing creation does among
  // the faked calls is to reset the teach program.
  EXPECT_EQ(gFakeCalls.back().name, "Teach_ResetProgram");
}

struct RowCase {
  int axes, layout, top, pitch;
  int letterX, letterW, firstX, firstW, secondX, secondW;
  const GUI_FONT* valueFont;
};

TEST_F(ProdFixture, PositionRowsFollowAxisCountAndLayout) {
  // The pitch shares nearly the same height among the rows: 65 * 3 = 195, 49 * 4 = 196 and 39 * 5
  // = 195 in the full layout, 144, 144 and 145 in the compact one.
  const RowCase cases[] = {
      {3, 0, 99, 65, 25, 50, 100, 283, 384, 298, &FontDro48},
      {4, 0, 99, 49, 25, 50, 100, 283, 384, 298, &FontDro48},
      {5, 0, 99, 39, 25, 50, 100, 283, 384, 298, &FontDro48},
      {3, 1, 85, 48, 25, 25, 75, 145, 242, 125, &GUI_Font32B_ASCII},
      {4, 1, 85, 36, 25, 25, 75, 145, 242, 125, &GUI_Font32B_ASCII},
      {5, 1, 85, 29, 25, 25, 75, 145, 242, 125, &GUI_Font32B_ASCII},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE("axes " + std::to_string(c.axes) + " layout " + std::to_string(c.layout));
    gAxisCount = c.axes;
    ASSERT_NE(MainScr_Create(), 0);
    MainScr_DrawPage(c.layout);
    for (int a = 0; a < 5; ++a) {
      // Rows from the axis count on have to be hidden. The enable cell is checked further down for
      // the shown rows alone.
      const bool shown = a < c.axes;
      for (int base : {MAIN_ID_LETTER_0, MAIN_ID_MARKER_0, MAIN_ID_FIRST_VALUE_0, MAIN_ID_SECOND_VALUE_0}) {
        EXPECT_EQ(Info(base + a).visible, shown) << base + a;
      }
      if (!shown) continue;
      // With five axes in the compact layout the last row starts at 85 + 4 * 29 = 201 and ends
      // before 230, above the block at 236.
      const int y = c.top + a * c.pitch;
      ExpectRect(MAIN_ID_LETTER_0 + a, c.letterX, y, c.letterW, c.pitch);
      ExpectRect(MAIN_ID_FIRST_VALUE_0 + a, c.firstX, y, c.firstW, c.pitch);
      ExpectRect(MAIN_ID_SECOND_VALUE_0 + a, c.secondX, y, c.secondW, c.pitch);
      EXPECT_EQ(Info(MAIN_ID_FIRST_VALUE_0 + a).font, c.valueFont);
      EXPECT_EQ(Info(MAIN_ID_SECOND_VALUE_0 + a).font, c.valueFont);
      EXPECT_EQ(Info(MAIN_ID_MARKER_0 + a).font, &GUI_FontAA20);
      EXPECT_EQ(Info(MAIN_ID_ENABLE_0 + a).font, &FontGb24);
      EXPECT_TRUE(Info(MAIN_ID_ENABLE_0 + a).visible);
      EXPECT_EQ(Info(MAIN_ID_LETTER_0 + a).text, std::string(1, "XYZAB"[a]));
    }
    EXPECT_EQ(Info(MAIN_ID_HEAD_SECOND).text, "T35");
    EXPECT_EQ(Info(MAIN_ID_HEAD_FIRST).text, "T34");
    WM_DeleteWindow(MainScr_Window());
  }
}

// The letter is the word the axis carries; an index outside "XYZABC" keeps
// the row's own letter instead of reading past the letters.
TEST_F(ProdFixture, AxisLetterComesFromTheAxisWord) {
  // Word 3 picks A from the letters. 9 lies past their end and -1 before their start, so rows 1
  // and 2 keep Y and Z.
  Param_Set(440, 3);
  Param_Set(441, 9);
  Param_Set(442, -1);
  ASSERT_NE(MainScr_Create(), 0);
  EXPECT_EQ(Info(MAIN_ID_LETTER_0).text, "A");
  EXPECT_EQ(Info(MAIN_ID_LETTER_0 + 1).text, "Y");
  EXPECT_EQ(Info(MAIN_ID_LETTER_0 + 2).text, "Z");
}

TEST_F(ProdFixture, CompactBlockAndToolpathView) {
  ASSERT_NE(MainScr_Create(), 0);
  MainScr_DrawPage(1);
  ExpectRect(MAIN_ID_COMPACT_BLOCK, 0, 236, 743, 273);
  EXPECT_TRUE(Info(MAIN_ID_COMPACT_BLOCK).visible);
  // With the view on, layout 0 only hides the block: the rows stay compact.
  Param_Set(PARAM_TOOLPATH_VIEW, 1);
  MainScr_DrawPage(0);
  EXPECT_FALSE(Info(MAIN_ID_COMPACT_BLOCK).visible);
  // Comes to 133, the second compact row; 65 * 0 adds nothing. With the view off again the row
  // moves to 99 + 65 = 164.
  ExpectRect(MAIN_ID_LETTER_0 + 1, 25, 85 + 65 * 0 + 48, 25, 48);
  Param_Set(PARAM_TOOLPATH_VIEW, 0);
  MainScr_DrawPage(0);
  ExpectRect(MAIN_ID_LETTER_0 + 1, 25, 99 + 65, 50, 65);
}

TEST_F(ProdFixture, InitialLookOfFieldsAndSpindleLabel) {
  // Mode 2 gives label T39 at creation, the same text MainScr_SetCoordMode(2) sets in the next
  // test, where mode 1 gives T38.
  Param_Set(PARAM_SPINDLE_MODE, 2);
  ASSERT_NE(MainScr_Create(), 0);
  EXPECT_EQ(Info(2049).text, "T30");
  EXPECT_EQ(Info(2113).text, "T494");
  EXPECT_EQ(Info(MAIN_ID_SPINDLE_LABEL).text, "T39");
  EXPECT_EQ(Info(MAIN_ID_PROG_SPEED).font, &GUI_Font18_ASCII);
  EXPECT_EQ(Info(2059).font, &GUI_Font24B_ASCII);
  EXPECT_EQ(Info(2059).colors.at("text"), GUI_WHITE);
  EXPECT_EQ(Info(2054).font, &FontGb24);
  EXPECT_EQ(Info(MAIN_ID_LISTING_0).colors.at("text"), 0x66CC33u);
  EXPECT_FALSE(Info(MAIN_ID_LISTING_0).visible);
  EXPECT_TRUE(Info(2059).visible);
}

// The machine core's display services: spindle mode acts on a change only.
TEST_F(ProdFixture, SpindleModeHidesTheSpindleRowOnChange) {
  ASSERT_NE(MainScr_Create(), 0);
  gSpindleAxis = 2;
  // Starts from a known mode 0 and drops what that records, so the log holds the change to 1 and
  // nothing for the repeat.
  MainScr_ShowSpindleMode(0);
  FakeCalls_Reset();
  MainScr_ShowSpindleMode(1);
  MainScr_ShowSpindleMode(1);
  EXPECT_EQ(Info(MAIN_ID_SPINDLE_LABEL).text, "T38");
  EXPECT_FALSE(Info(MAIN_ID_LETTER_0 + 2).visible);
  EXPECT_FALSE(Info(MAIN_ID_FIRST_VALUE_0 + 2).visible);
  EXPECT_TRUE(Info(MAIN_ID_LETTER_0 + 1).visible);
  ASSERT_EQ(gFakeCalls.size(), 1u);
  EXPECT_EQ(gFakeCalls[0].name, "Jog_ZeroSpindleAxis");
  // Besides the label and the speed fonts, this has to show the row of axis 2 again, which mode 1
  // had hidden.
  MainScr_SetCoordMode(2);
  EXPECT_EQ(Info(MAIN_ID_SPINDLE_LABEL).text, "T39");
  EXPECT_EQ(Info(MAIN_ID_PROG_SPEED).font, &GUI_Font18_ASCII);
  EXPECT_EQ(Info(MAIN_ID_ACTUAL_SPEED).font, &GUI_Font18_ASCII);
  EXPECT_TRUE(Info(MAIN_ID_LETTER_0 + 2).visible);
  MainScr_ShowSpindleMode(0);
  gSpindleAxis = 0;
}

// From another thread the listing copy is only posted: the widgets change
// on the GUI thread's next run, and the current line is marked.
TEST_F(ProdFixture, ListingTextsArriveThroughTheGuiThread) {
  ASSERT_NE(MainScr_Create(), 0);
  const std::string path = Test_MakeTempDir() + "/prog.nc";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("G0 X1\nG1 Y2\nG1 Z3\n", f);
    std::fclose(f);
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  GcProg_BuildListing(f, 0, 1);
  std::fclose(f);
  // The join makes sure the request has been posted, so the empty line checked next shows that the
  // other thread wrote no widget itself.
  std::thread([] { MainScr_ApplyFieldTexts(); }).join();
  EXPECT_EQ(Info(MAIN_ID_LISTING_0).text, "");
  // GUI_Exec returns 0 once nothing is left to do, so after this loop the posted copy has been
  // carried out.
  while (GUI_Exec() > 0) {
  }
  ListingLines lines;
  int32_t row = 0;
  GcProg_CopyListing(lines, row);
  // The row counts from 1 and 0 means none; without this check row - 1 could index before the
  // first line.
  ASSERT_GE(row, 1);
  const KitWinInfo current = Info(MAIN_ID_LISTING_0 + row - 1);
  EXPECT_EQ(current.text, lines[static_cast<size_t>(row - 1)].data());
  EXPECT_NE(current.text, "");
  EXPECT_EQ(current.colors.at("bk"), 0xFF9933u);
  std::thread([] { MainScr_ClearFields(); }).join();
  GcProg_CopyListing(lines, row);
  EXPECT_EQ(row, 0);  // the listing itself is cleared at once
  while (GUI_Exec() > 0) {
  }
  for (int k = 0; k < MAIN_LISTING_LINES; ++k) EXPECT_EQ(Info(MAIN_ID_LISTING_0 + k).text, "");
  EXPECT_EQ(FakeCalls_Count("MainScr_AxisRows"), 1);  // which makes every line plain
}

TEST_F(ProdFixture, JogTextShowsStepOrRapidOverride) {
  ASSERT_NE(MainScr_Create(), 0);
  // Leaves a live edit of the rapid override running, so the checks below can see that refreshing
  // the text ends it.
  MainScr_SetFocus(2);
  MainScr_SetEditing(1);
  MainScr_SetSubState(MAIN_SUB_LIVE_EDIT);
  gMachineModeAfterRun = 1;
  gJogStepIndex = 1;
  MainScr_JogOverrideText();
  EXPECT_EQ(Info(MAIN_ID_JOG_VALUE).text, "0.01");
  EXPECT_EQ(Info(MAIN_ID_JOG_LABEL).text, "T892");
  EXPECT_EQ(MainScr_Editing(), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  // Step index 4 takes the custom step, shown with three decimals: 0.25 becomes 0.250. Index 1
  // above shows the fixed step 0.01.
  gJogStepIndex = 4;
  gJogCustomStep = 0.25f;
  MainScr_JogOverrideText();
  EXPECT_EQ(Info(MAIN_ID_JOG_VALUE).text, "0.250");
  gMachineModeAfterRun = 2;
  gRapidOverride = 70;
  MainScr_JogOverrideText();
  EXPECT_EQ(Info(MAIN_ID_JOG_VALUE).text, "70%");
  EXPECT_EQ(Info(MAIN_ID_JOG_LABEL).text, "T32");
  int accel = 0;
  for (const FakeCall& c : gFakeCalls) accel += c.name == "Card_ApplyAxisAccel" ? 1 : 0;
  EXPECT_EQ(accel, 2);  // step jog twice; mode 2 keeps its accelerations
  gMachineModeAfterRun = 0;
  gJogStepIndex = 0;
  gRapidOverride = 100;
  MainScr_SetFocus(MAIN_FOCUS_NONE);
}

// Turns the frame's colour index into a colour, so pixels compare with the GUI_ constants.
GUI_COLOR Pixel(int x, int y) { return LCD_Index2Color(KitSession::FrameIndex(x, y)); }

TEST_F(ProdFixture, FrameLinesOnScreen) {
  for (int menu : {0, 16}) {
    SCOPED_TRACE(menu);
    gFakeSoftkeyMenu = menu;
    ASSERT_NE(MainScr_Create(), 0);
    WM_InvalidateWindow(MainScr_Window());
    while (GUI_Exec() > 0) {
    }
    // Menu 16 has the compact rows, so its line is higher and thinner: 233 to 235, three pixels,
    // against 300 to 303, four pixels. The pixels just above and below must not be white, which
    // fixes the thickness.
    const int band = menu == 16 ? 233 : 300;
    const int bandEnd = menu == 16 ? 235 : 303;
    EXPECT_NE(Pixel(700, band - 1), GUI_WHITE);
    for (int y = band; y <= bandEnd; ++y) EXPECT_EQ(Pixel(700, y), GUI_WHITE) << y;
    EXPECT_NE(Pixel(700, bandEnd + 1), GUI_WHITE);
    for (int x = 744; x <= 747; ++x) EXPECT_EQ(Pixel(x, 480), GUI_WHITE) << x;
    for (int y : {173, 300, 456}) EXPECT_EQ(Pixel(900, y), GUI_WHITE) << y;
    EXPECT_EQ(Pixel(500, 46), GUI_WHITE);
    WM_DeleteWindow(MainScr_Window());
  }
}

// The view is copied at (0, 49) with the tool marker centred three pixels
// below the tool pixel, on the menus that show it only.
TEST_F(ProdFixture, ToolpathViewWithItsMarker) {
  const GUI_MEMDEV_Handle view = GUI_MEMDEV_Create(0, 49, 745, 461);
  ASSERT_NE(view, 0);
  const GUI_MEMDEV_Handle before = GUI_MEMDEV_Select(view);
  GUI_SetColor(GUI_BLUE);
  // Bottom edge 49 + 460 = 509 is inclusive, so the fill covers the 461 lines of the device. The
  // selection is put back afterwards so that later drawing does not land in the view.
  GUI_FillRect(0, 49, 744, 49 + 460);
  GUI_MEMDEV_Select(before);
  gSimMemDev = view;
  gSimToolX = 100;
  gSimToolY = 50;
  Param_Set(PARAM_TOOLPATH_VIEW, 1);
  // Menus 0 and 1 show the view; the other six stand for the menus that must not, although the
  // parameter is on.
  for (int menu : {1, 0, 11, 15, 16, 20, 22, 27}) {
    SCOPED_TRACE(menu);
    gFakeSoftkeyMenu = menu;
    ASSERT_NE(MainScr_Create(), 0);
    MainScr_DrawPage(0);
    // The panels hide the rows while the view is on.
    for (int base : {MAIN_ID_LETTER_0, MAIN_ID_MARKER_0, MAIN_ID_ENABLE_0, MAIN_ID_FIRST_VALUE_0,
                     MAIN_ID_SECOND_VALUE_0}) {
      for (int a = 0; a < 5; ++a) WM_HideWindow(WM_GetDialogItem(MainScr_Window(), base + a));
    }
    for (int id : {MAIN_ID_WORK_SET, MAIN_ID_HEAD_FIRST, MAIN_ID_HEAD_SECOND}) {
      WM_HideWindow(WM_GetDialogItem(MainScr_Window(), id));
    }
    WM_InvalidateWindow(MainScr_Window());
    while (GUI_Exec() > 0) {
    }
    const bool shown = menu == 0 || menu == 1;
    EXPECT_EQ(Pixel(400, 400) == GUI_BLUE, shown);
    // The marker centre is (100, 50 + 49) = (100, 99). Three pixels left, above and below are
    // still yellow; six to the left and nine below are outside on all menus tried.
    EXPECT_EQ(Pixel(100, 99) == GUI_YELLOW, shown);
    EXPECT_EQ(Pixel(97, 99) == GUI_YELLOW, shown);
    EXPECT_EQ(Pixel(100, 96) == GUI_YELLOW, shown);
    EXPECT_EQ(Pixel(100, 102) == GUI_YELLOW, shown);
    EXPECT_NE(Pixel(94, 99), GUI_YELLOW);
    EXPECT_NE(Pixel(100, 108), GUI_YELLOW);
    if (menu == 1) ExpectGolden("main_screen_view");
    WM_DeleteWindow(MainScr_Window());
  }
  // The global gives up the handle before the device is deleted, so that no later paint can use
  // it.
  gSimMemDev = 0;
  GUI_MEMDEV_Delete(view);
}

TEST_F(ProdFixture, GoldenLayouts) {
  for (int axes : {3, 5}) {
    gAxisCount = axes;
    ASSERT_NE(MainScr_Create(), 0);
    // Five axes are taken with the compact layout and three with the full one, so two pictures
    // cover both layouts.
    MainScr_DrawPage(axes == 5 ? 1 : 0);
    WM_InvalidateWindow(MainScr_Window());
    while (GUI_Exec() > 0) {
    }
    ExpectGolden(axes == 3 ? "main_screen_full_3axes" : "main_screen_compact_5axes");
    WM_DeleteWindow(MainScr_Window());
  }
}

// Needs no fixture or window, since the handlers are faked and record their names.
TEST(MainScrUpdate, EachRequestReachesExactlyItsHandler) {
  const std::map<int, std::string> handlers = {
      {0, "MainScr_TrackFocus"},   {1, "MainScr_Activate"},       {2, "MainScr_EditOverride"},
      {3, "MainScr_FocusUp"},      {4, "MainScr_FocusDown"},      {6, "MainScr_ValueEntry"},
      {7, "MainScr_Choice"},       {8, "MainScr_EnterListPage"},  {9, "MainScr_LeavePage"},
      {10, "MainScr_CoordTablePage"}, {11, "MainScr_SelectPage"}, {12, "MainScr_EnterListPage"},
      {13, "MainScr_EnterListPage"}, {14, "History_Page"},         {15, "WorkList_Page"},
      {16, "MainScr_ScanOpen"},    {17, "MainScr_KeyPage"},       {18, "MainScr_ScanQueue"},
      {20, "MainScr_PageChoice"},  {21, "Teach_FilePage"},        {22, "Teach_ShowSteps"},
      {23, "Teach_TypeChoice"},    {24, "MainScr_ParamPage"},     {25, "Teach_TypeChoice"}};
  MainScr_SetTeachType(3);
  // Runs one past both ends of the table. -1, 5, 19 and 26 have no entry and must call nothing.
  for (int n = -1; n <= 26; ++n) {
    FakeCalls_Reset();
    MainScr_SetSubState(n);
    MainScr_Update();
    const auto it = handlers.find(n);
    if (it == handlers.end()) {
      EXPECT_TRUE(gFakeCalls.empty()) << n;
      continue;
    }
    ASSERT_EQ(gFakeCalls.size(), 1u) << n;
    EXPECT_EQ(gFakeCalls[0].name, it->second) << n;
    // Requests 23 and 25 share a handler and are told apart by its first argument, 0 or 1.
    if (n == 23 || n == 25) {
      EXPECT_EQ(gFakeCalls[0].args.at(0), n == 23 ? 0 : 1);
    }
    if (n == 24) {
      // Request 24 calls MainScr_ParamPage with 23, whereas the switch to menu 16, key 2 and page
      // kind 1 calls it with 18.
      EXPECT_EQ(gFakeCalls[0].args.at(0), 23);
    }
  }
  MainScr_SetTeachType(-1);
}

TEST(MainScrUpdate, SettersStoreTheirWords) {
  // One call stores the choice set and changes the sub-state as well, so the next MainScr_Update
  // goes to the choice.
  MainScr_OpenChoice(5);
  EXPECT_EQ(MainScr_ChoiceSet(), 5);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_CHOICE);
  MainScr_SetValueField(21);
  EXPECT_EQ(MainScr_ValueField(), 21);
  EXPECT_EQ(MainScr_GetPageKind(), -1);
  MainScr_SetPageKind(1);
  EXPECT_EQ(MainScr_GetPageKind(), 1);
  // No fixture resets the screen here, so kind and sub-state are put back; the first check of the
  // kind relies on -1 being there at the start.
  MainScr_SetPageKind(-1);
  MainScr_SetSubState(MAIN_SUB_IDLE);
  EXPECT_EQ(MainScr_Focus(), MAIN_FOCUS_NONE);
}

}  // namespace
