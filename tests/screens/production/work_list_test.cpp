// Work list: the sequencer over a pass, its posted view update from the
// control loop's thread, the page's commands with the list files, the
// start-up read and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/text_numbers.h"
#include "platform/kit/LISTVIEW.h"
#include "ui/softkeys.h"
#include "screens/production/work_list.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/screens/production/panel_fixture.h"

namespace {

// Drives the work list through its sequencer, its commands and its files. MakeList appends rows,
// overwrites their counts and shows them; WorkList_Next in mode 0 then starts a pass at the
// selected row, and in mode 1 books one finished run and picks the next path. After a delete,
// clear or load the sub-state is MAIN_SUB_WORKLIST, and WorkList_Page has to run to refill the
// view. SetUp resets the list before it makes the screen, and clears the fakes' global records so
// that their counts start from zero.
class WorkListTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    WorkList_ResetState();
    gFakeTitledTexts.clear();
    gFakeMessageBoxes.clear();
    gFakeSoftkeyMenu = SOFTKEY_MENU_WORKLIST;
    ASSERT_NE(MainScr_Create(), 0);
    WM_ShowWindow(List());
  }
  static WM_HWIN List() { return Handle(MAIN_ID_WORK_LIST); }
  // Rows {path, target} appended and shown.
  static void MakeList(const std::vector<std::pair<std::string, int>>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(WorkList_Append(rows[r].first.c_str()), 1);
      SetCounts(static_cast<int>(r), rows[r].second);
    }
    WorkList_Page();
  }
  // Row r's target (and done count) as if edited.
  static void SetCounts(int r, int target, int done = 0) {
    WorkListRow row = WorkList_Row(r);
    row.target = target;
    row.done = done;
    WorkList_SetRow(r, row);
  }
  // Columns are 0 row number, 1 state text, 2 done/target and 3 path; at() throws for a cell that
  // is not shown, which fails the test.
  static std::string Cell(unsigned col, unsigned row) { return Info(MAIN_ID_WORK_LIST).rows.at(row).at(col); }
  static std::string Next(int mode) {
    // The filler text would show up in the result if a 1 came back without a path being written.
    char path[WORKLIST_PATH_BUFFER_SIZE] = "junk";
    return WorkList_Next(path, mode) == 1 ? std::string(path) : std::string("(none)");
  }
};

TEST_F(WorkListTest, PassRunsEachRowItsCountAndSkipsTargetZero) {
  MakeList({{"/local/A.nc", 2}, {"/local/B.nc", 0}, {"/local/C.nc", 1}});
  LISTVIEW_SetSel(List(), 0);
  EXPECT_EQ(Next(0), "/local/A.nc");
  EXPECT_EQ(Cell(1, 0), "T21");
  // A has target 2: this call books run 1 and returns A again, the next books run 2, passes over B
  // with target 0 and returns C.
  EXPECT_EQ(Next(1), "/local/A.nc");
  EXPECT_EQ(Cell(2, 0), "1/2");
  EXPECT_EQ(Next(1), "/local/C.nc");
  EXPECT_EQ(LISTVIEW_GetSel(List()), 2);
  // The focus goes along with the selected row: row 2 gives 11, and row 1 in a later test gives
  // 10.
  EXPECT_EQ(MainScr_Focus(), 11);
  EXPECT_EQ(Next(1), "(none)");
  // The end of the pass unmarks each row but leaves the done counts to be read.
  for (unsigned r = 0; r < 3; ++r) EXPECT_EQ(Cell(1, r), "T20") << r;
  EXPECT_EQ(Cell(2, 0), "2/2");
  EXPECT_EQ(Cell(2, 1), "0/0");
  EXPECT_EQ(Cell(2, 2), "1/1");
  // Started on row B: only C runs.
  LISTVIEW_SetSel(List(), 1);
  EXPECT_EQ(Next(0), "/local/C.nc");
  EXPECT_EQ(Next(1), "(none)");
  EXPECT_EQ(Cell(2, 0), "0/2");  // a new pass starts every count at 0
}

