// Start line, parameter page, instruction picture and work-coordinate
// table: the run words a start line writes, the rows a group lists, what a
// typed value stores and saves, which picture files are shown and the
// table's rows and cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/machine/param_numbers.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/paths.h"
#include "screens/production/param_pages.h"
#include "tests/fakes/fake_prog_index.h"
#include "tests/screens/production/setup_fixture.h"
#include "tests/support/run_words.h"
#include "tools/nand_install.h"

namespace {

using ValuePagesTest = SetupFixture;

// The pause, resume and position-file words start out at values the start must change, so the
// checks cannot pass on leftovers.
TEST_F(ValuePagesTest, StartLineRequestsARunFromThatLine) {
  std::strcpy(gProgramPath, "/local/p.nc");
  gPosFileUpdate = 1;
  gRunResume = 1;
  Test_SetPauseRequest(PauseRequest::Pause);
  MainScr_SetFocus(4);
  // The fake call log stores this function's result with each call as its snapshot. That lets the
  // loop below read what gRunRequest held at the moment Jog_CoupleAxes ran, not just its final
  // value.
  gFakeCallSnapshot = [] { return std::to_string(gRunRequest.load()); };
  // The fraction is cut off before 1 is added: "120.9" becomes 120 and then 121. Rounding would
  // give 122.
  MainScr_StartLineCb(1, "120.9");
  gFakeCallSnapshot = nullptr;
  EXPECT_EQ(gStartLine, 121) << "a block runs from the start line less 1: line 120 is asked for as 121";
  EXPECT_EQ(Run_State(), 0.0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(gRunResume, 0);
  EXPECT_EQ(gPosFileWanted, 1);
  EXPECT_EQ(gPosFileUpdate, 0);
  EXPECT_EQ(gMachineMode, 8);
  EXPECT_EQ(gRunRequest, 1);
  ASSERT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 1);
  for (const FakeCall& c : gFakeCalls) {
    if (c.name == "Jog_CoupleAxes") {
      EXPECT_EQ(c.snapshot, "0") << "axes coupled before the request";
    }
  }
  // The ring line is made of the program's file name without its directory and language text 126.
  EXPECT_EQ(LastRingLine(), "p.nc T126");
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{1, -1}));
  EXPECT_EQ(FakeCalls_LastArgs("Io_SetEncoderCount"), std::vector<double>{4});
  EXPECT_EQ(FakeCalls_Count("MainScr_Refresh"), 1);

  // A preview still running refuses the run's mode: nothing is requested,
  // written or logged as started.
  Run_ClearRequest();
  // The call log is emptied after the successful start, so a count of 0 below speaks for the
  // refused start alone.
  FakeCalls_Reset();
  const int lines = gMsgCount.load();
  gMachineMode = MODE_PREVIEW;
  gStartLine = 0;
  MainScr_StartLineCb(1, "30");
  EXPECT_EQ(gMachineMode, MODE_PREVIEW);
  EXPECT_EQ(gRunRequest, 0);
  EXPECT_EQ(gStartLine, 0);
  EXPECT_EQ(gMsgCount.load(), lines);
  EXPECT_EQ(FakeCalls_Count("Softkey_SetMenu"), 0);
}

