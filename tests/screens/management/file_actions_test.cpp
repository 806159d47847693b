// The file manager's per-pass actions: selection by keys and handwheel,
// directory walking, opening a program or its preview run, the work-list
// pick and the scanned name.
#include <cstring>
#include <filesystem>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/serial.h"
#include "interp/parse/lang_texts.h"
#include "screens/management/file_actions.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_ops.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/fake_work_list.h"
#include "tests/support/sandbox.h"
#include "ui/app_main.h"

// Filled by the fakes with the path of each program that gets opened; an empty list is how the
// tests prove that nothing was opened.
extern std::vector<std::string> gFakeSelectedPrograms;

namespace {

char kStart[] = "<";
char kEnd[] = ">";

// The file manager and the fakes keep their state in globals, so the fixture resets them before
// each test. Tests then drive the manager through sub-states and read the results back from those
// globals.
class FileActionsTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    FakeWorkList_Reset();
    gFakeSelectedPrograms.clear();
    gFakeMessageBoxes.clear();
    gFakeMachineBusy = 0;
    FileMgr_ResetState();
    gProgramPath[0] = '\0';
    gScreenIndex = SCREEN_FILES;
    Run_ClearRequest();
    // Zeroed, with the wanted flag below, so that the 9 and the 1 the preview test expects can
    // only come from its own pass.
    gMachineMode = 0;
    gPosFileWanted = 0;
    gSerialLineReady = 0;
    // Texts 827 and 828 are the marks around a scanned name; with these two a scanned line reads
    // "<part>".
    gLangTexts[827].text = kStart;
    gLangTexts[828].text = kEnd;
  }
  // One pass of the screen: the sub-state is the request, and the update right after it carries
  // the request out.
  void Pass(int sub) {
    FileMgr_SetSubState(sub);
    FileMgr_Update();
  }
  // An empty string stands for no entry at the selected row, so comparing with a name fails
  // instead of following a null pointer.
  std::string Selected() const {
    const FileEntry* e = FileMgr_Entry(FileMgr_SelectedRow());
    return e ? e->name : "";
  }
  // Searches only the rows already listed, so files made by a test need a FileMgr_Refresh first.
  // An unknown name leaves the selection alone and fails the check, but the assertion returns from
  // this helper only; the test itself runs on.
  void Select(const std::string& name) {
    for (int i = 0; i < FileMgr_RowCount(); ++i)
      if (FileMgr_Entry(i)->name == name) FileMgr_SelectRow(i);
    ASSERT_EQ(Selected(), name);
  }
};

TEST_F(FileActionsTest, KeysAndHandwheelMoveTheSelection) {
  for (int i = 0; i < 9; ++i) WriteFile("/local/f" + std::to_string(i) + ".nc", "");
  Pass(FILES_SUB_ENTER);
  ASSERT_EQ(FileMgr_RowCount(), 10);  // "..", 9 files
  EXPECT_EQ(gScreenIndex.load(), SCREEN_FILES);
  for (int i = 0; i < 3; ++i) Pass(FILES_SUB_DOWN);
  EXPECT_EQ(FileMgr_SelectedRow(), 3);
  // The encoder count follows the selected row; otherwise the next handwheel turn would start from
  // an old position.
  EXPECT_EQ(gDriverEncoderCount.load(), 3);
  Pass(FILES_SUB_PAGE_DOWN);
  // From row 3 the page step ends on the last row, 9, and the step back ends on row 0: neither
  // leaves the list.
  EXPECT_EQ(FileMgr_SelectedRow(), 9);
  Pass(FILES_SUB_PAGE_UP);
  EXPECT_EQ(FileMgr_SelectedRow(), 0);
  EXPECT_EQ(FileMgr_SubState(), FILES_SUB_IDLE);
  // A count outside the rows is clamped and written back: -4 becomes 0, and 40 becomes 9 below.
  // Without the write-back the wheel would have to be turned back through the surplus first.
  gDriverEncoderCount = -4;
  FileMgr_Update();
  EXPECT_EQ(FileMgr_SelectedRow(), 0);
  EXPECT_EQ(gDriverEncoderCount.load(), 0);
  gDriverEncoderCount = 40;
  FileMgr_Update();
  EXPECT_EQ(FileMgr_SelectedRow(), 9);
  EXPECT_EQ(gDriverEncoderCount.load(), 9);
}

TEST_F(FileActionsTest, EnterWalksDirectories) {
  WriteFile("/local/a/b/x.nc", "");
  FileMgr_Refresh();
  // At the top folder of a storage the way up leads nowhere: the directory stays "/local", and
  // further down "/udisk-sda1".
  Select("..");
  Pass(FILES_SUB_OPEN);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local");
  Select("a");
  Pass(FILES_SUB_OPEN);
  // No refresh is needed here, since opening a folder lists its contents itself.
  Select("b");
  Pass(FILES_SUB_OPEN);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local/a/b");
  Select("..");
  Pass(FILES_SUB_OPEN);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local/a");
  FileMgr_SetDir("/udisk-sda1", FileMgr_Storage());
  std::filesystem::create_directories(Host("/udisk-sda1"));
  FileMgr_Refresh();
  Select("..");
  Pass(FILES_SUB_OPEN);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1");
  // A directory whose path would not fit is not entered.
  FileMgr_SetDir("/local", FileMgr_Storage());
  // "/local/" has 7 characters, so with 73 more the path has 80, one above the 79 that fit.
  std::filesystem::create_directories(Host("/local/" + std::string(73, 'd')));
  FileMgr_Refresh();
  Select(std::string(73, 'd'));
  Pass(FILES_SUB_OPEN);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local");
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NAME_TOO_LONG});
}

