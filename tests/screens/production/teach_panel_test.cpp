// Teach file and step pages on the production screen's window: the file
// list of "/local", new, delete and generate; steps appended, inserted,
// replaced and deleted, their row texts, and an instruction checked against
// its limits and its arc before it is stored.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/paths.h"
#include "screens/production/main_screen.h"
#include "screens/production/param_pages.h"
#include "screens/production/teach.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_param_pages.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/screens/production/teach_test_steps.h"
#include "tests/support/kit_session.h"

// The parameter page's row count, which the instruction store reads; the
// page itself is a recording fake here.

namespace {

// Runs the teach pages on a real main screen window over sandbox files, with message boxes, the
// name prompt and softkeys faked. Tests act through the command handlers and read the result back
// from the list rows, the fake records and the files.
class TeachPanelTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    // Group 0 switches off the limit check, so a test that wants limits must set both a group and
    // a maximum.
    for (auto& p : gParamTable) {
      p.value = 0.0;
      p.group = 0;
    }
    gAxisCount = 3;
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      // The language table points into the strings of texts_, so row texts read as "T" and the
      // text number. Whoever assigns a new string to texts_ must set the pointer again, as its
      // buffer may move.
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    gFakeMessageBoxes.clear();
    // Answer 0 confirms a question box and 1 cancels it.
    gFakeMessageBoxAnswer = 0;
    gFakeTitledTexts.clear();
    gFakeParamRows.assign(5, ParamPageRow{});
    gProgramPath[0] = '\0';
    ASSERT_NE(MainScr_Create(), 0);
    Teach_ResetProgram();
    MainScr_SetTeachType(-1);
    Teach_SetEditMode(-1);
    MainScr_SetSubState(MAIN_SUB_IDLE);
  }
  void TearDown() override {
    Teach_ResetProgram();
    // These pointers lead into texts_, which dies with the fixture, so they must not stay in the
    // global table.
    for (auto& t : gLangTexts) t.text = nullptr;
    MainScr_ResetState();
    KitSession::TearDown();
  }
  static WM_HWIN List(int id) { return WM_GetDialogItem(MainScr_Window(), id); }
  // Reads what the list widget holds, not the program behind it; at() throws if a row lacks the
  // column.
  static std::vector<std::string> Column(int id, size_t col) {
    std::vector<std::string> out;
    for (const auto& row : KitTest_Window(List(id)).rows) out.push_back(row.at(col));
    return out;
  }
  // Sorted, so the checks do not depend on the order in which the directory is read.
  static std::vector<std::string> Files() {
    std::vector<std::string> names = Column(MAIN_ID_TEACH_FILES, 0);
    std::sort(names.begin(), names.end());
    return names;
  }
  static void SelectFile(const std::string& name) { Teach_SelectFile(name.c_str()); }
  // Opens the file on the step page, as Enter on its row does.
  void OpenSteps(const std::string& name) {
    // The order matters: the file page fills the list, the selection needs its row there, and the
    // step page opens the selected file.
    Teach_FilePage();
    SelectFile(name);
    Teach_ShowSteps(0);
  }
  // Enters the values of type t as the instruction page would and stores
  // them (softkey 5 of menu 26) in edit mode `mode`.
  static void Store(int type, int mode, std::initializer_list<std::pair<int, double>> values) {
    // Mode 0 appends, 1 inserts below the selected row and 2 replaces that row. The whole range of
    // the type is zeroed first, so values from an earlier Store cannot slip into this step.
    MainScr_SetTeachType(type);
    Teach_SetEditMode(mode);
    for (int p = gTeachTypeRange.first[static_cast<size_t>(type)]; p <= gTeachTypeRange.last[static_cast<size_t>(type)];
         ++p) {
      Param_Set(p, 0.0);
    }
    for (const auto& [p, v] : values) Param_Set(p, v);
    Teach_EditCommand(5);
  }
  static void SelectStep(int row) { LISTVIEW_SetSel(List(MAIN_ID_TEACH_STEPS), row); }
  std::array<std::string, LANG_TEXT_COUNT> texts_;
};