TEST_F(ValuePagesTest, EmptyOrCancelledStartLineStartsNothing) {
  gStartLine = 3;
  MainScr_StartLineCb(0, "");
  MainScr_StartLineCb(1, "");
  EXPECT_EQ(gRunRequest, 0);
  EXPECT_EQ(gStartLine, 3);
  EXPECT_EQ(FakeCalls_Count("Softkey_SetMenu"), 0);
  EXPECT_EQ(FakeCalls_Count("MainScr_Refresh"), 2);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

// Group 18 on a 3-axis machine: parameters of axes 4 and 5 leave the group.
class ParamPageTest : public SetupFixture {
 protected:
  // The records are defined out of number order while the page test expects them ascending.
  // Parameter 300 differs from the others only by its group 7, so it checks the filter on the
  // group rather than the one on the axis count.
  void SetUp() override {
    SetupFixture::SetUp();
    Define(960, PARAM_KIND_INT, 0, 10, 0, "count", "pcs");
    Define(955, PARAM_KIND_REAL, -100, 100, 0, "depth", "mm");
    Define(962, PARAM_KIND_OPTION, 0, 20, 0, "side", "");
    Define(77, PARAM_KIND_INT, 0, 9999, 0, "start program", "");
    Define(270, PARAM_KIND_INT, 0, 999999, 0, "code", "");
    Define(957, PARAM_KIND_REAL, 0, 1, 4, "A feed", "");
    Define(958, PARAM_KIND_REAL, 0, 1, 5, "B feed", "");
    Define(300, PARAM_KIND_REAL, 0, 1, 3, "other group", "", 7);
    std::strcpy(gParamTable[962].options[1], "left");
    Param_Set(955, 2.5);
    Param_Set(962, 1);
  }
  // Fills one parameter record. The table takes bare pointers to the name and unit, so their
  // characters must live in the fixture, and the group defaults to the station page.
  void Define(int n, int kind, double min, double max, int axis, const char* name, const char* unit,
              int group = PAGE_GROUP_STATION) {
    ParamRecord& p = gParamTable[static_cast<size_t>(n)];
    names_.push_back(name);
    units_.push_back(unit);
    p.kind = kind;
    p.min = min;
    p.max = max;
    p.axis = axis;
    p.group = group;
    p.name = names_.back().data();
    p.unit = units_.back().data();
  }
  // Selects row r and types text into its value input.
  void Type(int r, const char* text) {
    // The callback works on the selected list row, not on a parameter number, so MainScr_ParamPage
    // must have filled the list first. With the station page built, rows 0 to 4 are parameters 77,
    // 270, 955, 960 and 962.
    LISTVIEW_SetSel(WM_GetDialogItem(MainScr_Window(), MAIN_ID_SETTING_LIST), r);
    MainScr_ParamValueCb(1, text);
  }
  // Column 2 holds the value text. The bounds-checked access throws on a missing row, which fails
  // the test instead of reading past the list.
  std::string Cell(int r) { return Info(MAIN_ID_SETTING_LIST).rows.at(static_cast<size_t>(r)).at(2); }
  // A deque keeps its elements in place when it grows at the end. A vector would move the strings,
  // and the pointers already stored in the table would dangle.
  std::deque<std::string> names_, units_;
};

TEST_F(ParamPageTest, PageListsTheGroupInOrderWithValueTexts) {
  MainScr_ParamPage(PAGE_GROUP_STATION);
  // Eight parameters are defined; 957 and 958 drop out by axis and 300 by group, which leaves
  // five.
  EXPECT_EQ(MainScr_ParamRowsShown(), 5);
  const KitWinInfo view = Info(MAIN_ID_SETTING_LIST);
  const std::vector<std::vector<std::string>> rows{{"0077", "start program", "0", ""},
                                                    {"0270", "code", "0", ""},
                                                    {"0955", "depth", "2.500", "mm"},
                                                    {"0960", "count", "0", "pcs"},
                                                    {"0962", "side", "left", ""}};
  EXPECT_EQ(view.rows, rows);
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.values.at("sel"), 0);
  EXPECT_EQ(gParamTable[957].group, 0) << "axis 4 above 3 axes: no page lists it";
  EXPECT_EQ(gParamTable[958].group, 0);
  // The range end equals the first focus position 9 plus the five rows.
  EXPECT_EQ(MainScr_FocusRange().end, 14);
  EXPECT_EQ(MainScr_Focus(), 9);
  EXPECT_EQ(MainScr_FocusRange().first, 9);
  EXPECT_EQ(MainScr_FocusRange().endBack, 1);
  const KitWinInfo range = Info(MAIN_ID_SETTING_RANGE);
  EXPECT_TRUE(range.visible);
  EXPECT_EQ(range.rect.x0, 5);
  EXPECT_EQ(range.rect.y0, 447);
  EXPECT_EQ(range.rect.x1, 704);
  EXPECT_EQ(Info(MAIN_ID_SETTING_TEXT).rect.y0, 478);

  // Option values without a label show the number.
  Param_Set(962, 9);
  char text[PARAM_PAGE_VALUE_SIZE];
  // Only option 1 was given a label, so 9 falls back to its number, without the three decimals a
  // real value gets.
  MainScr_ParamValueText(962, text);
  EXPECT_STREQ(text, "9");
}