// A name with a line feed is never opened cut ("/local/new"): refused with
// the name shown escaped.
TEST_F(FileActionsTest, NameWithAControlCharacterIsNotOpened) {
  WriteFile("/local/new\nline.nc", "G0X1\n");
  // The shortened name exists as a real file, so a cut at the line feed would open the wrong
  // program rather than just fail.
  WriteFile("/local/new", "G0X2\n");
  FileMgr_Refresh();
  Select("new\nline.nc");
  const int first = gMsgCount.load();
  Pass(FILES_SUB_OPEN);
  EXPECT_TRUE(gFakeSelectedPrograms.empty());
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NAME_CONTROL});
  // Exactly one new message, which makes the slot at first modulo the ring size the one to read.
  ASSERT_EQ(gMsgCount.load(), first + 1);
  EXPECT_NE(std::string(gMsgRing[static_cast<size_t>(first % MSG_RING_SIZE)].text).find("new\\nline.nc"),
            std::string::npos);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_FILES);
}

TEST_F(FileActionsTest, OpensAProgramAndStartsItsPreview) {
  WriteFile("/local/a.nc", "G0X1\n");
  FileMgr_Refresh();
  Select("a.nc");
  // Records parameter 242 at the moment of a faked call, since its value after the pass could not
  // show the order. The cast to int gives "242=1" without decimals.
  gFakeCallSnapshot = [] { return "242=" + std::to_string(static_cast<int>(Param_Get(242))); };
  Pass(FILES_SUB_OPEN_PREPARE);
  gFakeCallSnapshot = nullptr;
  // The axis rows are redrawn once the view is on, so they give way to it.
  ASSERT_EQ(FakeCalls_Count("MainScr_AxisRows"), 1);
  for (const auto& c : gFakeCalls) {
    if (c.name == "MainScr_AxisRows") {
      EXPECT_EQ(c.snapshot, "242=1");
    }
  }
  EXPECT_EQ(gFakeSelectedPrograms, (std::vector<std::string>{"/local/a.nc"}));
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  // Leaving for the main screen empties the listing, which is why the busy part below refreshes
  // before it selects.
  EXPECT_EQ(FileMgr_RowCount(), 0);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(gMachineMode.load(), 9);
  EXPECT_EQ(gPosFileWanted.load(), 1);
  EXPECT_EQ(Param_Get(242), 1.0);
  // Busy: neither opening nor preparing does anything.
  gFakeSelectedPrograms.clear();
  gFakeMachineBusy = 1;
  FileMgr_Refresh();
  Select("a.nc");
  Pass(FILES_SUB_OPEN);
  Pass(FILES_SUB_OPEN_PREPARE);
  EXPECT_TRUE(gFakeSelectedPrograms.empty());
}

TEST_F(FileActionsTest, WorkListPick) {
  WriteFile("/local/l.nc", "");
  WriteFile("/localx/u.nc", "");
  FileMgr_UseLocal(1);  // the work list's pick
  FileMgr_SetDir("/localx", STORAGE_LOCAL);  // starts like "/local" but lies elsewhere
  FileMgr_Refresh();
  Select("u.nc");
  Pass(FILES_SUB_OPEN);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{844}));
  EXPECT_TRUE(FakeWorkList_Appended().empty());
  // A refused pick stays pending, so the operator can choose another file without starting over.
  EXPECT_EQ(FileMgr_WorkListPick(), 1);
  FileMgr_SetDir("/local", FileMgr_Storage());
  FileMgr_Refresh();
  Select("l.nc");
  FakeWorkList_RefuseAppends(true);
  Pass(FILES_SUB_OPEN);
  EXPECT_EQ(gFakeMessageBoxes.back(), TEXT_WORKLIST_REFUSED);
  EXPECT_EQ(FileMgr_WorkListPick(), 1);
  FakeWorkList_RefuseAppends(false);
  // The refusal kept the listing and the selected row, so the same file is taken without selecting
  // it again.
  Pass(FILES_SUB_OPEN);
  EXPECT_EQ(FakeWorkList_Appended(), (std::vector<std::string>{"/local/l.nc"}));
  EXPECT_EQ(FileMgr_WorkListPick(), 0);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(FakeCalls_LastArgs("MainScr_SetSubState"), (std::vector<double>{15}));
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{23, -1}));
  EXPECT_TRUE(gFakeSelectedPrograms.empty());
}

TEST_F(FileActionsTest, ScannedNameOpensOnlyAListedFile) {
  WriteFile("/local/part.nc", "");
  std::filesystem::create_directories(Host("/local/dir.nc"));
  FileMgr_Refresh();
  // In turn: a folder named dir.nc, a name not listed, marks in the wrong order, and the good
  // line. The good one is last because opening it leaves the file screen.
  for (const char* line : {"<dir>", "<missing>", ">part<", "<part>"}) {
    std::strcpy(gSerialLine, line);
    gSerialLineReady = 1;
    Pass(FILES_SUB_SCAN_OPEN);
    // The line is used up even when nothing opens; left ready, it would be handled again.
    EXPECT_EQ(gSerialLineReady.load(), 0) << line;
  }
  EXPECT_EQ(gFakeSelectedPrograms, (std::vector<std::string>{"/local/part.nc"}));
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
}

}  // namespace
