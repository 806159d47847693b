// Production screen activation of page elements: busy refusals, external
// buttons and the homing grid of the key pages, the MDI and quick-run slot
// inputs, and the clear-local and USB copy buttons on real files.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine/param_numbers.h"
#include "core/periph/usb_disk.h"
#include "platform/fmt.h"
#include "screens/management/file_manager.h"
#include "screens/production/main_pages.h"
#include "screens/production/mdi_slots.h"
#include "tests/screens/production/prod_fixture.h"
#include "ui/KeyCodes.h"

namespace {

class ActivateTest : public ProdFixture {
 protected:
  void SetUp() override {
    ProdFixture::SetUp();
    gUsbCount = 0;
    FileMgr_ResetState();
  }
  void TearDown() override {
    SetIdleHook(nullptr);
    gFakeCallSnapshot = nullptr;
    ProdFixture::TearDown();
  }
  // The page of menu (and softkey) with the focus on f, then Enter.
  static void EnterOnPage(int menu, int selected, int f) {
    gFakeSoftkeyMenu = menu;
    gFakeSoftkeySelected = selected;
    MainScr_SetFocusRange(9, 42);
    Turn(f);
    Pass();
    Key(GUI_KEY_ENTER);
  }
  // Answers every message box with Enter and records their texts.
  void AnswerBoxes() {
    SetIdleHook([this] {
      // The box is the desktop's child 2064 (the screen has a text 2064 too).
      WM_HWIN box = 0;
      for (WM_HWIN c : KitTest_Window(WM_GetDesktopWindow()).children) {
        if (KitTest_Window(c).id == 2064) box = c;
      }
      if (box == 0 || boxes_.size() > 3) return;
      boxes_.push_back(KitTest_Window(WM_GetDialogItem(box, 2048)).text);
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    });
  }
  static void ExpectEditAt(WM_HWIN h, int x, int y, int w, int hgt) {
    const GUI_RECT r = KitTest_Window(h).rect;
    EXPECT_EQ(r.x0, x);
    EXPECT_EQ(r.y0, y);
    EXPECT_EQ(r.x1 - r.x0 + 1, w);
    EXPECT_EQ(r.y1 - r.y0 + 1, hgt);
  }
  std::vector<std::string> boxes_;
};

// A busy machine refuses page values, key-page actions, the MDI and the
// coordinate inputs: nothing is recorded, nothing opens.
TEST_F(ActivateTest, BusyRefusesPageActions) {
  gFakeMachineBusy = 1;
  struct Row {
    int menu, selected, focus;
  };
  Param_Set(PARAM_WORK_SET, 2);
  Param_Set(PARAM_TOOL, 1);
  for (const Row& r : {Row{SOFTKEY_MENU_PROBE, -1, 9}, Row{SOFTKEY_MENU_PROBE, -1, 10}, Row{SOFTKEY_MENU_IO, 0, 9},
                       Row{SOFTKEY_MENU_IO, 0, 15}, Row{SOFTKEY_MENU_IO, 0, 27}, Row{SOFTKEY_MENU_IO, 1, 9},
                       Row{SOFTKEY_MENU_IO, 2, 9}, Row{SOFTKEY_MENU_IO, 2, 13}, Row{SOFTKEY_MENU_MDI, -1, 9},
                       Row{SOFTKEY_MENU_WCS, -1, 9}}) {
    FakeCalls_Reset();
    EnterOnPage(r.menu, r.selected, r.focus);
    Pass();
    EXPECT_EQ(Popup_Kind(), POPUP_NONE) << r.menu << " " << r.focus;
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE) << r.menu << " " << r.focus;
    EXPECT_TRUE(Calls({"Homing_RunAxis", "Homing_SetWorkZeroAll", "Homing_GoToZero", "RunLog_RunAuxFile"}).empty());
  }
}

// External button k: #1996 = 250 + k (270 + k on key page 1), set before the
// auxiliary run is requested.
TEST_F(ActivateTest, ExternalButtonsRunTheButtonMacro) {
  gFakeCallSnapshot = [] { return std::to_string(static_cast<int>(SysVar_Get(1996))); };
  EnterOnPage(SOFTKEY_MENU_IO, 0, 27 + 3);
  EnterOnPage(SOFTKEY_MENU_IO, 1, 9 + 5);
  std::vector<std::string> runs;
  for (const FakeCall& c : gFakeCalls) {
    if (c.name == "RunLog_RunAuxFile") runs.push_back(c.text + " #1996=" + c.snapshot);
  }
  EXPECT_EQ(runs, (std::vector<std::string>{"/mnt/nand1-1/ext_button.nc #1996=253",
                                            "/mnt/nand1-1/ext_button.nc #1996=275"}));
}