// The station page is built first so that an empty list afterwards proves the rows were cleared.
// End 33 differs from the 14 that page sets, so a rewritten range would show.
TEST_F(ParamPageTest, EmptyGroupKeepsTheViewAndFocusRange) {
  MainScr_ParamPage(PAGE_GROUP_STATION);
  MainScr_SetFocusRange(MainScr_FocusRange().first, 33);
  MainScr_SetSubState(MAIN_SUB_TEACH_PARAMS);
  MainScr_ParamPage(PAGE_GROUP_TEACH);
  EXPECT_EQ(MainScr_ParamRowsShown(), 0);
  EXPECT_EQ(MainScr_FocusRange().end, 33);
  EXPECT_TRUE(Info(MAIN_ID_SETTING_LIST).rows.empty());
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);  // built once, not again at the next pass
}

// Each accepted value is checked in three places: the table in memory, the saved setting and the
// list cell. The limits are inclusive: 10 is taken for a range of 0 to 10 while 10.5 is not.
TEST_F(ParamPageTest, TypedValuesStoreShowAndSave) {
  MainScr_ParamPage(PAGE_GROUP_STATION);
  Type(3, "10.5");  // count 0..10: refused silently
  EXPECT_EQ(Param_Get(960), 0.0);
  EXPECT_EQ(Cell(3), "0");
  Type(3, "10");
  EXPECT_EQ(Param_Get(960), 10.0);
  EXPECT_EQ(Cell(3), "10");
  EXPECT_EQ(Setting(960), 10.0);
  Type(2, "-1.25");
  EXPECT_EQ(Cell(2), "-1.250");
  Type(4, "0");
  EXPECT_EQ(Cell(4), "0.000") << "an option shows its number once typed";

  // A start program number found in the library brings box 142 and is then stored and saved. The
  // cells of rows 0 and 1 keep the text from the page build, so "0" stays on screen while memory
  // holds the new number.
  gFakeLibraryPrograms = {9001};
  Type(0, "9001");
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{142});
  EXPECT_EQ(Param_Get(77), 9001.0);
  EXPECT_EQ(Setting(77), 9001.0);
  EXPECT_EQ(Cell(0), "0");
  Type(1, "4321");
  EXPECT_EQ(Param_Get(270), 4321.0);
  EXPECT_EQ(Cell(1), "0");
  gFakeLibraryPrograms.clear();
}