TEST_F(WorkListTest, AllTargetsZeroStartNothing) {
  MakeList({{"/local/A.nc", 0}, {"/local/B.nc", 0}});
  LISTVIEW_SetSel(List(), 0);
  EXPECT_EQ(Next(0), "(none)");
  for (int r = 0; r < WORKLIST_ROWS; ++r) EXPECT_EQ(WorkList_Row(r).state, 0) << r;
}

TEST_F(WorkListTest, TargetLoweredMidPassKeepsTheRowMarked) {
  MakeList({{"/local/A.nc", 3}, {"/local/C.nc", 1}});
  LISTVIEW_SetSel(List(), 0);
  EXPECT_EQ(Next(0), "/local/A.nc");
  EXPECT_EQ(Next(1), "/local/A.nc");
  // One run is done when the target drops from 3 to 1, so the next booking goes past it. The list
  // moves on to C, and A keeps state 1.
  SetCounts(0, 1, WorkList_Row(0).done);
  EXPECT_EQ(Next(1), "/local/C.nc");
  EXPECT_EQ(WorkList_Row(0).state, 1);
  EXPECT_EQ(WorkList_Row(1).state, 1);
  // Current rows outside the list, 50 beyond the two filled ones and -1 before the first, must end
  // the pass without a path.
  WorkList_SetCurrent(50);
  EXPECT_EQ(Next(1), "(none)");
  WorkList_SetCurrent(-1);
  EXPECT_EQ(Next(1), "(none)");
}

// The control loop's call changes the data at once and the view only on
// the GUI thread's next run.
TEST_F(WorkListTest, ModeOneFromAnotherThreadShowsOnTheNextKitRun) {
  MakeList({{"/local/A.nc", 1}, {"/local/C.nc", 1}});
  LISTVIEW_SetSel(List(), 0);
  EXPECT_EQ(Next(0), "/local/A.nc");
  std::string next;
  // Joined at once, so the data change is complete before the checks, and no kit run can have
  // shown it yet.
  std::thread([&next] { next = Next(1); }).join();
  EXPECT_EQ(next, "/local/C.nc");
  EXPECT_EQ(Cell(1, 1), "T20");
  EXPECT_EQ(LISTVIEW_GetSel(List()), 0);
  RunKit();
  EXPECT_EQ(Cell(1, 1), "T21");
  EXPECT_EQ(Cell(2, 0), "1/1");
  EXPECT_EQ(LISTVIEW_GetSel(List()), 1);
  EXPECT_EQ(MainScr_Focus(), 10);
  // Shown only while the work-list menu is up.
  gFakeSoftkeyMenu = 1;
  std::thread([&next] { next = Next(1); }).join();
  RunKit();
  // The finished run is in the table, yet the cell keeps the old 0/1 because another menu is up.
  EXPECT_EQ(Cell(2, 1), "0/1");
  EXPECT_EQ(WorkList_Row(1).done, 1);
}