// A name is listed when ".fin" occurs in it, even with more text behind. Left out are the hidden
// ".h.fin", the directory "d.fin" and a name of 116 + 4 = 120 characters, while "..y.fin" stays in
// spite of its leading dots.
TEST_F(TeachPanelTest, FileListShowsTeachFilesOnly) {
  for (const char* name : {"abc.fin.bak", "x.finx", "..y.fin", ".h.fin", "plain.nc"}) WriteFile(std::string("/local/") + name, "");
  WriteFile("/local/" + std::string(116, 'n') + ".fin", "");
  ASSERT_EQ(::mkdir(Host("/local/d.fin").c_str(), 0755), 0);
  Teach_FilePage();
  EXPECT_EQ(Files(), (std::vector<std::string>{"..y.fin", "abc.fin.bak", "x.finx"}));
  EXPECT_EQ(Teach_FileCount(), 3);
  // Focus positions of the rows start at 9, so three files end the range at 9 + 3 = 12.
  EXPECT_EQ(MainScr_FocusRange().end, 12);
  EXPECT_EQ(MainScr_Focus(), 9);
  EXPECT_EQ(LISTVIEW_GetSel(List(MAIN_ID_TEACH_FILES)), 0);
  EXPECT_TRUE(KitTest_Window(List(MAIN_ID_TEACH_FILES)).focused);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

TEST_F(TeachPanelTest, NewFileIsCreatedEmptySelectedAndFocused) {
  WriteFile("/local/AB.fin", "keep");
  WriteFile("/local/ZZ.fin", "");
  Teach_FilePage();
  Teach_FileCommand(0);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].title, 937);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 804);
  EXPECT_EQ(gFakeTitledTexts[0].maxLen, 6);
  // Keeping the prompt's callback lets the test answer it repeatedly: first argument 1 confirms
  // the name, 0 cancels. An existing name brings box 803 and leaves that file's content alone.
  const auto cb = gFakeTitledTexts[0].cb;
  cb(1, "AB");
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{803});
  EXPECT_EQ(ReadText("/local/AB.fin"), "keep");
  cb(1, "CD");
  EXPECT_TRUE(Exists("/local/CD.fin"));
  EXPECT_EQ(ReadText("/local/CD.fin"), "");
  const int row = LISTVIEW_GetSel(List(MAIN_ID_TEACH_FILES));
  ASSERT_GE(row, 0);
  EXPECT_EQ(KitTest_Window(List(MAIN_ID_TEACH_FILES)).rows[static_cast<size_t>(row)][0], "CD.fin");
  EXPECT_EQ(MainScr_Focus(), 9 + row);
  // The encoder count has to follow the focus; otherwise the next turn of the wheel would start
  // from another row.
  EXPECT_EQ(gFakeCalls.back().name, "Io_SetEncoderCount");
  EXPECT_EQ(gFakeCalls.back().args, std::vector<double>{9.0 + row});
  // An empty name would give ".fin", and a slash would lead out of the plain file name; neither
  // these nor the cancelled "EF" may add a file.
  for (const char* bad : {"", "a/b", "..", "/"}) cb(1, bad);
  cb(0, "EF");
  EXPECT_EQ(Files(), (std::vector<std::string>{"AB.fin", "CD.fin", "ZZ.fin"}));
  EXPECT_FALSE(Exists("/local/.fin"));
}

TEST_F(TeachPanelTest, DeleteAsksAndRemovesExactlyTheSelectedFile) {
  // The quote, dollar sign and parentheses must be taken literally as part of the name, and the
  // neighbour b.fin must survive.
  WriteFile("/local/a'b$(x).fin", "");
  WriteFile("/local/b.fin", "");
  Teach_FilePage();
  SelectFile("a'b$(x).fin");
  gFakeMessageBoxAnswer = 1;  // Cancel
  Teach_FileCommand(1);
  EXPECT_TRUE(Exists("/local/a'b$(x).fin"));
  gFakeMessageBoxAnswer = 0;
  Teach_FileCommand(1);
  EXPECT_FALSE(Exists("/local/a'b$(x).fin"));
  EXPECT_TRUE(Exists("/local/b.fin"));
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{957, 957}));
  EXPECT_EQ(Files(), std::vector<std::string>{"b.fin"});
}