TEST_F(ParamPageTest, EmptyCancelledOrUnselectedInputChangesNothing) {
  MainScr_ParamPage(PAGE_GROUP_STATION);
  Type(3, "");
  MainScr_ParamValueCb(0, "");
  // With no row selected there is no parameter to write to. The 5 lies within the range of
  // parameter 960, so a value refused here is not refused for its size.
  LISTVIEW_SetSel(WM_GetDialogItem(MainScr_Window(), MAIN_ID_SETTING_LIST), -1);
  MainScr_ParamValueCb(1, "5");
  EXPECT_EQ(Param_Get(960), 0.0);
  EXPECT_EQ(Setting(960), 0.0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

// A BMP file: 54 header bytes (width, height, bits per pixel) and pixels.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, int bpp, size_t pixelBytes, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> f(54, 0);
  f[0] = 'B';
  f[1] = 'M';
  std::memcpy(&f[18], &w, 4);
  std::memcpy(&f[22], &h, 4);
  f[28] = static_cast<uint8_t>(bpp);
  // Adds whole pixels only: 300 bytes give 100 pixels, and a remainder of one or two bytes would
  // be dropped.
  for (size_t i = 0; i + 2 < pixelBytes; i += 3) {
    f.push_back(b);
    f.push_back(g);
    f.push_back(r);
  }
  return f;
}

TEST(ColorToRgb565, PacksTheTopBits) {
  EXPECT_EQ(Color_ToRgb565(255, 0, 0), 0xF800);
  EXPECT_EQ(Color_ToRgb565(0, 255, 0), 0x07E0);
  EXPECT_EQ(Color_ToRgb565(0, 0, 255), 0x001F);
  // These are the smallest values that survive: 8 >> 3, 4 >> 2 and 8 >> 3 each give 1, placed at
  // bits 11, 5 and 0, so 0x0800 + 0x0020 + 0x0001 = 0x0821.
  EXPECT_EQ(Color_ToRgb565(8, 4, 8), 0x0821);
}

// A red picture is loaded through the page first; checking the first and the last pixel shows the
// whole buffer was filled.
TEST_F(ValuePagesTest, PictureOfTheTeachTypeIsShownAndBadFilesKeepIt) {
  WriteBytes("/mnt/nand1-1/cam3.bmp", Bmp(360, 180, 24, PICTURE_DATA_BYTES, 0, 0, 0xFF));
  MainScr_SetTeachType(3);
  MainScr_ParamPage(PAGE_GROUP_TEACH_TYPE + 3);
  EXPECT_EQ(MainScr_Picture()[0], 0xF800);
  EXPECT_EQ(MainScr_Picture()[PICTURE_PIXELS - 1], 0xF800);
  const KitWinInfo b = Info(MAIN_ID_SETTING_PICTURE);
  EXPECT_TRUE(b.visible);
  EXPECT_EQ(b.rect.x0, 380);
  EXPECT_EQ(b.rect.y0, 53);
  EXPECT_EQ(b.rect.x1 - b.rect.x0 + 1, 360);
  EXPECT_EQ(b.rect.y1 - b.rect.y0 + 1, 180);

  // Each file breaks one rule of the loader. The huge width passes a plain minimum check, but
  // three bytes for each of its pixels overflow 32-bit arithmetic. The four files with pixels are
  // blue, so a wrongly accepted one would turn the first pixel from 0xF800 to 0x001F.
  struct Bad {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Bad bad[] = {{"10 x 10", Bmp(10, 10, 24, 300, 0xFF, 0, 0)},
                     {"truncated", Bmp(360, 180, 24, PICTURE_DATA_BYTES - 3, 0xFF, 0, 0)},
                     {"huge width", Bmp(0x7FFFFFFF, 180, 24, PICTURE_DATA_BYTES, 0xFF, 0, 0)},
                     {"32 bpp", Bmp(360, 180, 32, PICTURE_DATA_BYTES, 0xFF, 0, 0)},
                     {"header only", std::vector<uint8_t>(20, 0)}};
  int k = 0;
  for (const Bad& c : bad) {
    const std::string path = "/mnt/nand1-1/bad" + std::to_string(k++) + ".bmp";
    WriteBytes(path, c.file);
    testing::internal::CaptureStdout();
    MainScr_LoadPicture(path.c_str(), 380, 53);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "picture " + path + " is not a 24-bit BMP of at least 360 x 180 pixels\n")
        << c.what;
    EXPECT_EQ(MainScr_Picture()[0], 0xF800) << c.what;
  }
  // A missing picture is named once, not at every page build.
  testing::internal::CaptureStdout();
  for (int pass = 0; pass < 3; ++pass) MainScr_LoadPicture("/mnt/nand1-1/none.bmp", 380, 53);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "picture /mnt/nand1-1/none.bmp is missing\n");

  // A wider picture is read in file order from byte 54.
  WriteBytes("/mnt/nand1-1/cam3.bmp", Bmp(400, 200, 24, 400 * 200 * 3, 0xFF, 0, 0));
  // This path was red when the page loaded it, so blue shows that the file is read again and that
  // a picture larger than 360 x 180 is accepted.
  MainScr_LoadPicture("/mnt/nand1-1/cam3.bmp", 380, 53);
  EXPECT_EQ(MainScr_Picture()[0], 0x001F);
}