TEST_F(WorkListTest, DeleteCompactsAndRewritesTheFile) {
  MakeList({{"/local/A.nc", 1}, {"/local/B.nc", 1}, {"/local/C.nc", 1}, {"/local/D.nc", 1}});
  EXPECT_EQ(MainScr_FocusRange().end, 13);
  LISTVIEW_SetSel(List(), 2);
  WorkList_Command(3);
  ASSERT_EQ(MainScr_SubState(), MAIN_SUB_WORKLIST);
  WorkList_Page();
  EXPECT_EQ(WorkList_Rows(), 3);
  // Row numbers count positions from 1, so D shows 3 after it moves up into C's place.
  EXPECT_EQ(Cell(0, 2), "3");
  EXPECT_EQ(Cell(3, 2), "/local/D.nc");
  const std::vector<uint8_t> image = ReadBytes(WORKLIST_FILE);
  ASSERT_EQ(image.size(), 8800u);
  const WorkListTable stored = WorkList_Decode(image.data(), image.size());
  EXPECT_STREQ(stored[1].path, "/local/B.nc");
  EXPECT_STREQ(stored[2].path, "/local/D.nc");
  EXPECT_STREQ(stored[3].path, "");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

TEST_F(WorkListTest, MovesAndTheirEnds) {
  MakeList({{"/local/A.nc", 1}, {"/local/B.nc", 2}});
  // Removed so that the file's existence further down proves a new write, not one left from
  // building the list.
  Test_RemoveTree(Host(WORKLIST_FILE));
  LISTVIEW_SetSel(List(), 0);
  WorkList_Command(0);  // up on row 0: refilled and saved all the same
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_WORKLIST);
  WorkList_Page();
  EXPECT_TRUE(Exists(WORKLIST_FILE));
  LISTVIEW_SetSel(List(), 0);
  WorkList_Command(1);  // down on row 0
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_WORKLIST);
  WorkList_Page();
  EXPECT_STREQ(WorkList_Row(0).path, "/local/B.nc");
  const std::vector<uint8_t> before = ReadBytes(WORKLIST_FILE);
  Test_RemoveTree(Host(WORKLIST_FILE));
  LISTVIEW_SetSel(List(), 1);
  WorkList_Command(1);  // down on the last row: only repainted
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  EXPECT_FALSE(Exists(WORKLIST_FILE));
  EXPECT_EQ(before.size(), 8800u);
  // No selected row: move, delete and count do nothing.
  LISTVIEW_SetSel(List(), -1);
  for (int key : {0, 1, 3, 4}) {
    // Set to idle each time, so a sub-state left by the key before cannot be mistaken for this
    // key's.
    MainScr_SetSubState(MAIN_SUB_IDLE);
    WorkList_Command(key);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE) << key;
  }
  EXPECT_TRUE(gFakeTitledTexts.empty());
  EXPECT_STREQ(WorkList_Row(0).path, "/local/B.nc");
  EXPECT_STREQ(WorkList_Row(1).path, "/local/A.nc");
}

TEST_F(WorkListTest, CountInputKeepsTheWholePartAndRefusesNegatives) {
  MakeList({{"/local/A.nc", 1}, {"/local/B.nc", 1}});
  LISTVIEW_SetSel(List(), 1);
  WorkList_Command(4);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].title, 937);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 848);
  EXPECT_EQ(gFakeTitledTexts[0].maxLen, 3);
  // Plays the operator's answer: 1 confirms, and 2.7 is cut to 2. Cell and file follow without a
  // call of WorkList_Page.
  gFakeTitledTexts[0].cb(1, "2.7");
  EXPECT_EQ(WorkList_Row(1).target, 2);
  EXPECT_EQ(Cell(2, 1), "0/2");
  EXPECT_EQ(WorkList_Decode(ReadBytes(WORKLIST_FILE).data(), 8800)[1].target, 2);
  for (const char* refused : {"-1", "", "x"}) {
    WorkList_EditCountCb(1, refused);
    EXPECT_EQ(WorkList_Row(1).target, 2) << refused;
  }
  // With 0 as first argument even a valid number changes nothing.
  WorkList_EditCountCb(0, "5");
  EXPECT_EQ(WorkList_Row(1).target, 2);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

TEST_F(WorkListTest, SaveAsAndLoadKeepTheDoneCounts) {
  MakeList({{"/local/A.nc", 3}, {"/local/B.nc", 1}});
  SetCounts(0, WorkList_Row(0).target, 2);
  WorkList_Command(6);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 847);
  gFakeTitledTexts[0].cb(1, "7");
  ASSERT_EQ(ReadBytes("/local/listworking7").size(), 8800u);
  WorkList_SaveAsCb(1, "1000");
  EXPECT_FALSE(Exists("/local/listworking1000"));
  // Emptied first, so the rows checked below can come only from the saved file, done count 2
  // included.
  WorkList_ResetState();
  WorkList_LoadCb(1, "7");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_WORKLIST);
  EXPECT_EQ(WorkList_Row(0).done, 2);
  EXPECT_STREQ(WorkList_Row(1).path, "/local/B.nc");
  // A missing list changes nothing and still refills.
  WorkList_LoadCb(1, "8");
  EXPECT_STREQ(WorkList_Row(1).path, "/local/B.nc");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_WORKLIST);
}