// Generating also stores the new .cnc path in gProgramPath, reports with box 841 and gives the
// focus back to the file list.
TEST_F(TeachPanelTest, GenerateMakesTheProgramCurrent) {
  WriteBytes("/local/AB.fin", FileBytes({MakeStep(1, 1, 6, {{1045, 5.0f}})}));
  Teach_FilePage();
  SelectFile("AB.fin");
  Teach_FileCommand(2);
  EXPECT_STREQ(gProgramPath, "/local/AB.cnc");
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{841});
  EXPECT_NE(ReadText("/local/AB.cnc").find("G04 P5\r\n"), std::string::npos);
  EXPECT_TRUE(KitTest_Window(List(MAIN_ID_TEACH_FILES)).focused);
}

// Key 5 leaves the file menu by setting the softkeys and then opening parameter page 19. On the
// panel menu, key 3 does nothing, while key 5 opens menu 24 and enters the teach file state.
TEST_F(TeachPanelTest, BackKeysOfTheFileAndPanelMenus) {
  Teach_FileCommand(5);
  EXPECT_EQ(FakeCalls_Names({"Softkey_SetMenu", "MainScr_ParamPage"}),
            (std::vector<std::string>{"Softkey_SetMenu", "MainScr_ParamPage"}));
  EXPECT_EQ(gFakeCalls.back().args, std::vector<double>{19});
  FakeCalls_Reset();
  MainScr_SubPanelKey(3);
  EXPECT_TRUE(gFakeCalls.empty());
  MainScr_SubPanelKey(5);
  EXPECT_EQ(gFakeCalls.at(0).args, (std::vector<double>{24, -1}));
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_TEACH_FILES);
}

TEST_F(TeachPanelTest, StepsAreNumberedByTheGroupNotByPosition) {
  WriteFile("/local/P.fin", "");
  OpenSteps("P.fin");
  Store(0, 0, {{1000, 1.0}});
  Store(6, 0, {{1045, 500.0}});
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), (std::vector<std::string>{"N001", "N002"}));
  SelectStep(0);
  // Inserted below row 0, the step lands in the middle but gets the next unused number, 3; the
  // steps around it keep theirs, so the column reads 1, 3, 2.
  Store(3, 1, {{1030, 3.0}, {1031, 1.0}});
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), (std::vector<std::string>{"N001", "N003", "N002"}));
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 1),
            (std::vector<std::string>{"T608", "T611   IN03   [1]", "T614   500\xBA\xC1\xC3\xEB"}));
  EXPECT_EQ(MainScr_Focus(), 10);  // the inserted row
  EXPECT_EQ(gFakeCalls.back().name, "MainScr_Refresh");

  // Replace keeps number and type; the values come from the parameters.
  SelectStep(2);
  // Loading copies the type and values of the selected row into the parameters, from which the
  // replacing store then reads.
  ASSERT_EQ(Teach_LoadInstrParams(), 0);
  EXPECT_EQ(MainScr_TeachType(), 6);
  EXPECT_EQ(Param_Get(1045), 500.0);
  Store(6, 2, {{1045, 250.0}});
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 1)[2], "T614   250\xBA\xC1\xC3\xEB");
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0)[2], "N002");

  // Key 5 saves and clears the list. The file is a 12-byte head plus 128 bytes for each step, 396
  // bytes for three.
  Teach_ListCommand(5);
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_EQ(ReadBytes("/local/P.fin").size(), 12u + 3u * 128u);
  EXPECT_TRUE(Column(MAIN_ID_TEACH_STEPS, 0).empty());
}

TEST_F(TeachPanelTest, DeletingEveryStepNeverEmptiesTheFile) {
  const std::vector<uint8_t> bytes = FileBytes({MakeStep(1, 1, 0), MakeStep(1, 2, 5, {{1040, 1.0f}})});
  WriteBytes("/local/Q.fin", bytes);
  OpenSteps("Q.fin");
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 1), (std::vector<std::string>{"T608", "T613   N1 "}));
  // Row 0 is selected anew each time, because the remaining step moves up after a deletion.
  for (int i = 0; i < 2; ++i) {
    SelectStep(0);
    Teach_ListCommand(1);
  }
  EXPECT_TRUE(Column(MAIN_ID_TEACH_STEPS, 0).empty());
  Teach_ListCommand(1);  // nothing selected: nothing
  // Saving a program without steps is refused with box 907, and the file keeps its former bytes,
  // so deletions reach the disk only through a save that succeeds.
  Teach_ListCommand(5);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{907});
  EXPECT_EQ(ReadBytes("/local/Q.fin"), bytes);
}