// The installed NAND holds a picture of every instruction type the operator
// can create, and the page shows each without a word on the console.
TEST_F(ValuePagesTest, InstalledPicturesOfEveryCreatableTypeLoad) {
  // The asserted install comes first because each load below reads the installed files; Path_Map
  // turns the device path into the host directory.
  ASSERT_TRUE(Nand_Install(std::string(CNC_SOURCE_DIR) + "/data/nand", Path_Map("/mnt/nand1-1")));
  std::vector<std::array<uint16_t, PICTURE_PIXELS>> seen;
  for (int type : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12}) {
    ParamPages_ResetState();
    testing::internal::CaptureStdout();
    MainScr_LoadPicture(("/mnt/nand1-1/cam" + std::to_string(type) + ".bmp").c_str(), 380, 53);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << type;
    // Nonzero pixels are counted as drawn. The two limits reject both an empty buffer and one
    // filled nearly throughout.
    const auto drawn = std::count_if(MainScr_Picture().begin(), MainScr_Picture().end(), [](uint16_t p) { return p != 0; });
    EXPECT_GT(drawn, 500) << type;  // a drawing, not a blank or the previous picture
    EXPECT_LT(drawn, PICTURE_PIXELS / 2) << type;
    for (const auto& other : seen) EXPECT_NE(other, MainScr_Picture()) << type;  // each type its own drawing
    // The vector keeps a copy, since the next load overwrites the screen's own buffer.
    seen.push_back(MainScr_Picture());
  }
}

// Each of the 45 words gets its own number as value, so a cell's text tells which parameter it
// came from. Cell c of row r shows parameter 300 + 5 * c + r: row 1, cell 3 gives 316, and row 3,
// cell 7 gives 338.
TEST_F(ValuePagesTest, CoordinateTableRowsCellsAndLetters) {
  gAxisCount = 4;
  for (int n = 300; n < 345; ++n) Param_Set(n, n / 1000.0);
  Param_Set(441, 4);  // axis 1 carries B
  MainScr_SetSubState(MAIN_SUB_COORD_TABLE);
  MainScr_CoordTablePage();
  ASSERT_EQ(MainScr_CoordRowCount(), 4);
  const KitWinInfo view = Info(MAIN_ID_COORD_LIST);
  ASSERT_EQ(view.rows.size(), 4u);
  for (const auto& row : view.rows) EXPECT_EQ(row.size(), 8u);
  // The parameter index is one less than the cell index because cell 0 holds the axis letter.
  EXPECT_EQ(MainScr_CoordRow(1)->params[2], 316);
  EXPECT_EQ(view.rows[1][3], "0.316");
  EXPECT_EQ(view.rows[1][0], "B");
  EXPECT_EQ(view.rows[3][7], "0.338");
  EXPECT_EQ(MainScr_Focus(), 9);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  EXPECT_EQ(FakeCalls_LastArgs("Io_SetEncoderCount"), std::vector<double>{9});

  // Later letter changes stay out of the table; values follow.
  Param_Set(441, 1);
  Param_Set(316, 5.0);
  // Fewer axes, a new letter and a new value meet an already built table: rows and letters stay,
  // and only the value texts are renewed.
  gAxisCount = 3;
  MainScr_CoordTablePage();
  EXPECT_EQ(Info(MAIN_ID_COORD_LIST).rows[1][0], "B");
  EXPECT_EQ(Info(MAIN_ID_COORD_LIST).rows[1][3], "5.000");
  EXPECT_EQ(MainScr_CoordRowCount(), 4) << "built once";
}

}  // namespace