TEST_F(WorkListTest, ClearAsksFirst) {
  MakeList({{"/local/A.nc", 1}});
  // The first answer, 1, keeps the list and the second, 0, clears it.
  FakeCalls_Script("Popup_MessageBox", {1, 0});
  WorkList_Command(7);
  EXPECT_STREQ(WorkList_Row(0).path, "/local/A.nc");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  WorkList_Command(7);
  EXPECT_STREQ(WorkList_Row(0).path, "");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_WORKLIST);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_WORKLIST_CLEAR_ASK, TEXT_WORKLIST_CLEAR_ASK}));
  WorkList_Command(2);
  EXPECT_EQ(FakeCalls_LastArgs("FileMgr_UseLocal"), std::vector<double>{1});
}

TEST_F(WorkListTest, AppendRefusesAFullListAndPathsThatDoNotFit) {
  for (int r = 0; r < WORKLIST_ROWS; ++r) ASSERT_EQ(WorkList_Append(("/local/p" + std::to_string(r)).c_str()), 1);
  EXPECT_EQ(WorkList_Append("/local/x.nc"), 0);
  EXPECT_EQ(WorkList_Row(49).target, 1);
  // A full list would refuse the next paths whatever their length, so it is emptied first. 79
  // characters and the terminator fill 80 bytes; 80 characters leave no room for it.
  WorkList_ResetState();
  EXPECT_EQ(WorkList_Append(std::string(80, 'p').c_str()), 0);
  EXPECT_EQ(WorkList_Append(""), 0);
  EXPECT_EQ(WorkList_Append(nullptr), 0);
  EXPECT_EQ(WorkList_Append(std::string(79, 'p').c_str()), 1);
}

TEST_F(WorkListTest, StartUpReadClearsThePassAndOddFilesStayBounded) {
  WorkListTable table{};
  std::strcpy(table[0].path, "/local/A.nc");
  table[0].state = 1;
  table[0].done = 5;
  table[0].target = 7;
  std::memset(table[1].path, 'Z', WORKLIST_PATH_SIZE);  // no terminator
  table[1].target = 1;
  std::vector<uint8_t> image = WorkList_Encode(table);
  WriteBytes(WORKLIST_FILE, image);
  WorkList_LoadCurrent();
  EXPECT_EQ(WorkList_Row(0).state, 0);
  EXPECT_EQ(WorkList_Row(0).done, 0);
  EXPECT_EQ(WorkList_Row(0).target, 7);
  // The last byte of the path is given up for a terminator, so reading the text stops inside the
  // row.
  EXPECT_EQ(std::strlen(WorkList_Row(1).path), WORKLIST_PATH_SIZE - 1);
  WorkList_Page();
  EXPECT_EQ(Cell(3, 1), std::string(WORKLIST_PATH_SIZE - 1, 'Z'));
  // Whole rows only: 100 bytes hold none, 2 rows and a part hold 2.
  image.resize(100);
  WriteBytes(WORKLIST_FILE, image);
  WorkList_LoadCurrent();
  EXPECT_STREQ(WorkList_Row(0).path, "");
  image = WorkList_Encode(table);
  // Cuts into the third row: rows 0 and 1 are decoded, and row 2 must keep target 0 rather than be
  // half filled.
  image.resize(2 * sizeof(WorkListRow) + 10);
  const WorkListTable two = WorkList_Decode(image.data(), image.size());
  EXPECT_STREQ(two[0].path, "/local/A.nc");
  EXPECT_EQ(two[2].target, 0);
  Test_RemoveTree(Host(WORKLIST_FILE));
  WorkList_LoadCurrent();
  EXPECT_STREQ(WorkList_Row(0).path, "");
}

}  // namespace