TEST_F(TeachPanelTest, NoSelectedRowDoesNothing) {
  WriteBytes("/local/R.fin", FileBytes({MakeStep(1, 1, 0)}));
  OpenSteps("R.fin");
  // With no row selected, insert and replace have no place to work on: loading returns -1, key 2
  // does not leave the page, and both stores change nothing.
  SelectStep(-1);
  EXPECT_EQ(Teach_LoadInstrParams(), -1);
  Teach_ListCommand(2);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  Store(0, 2, {{1000, 9.0}});
  Store(0, 1, {{1000, 9.0}});
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), std::vector<std::string>{"N001"});
  SelectStep(0);
  Teach_ListCommand(2);
  // With a row selected, the same key sets insert mode and goes on to the choice of a type.
  EXPECT_EQ(Teach_EditMode(), 1);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_TEACH_TYPE);
}

TEST_F(TeachPanelTest, ArcsAreCheckedForACircle) {
  WriteFile("/local/S.fin", "");
  OpenSteps("S.fin");
  // (0,0), (1,1) and (2,2) lie on one line, so no circle passes through them: box 963 appears,
  // nothing is stored and the focus returns to the value list for correction. Moving the end to
  // (2,0) makes the arc valid.
  Store(2, 0, {{1017, 1.0}, {1018, 1.0}, {1022, 2.0}, {1023, 2.0}});
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{963});
  EXPECT_TRUE(Column(MAIN_ID_TEACH_STEPS, 0).empty());
  EXPECT_TRUE(KitTest_Window(List(MAIN_ID_SETTING_LIST)).focused);
  Store(2, 0, {{1017, 1.0}, {1018, 1.0}, {1022, 2.0}, {1023, 0.0}});
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), std::vector<std::string>{"N001"});
  EXPECT_EQ(Teach_CheckArc(0, 0, 0, 0, 0, 0, 1, 1, 0), 0);  // two points coincide
}

TEST_F(TeachPanelTest, LimitsOfGroupedParametersOnly) {
  WriteFile("/local/L.fin", "");
  OpenSteps("L.fin");
  gParamTable[1000].max = 10.0;
  Store(0, 0, {{1000, 50.0}});  // no group: accepted
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), std::vector<std::string>{"N001"});
  gParamTable[1012].group = 20;
  gParamTable[1012].max = 10.0;
  texts_[802] = "P%d";
  gLangTexts[802].text = texts_[802].data();
  // 50 exceeds the maximum of 10, so box 801 appears. Its text is built at that moment from text
  // 802, where %d takes the parameter number.
  Store(2, 0, {{1012, 50.0}, {1017, 1.0}, {1018, 1.0}, {1022, 2.0}});
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{801});
  EXPECT_STREQ(Lang_Text(801), "P1012");
  texts_[802] = "%s";
  gLangTexts[802].text = texts_[802].data();
  // A text 802 without %d is not used as a format: "%s" is kept as it stands and the number put
  // behind it. The middle and end points coincide here, yet the limit is still reported, so it
  // does not wait for a valid arc.
  Store(2, 0, {{1012, 50.0}});
  EXPECT_STREQ(Lang_Text(801), "%s 1012");
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), std::vector<std::string>{"N001"});
  // On the limit the value is within its range.
  gFakeMessageBoxes.clear();
  Store(2, 0, {{1012, 10.0}, {1017, 1.0}, {1018, 1.0}, {1022, 2.0}});
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), (std::vector<std::string>{"N001", "N002"}));
}

// A single step numbered 4095 already blocks the next one, so the new number follows the numbers
// in use and not the count of steps. The refused step is not added to the program either.
TEST_F(TeachPanelTest, StepNumbersStopAt4095) {
  WriteBytes("/local/M.fin", FileBytes({MakeStep(1, 4095, 0)}));
  OpenSteps("M.fin");
  Store(0, 0, {{1000, 1.0}});
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), std::vector<std::string>{"N4095"});
  EXPECT_EQ(List1_CountAll(&Teach_Program()), 1);
}

}  // namespace