TEST_F(ActivateTest, HomingGridCallsByRowAndColumn) {
  Param_Set(PARAM_TOOL, 2);
  EnterOnPage(SOFTKEY_MENU_IO, 0, 9);       // row 0, column 0: all axes
  EnterOnPage(SOFTKEY_MENU_IO, 0, 9 + 8);   // row 1, column 2: axis 1
  EnterOnPage(SOFTKEY_MENU_IO, 0, 9 + 13);  // row 2, column 1: axis 0
  EXPECT_EQ(Calls({"Homing_RunAxis", "Homing_SetWorkZeroAll", "Homing_GoToZero"}),
            (std::vector<std::string>{"Homing_RunAxis(3)", "Homing_SetWorkZeroAll(1)", "Homing_GoToZero(0)"}));
  // Without a tool the set-zero row only shows box 858.
  Param_Set(PARAM_TOOL, 0);
  FakeCalls_Reset();
  AnswerBoxes();
  EnterOnPage(SOFTKEY_MENU_IO, 0, 9 + 6);
  EXPECT_EQ(boxes_, std::vector<std::string>{"T858"});
  EXPECT_TRUE(Calls({"Homing_SetWorkZeroAll"}).empty());
}

TEST_F(ActivateTest, MdiLineOpensItsTextInputWithTheKeypad) {
  gKeypadPresent = 1;
  MainScr_SetMdiLine(2, "G0 X5");
  EnterOnPage(SOFTKEY_MENU_MDI, -1, 11);
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  ExpectEditAt(Popup_TextEdit(), 50, 363, 690, 29);
  EXPECT_EQ(KitTest_Window(Popup_TextEdit()).text, "G0 X5");
  EXPECT_TRUE(KitTest_Window(gKeypad).visible);
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(Calls({"MainScr_MdiLineCb"}), std::vector<std::string>{"MainScr_MdiLineCb(G0 X5,1,2)"});
}

// Slot k: an empty input over the slot, then the code reader's key, so a
// scanned code fills it.
TEST_F(ActivateTest, SlotOpensItsInputAndPostsTheReaderKey) {
  MainScr_SetPageKind(0);
  EnterOnPage(SOFTKEY_MENU_IO, 2, 10);
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  ExpectEditAt(Popup_TextEdit(), 100, 295, 630, 55);
  Pass();  // the posted key reaches the key handler
  EXPECT_EQ(Calls({"CodeReader_ReadLine"}), std::vector<std::string>{"CodeReader_ReadLine()"});
  Key(GUI_KEY_ESCAPE);
  EXPECT_EQ(Calls({"MainScr_QuickSlotCb"}), std::vector<std::string>{"MainScr_QuickSlotCb(0,1)"});
}

TEST_F(ActivateTest, ClearLocalEmptiesTheFolderOnly) {
  WriteFile("/local/a.nc", "G0");
  WriteFile("/local/sub/b.nc", "G1");
  WriteFile("/local/.hidden", "x");
  MainScr_SetPageKind(0);
  AnswerBoxes();
  EnterOnPage(SOFTKEY_MENU_IO, 2, 13);
  EXPECT_EQ(boxes_, std::vector<std::string>{"T846"});
  struct stat st {};
  ASSERT_EQ(::stat(Host("/local").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  for (const char* p : {"/local/a.nc", "/local/sub", "/local/.hidden"}) EXPECT_FALSE(Exists(p)) << p;
}

// The mount directory reaches the shell as one quoted argument.
TEST_F(ActivateTest, UsbCopyBringsTheNcFolderAndNothingElse) {
  MainScr_SetPageKind(0);
  AnswerBoxes();
  EnterOnPage(SOFTKEY_MENU_IO, 2, 14);
  EXPECT_EQ(boxes_, std::vector<std::string>{"T956"});
  const char* mount = "/usb1'x;touch pwned";
  WriteFile(std::string(mount) + "/NC/p1.nc", "G0 X1");
  Fmt_CopyTo(gUsbMounts[0], sizeof gUsbMounts[0], mount);
  gUsbCount = 1;
  boxes_.clear();
  const std::string cwd = std::getenv("PWD") != nullptr ? std::getenv("PWD") : ".";
  EnterOnPage(SOFTKEY_MENU_IO, 2, 14);
  EXPECT_EQ(boxes_, std::vector<std::string>{"T841"});
  EXPECT_EQ(ReadText("/local/p1.nc"), "G0 X1");
  EXPECT_FALSE(Exists("/pwned"));
  EXPECT_FALSE(Exists("/local/pwned"));
  struct stat st {};
  EXPECT_NE(::stat((cwd + "/pwned").c_str(), &st), 0);
  EXPECT_NE(::stat("pwned", &st), 0);
  gUsbCount = 0;
}

}  // namespace
