// The production screen driven by keys through the whole interface: keys
// stored in the kit, delivered to the desktop and the key handler, softkeys
// run through the real menu table, the main loop's pass running the screen's
// requests and the real pop-ups. An MDI line is typed and stored; a teach
// file is opened, a step appended on the instruction page and stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/param_pages.h"
#include "screens/production/teach.h"
#include "tests/screens/production/teach_test_steps.h"
#include "tests/support/keys_session.h"
#include "ui/KeyCodes.h"

// Update passes of screens not built yet; weak, so a screen that lands
// takes over.
[[gnu::weak]] void MsgScr_Update() {}
[[gnu::weak]] void SysScr_Update() {}

namespace {

constexpr int kFirstRow = 9;  // focus of a page's first element

class ProdKeysTest : public KeysSession {
 protected:
  void SetUp() override {
    for (auto& p : gParamTable) {
      p.value = 0.0;
      p.group = 0;
    }
    for (int a = 0; a < 5; ++a) Param_Set(440 + a, a);
    gAxisCount = 3;
    gSpindleAxis = 0;
    gInputCount = 20;
    gKeypadPresent = 1;
    MainScr_ResetState();
    KeysSession::SetUp();
    WriteFile("/mnt/nand1-1/setting", std::string(8000, '\0'));
    MainScr_LoadMdiBlocks();
  }
  void TearDown() override {
    for (int n = 1000; n < 1005; ++n) gParamTable[static_cast<size_t>(n)].name = nullptr;
    Teach_ResetProgram();
    MainScr_ResetState();
    gKeypadPresent = 0;
    KeysSession::TearDown();
  }
  WM_HWIN MakeScreen(int s) override {
    if (s != SCREEN_MAIN) return 0;
    const WM_HWIN w = MainScr_Create();
    Teach_ResetProgram();  // the dialog's creation does it at start-up
    return w;
  }

  static WM_HWIN Item(int id) { return WM_GetDialogItem(MainScr_Window(), id); }
  static KitWinInfo Info(int id) { return KitTest_Window(Item(id)); }
  static KitWinInfo Win(WM_HWIN h) { return KitTest_Window(h); }
  static std::vector<std::string> Column(int id, size_t col) {
    std::vector<std::string> out;
    for (const auto& row : Info(id).rows) out.push_back(row.at(col));
    return out;
  }
  static void ExpectRect(const KitWinInfo& i, int x, int y, int w, int h) {
    EXPECT_EQ(i.rect.x0, x);
    EXPECT_EQ(i.rect.y0, y);
    EXPECT_EQ(i.rect.x1 - i.rect.x0 + 1, w);
    EXPECT_EQ(i.rect.y1 - i.rect.y0 + 1, h);
  }
  // The screen window as the kit paints it, compared with its reviewed
  // picture.
  static void ExpectGolden(const std::string& name) {
    RunKit();
    const std::string fonts =
        KitTest_FontFingerprint({&FontGb18, &FontGb24, &FontCoord45, &FontDro48, &GUI_Font18_ASCII,
                                 &GUI_Font24_ASCII, &GUI_Font24B_ASCII, &GUI_Font32B_ASCII, &GUI_FontAA20});
    const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), name, fonts);
    if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
    EXPECT_EQ(r, "") << name;
  }

  std::vector<std::string> names_;
};

// Menu 1, page 1, softkey 2: the MDI panel; Down, Down, Enter opens the
// third line's input over it with the keypad; the typed line is stored in
// its record of the 720-byte file; Escape goes back to where the menu was
// chosen.
TEST_F(ProdKeysTest, MdiLineTypedByKeysIsStoredAndEscapeGoesBack) {
  Key(KEY_SOFT1);
  Key(KEY_SOFT_PAGE);
  ASSERT_EQ(gSoftkeyMenu.load(), 1);
  ASSERT_EQ(gSoftkeyPage.load(), 1);
  Key(KEY_SOFT3);
  EXPECT_EQ(gSoftkeyMenu.load(), 20);
  EXPECT_EQ(MainScr_Focus(), kFirstRow);
  EXPECT_TRUE(Info(MAIN_ID_PAGE_VALUE_0 + 5).visible);

  Keys({GUI_KEY_DOWN, GUI_KEY_DOWN});
  EXPECT_EQ(MainScr_Focus(), kFirstRow + 2);
  Key(GUI_KEY_ENTER);
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  const KitWinInfo edit = Win(Popup_TextEdit());
  EXPECT_TRUE(edit.visible);
  EXPECT_TRUE(edit.focused);
  ExpectRect(edit, 50, 363, 690, 29);
  EXPECT_TRUE(Win(gKeypad).visible);
  EXPECT_EQ(Win(gKeypad).rect.x0, 745);

  Type("G0X1");
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_FALSE(Win(gKeypad).visible);
  EXPECT_EQ(MainScr_Focus(), kFirstRow + 2);
  const std::vector<uint8_t> file = ReadBytes(MDI_BLOCK_FILE);
  ASSERT_EQ(file.size(), 720u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 240, 5), std::string("G0X1\0", 5));
  for (size_t i = 0; i < file.size(); ++i) {
    if (i < 240 || i >= 245) {
      ASSERT_EQ(file[i], 0) << i;
    }
  }
  EXPECT_EQ(Info(MAIN_ID_PAGE_VALUE_0 + 2).text, "G0X1");

  Key(GUI_KEY_ESCAPE);
  EXPECT_EQ(gSoftkeyMenu.load(), 1);
  EXPECT_EQ(gSoftkeyPage.load(), 1);
  EXPECT_EQ(Win(gSoftkeyButtons[2]).text, "T320");  // the MDI key's label again
  EXPECT_FALSE(Info(MAIN_ID_PAGE_VALUE_0 + 2).visible);
}

// The teach pages by keys: the page choice of menu 16 opens the file page;
// Enter on a file lists its steps; softkey 0 asks for the type, type 0 opens
// the instruction page with its parameters and picture; two values typed and
// softkey 5 store the step, which is the focused row of the step page.
TEST_F(ProdKeysTest, TeachStepAppendedByKeys) {
  struct P {
    int n;
    const char* name;
  };
  for (const P& p : {P{1000, "X"}, P{1001, "Y"}, P{1002, "Z"}, P{1003, "P3"}, P{1004, "P4"}}) {
    ParamRecord& r = gParamTable[static_cast<size_t>(p.n)];
    r.group = PAGE_GROUP_TEACH_TYPE;
    r.kind = PARAM_KIND_REAL;
    r.min = -500;
    r.max = 500;
    names_.push_back(p.name);
  }
  for (size_t i = 0; i < names_.size(); ++i) gParamTable[1000 + i].name = names_[i].data();
  WriteBytes("/local/AB.fin", FileBytes({MakeStep(1, 1, 0, {{1000, 10.f}, {1001, 20.f}}),
                                         MakeStep(1, 2, 1, {{1006, 5.f}, {1011, 300.f}})}));
  std::vector<uint8_t> picture(54, 0);
  picture[0] = 'B';
  picture[1] = 'M';
  const int32_t size[2] = {PICTURE_WIDTH, PICTURE_HEIGHT};
  std::memcpy(&picture[18], size, sizeof size);
  picture[28] = 24;
  for (int i = 0; i < PICTURE_PIXELS; ++i) picture.insert(picture.end(), {0x00, 0x00, 0xFF});
  WriteBytes("/mnt/nand1-1/cam0.bmp", picture);

  Keys({KEY_SOFT1, KEY_SOFT_PAGE, KEY_SOFT1});  // menu 1, page 1, the key page
  ASSERT_EQ(gSoftkeyMenu.load(), 16);
  Key(KEY_SOFT3);  // the page choice
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  Keys({GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_ENTER});
  Pass();
  ASSERT_EQ(gSoftkeyMenu.load(), 24);
  EXPECT_EQ(Column(MAIN_ID_TEACH_FILES, 0), std::vector<std::string>{"AB.fin"});
  EXPECT_EQ(LISTVIEW_GetSel(Item(MAIN_ID_TEACH_FILES)), 0);
  EXPECT_EQ(MainScr_Focus(), kFirstRow);
  ExpectGolden("teach_file_page");

  Key(GUI_KEY_ENTER);
  Pass();
  EXPECT_EQ(gSoftkeyMenu.load(), 25);
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), (std::vector<std::string>{"N001", "N002"}));
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 1), (std::vector<std::string>{"T608", "T609"}));
  EXPECT_EQ(MainScr_Focus(), kFirstRow);

  Key(KEY_SOFT1);  // append: the type choice
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  Key(GUI_KEY_ENTER);  // type 0
  Pass();
  EXPECT_EQ(gSoftkeyMenu.load(), 26);
  EXPECT_EQ(MainScr_TeachType(), 0);
  EXPECT_EQ(Column(MAIN_ID_SETTING_LIST, 1), (std::vector<std::string>{"X", "Y", "Z", "P3", "P4"}));
  const KitWinInfo pic = Info(MAIN_ID_SETTING_PICTURE);
  ASSERT_TRUE(pic.visible);
  ExpectRect(pic, 380, 53, PICTURE_WIDTH, PICTURE_HEIGHT);
  RunKit();
  EXPECT_EQ(FrameIndex(380 + 180, 53 + 90), LCD_Color2Index(GUI_RED));

  Key(GUI_KEY_ENTER);
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  Type("12.5");
  Key(GUI_KEY_ENTER);
  Keys({GUI_KEY_DOWN, GUI_KEY_ENTER});
  Type("-3");
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(Column(MAIN_ID_SETTING_LIST, 2)[0], "12.500");
  EXPECT_EQ(Column(MAIN_ID_SETTING_LIST, 2)[1], "-3.000");

  Key(KEY_SOFT6);  // store
  EXPECT_EQ(gSoftkeyMenu.load(), 25);
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 0), (std::vector<std::string>{"N001", "N002", "N003"}));
  EXPECT_EQ(Column(MAIN_ID_TEACH_STEPS, 1), (std::vector<std::string>{"T608", "T609", "T608"}));
  EXPECT_EQ(MainScr_Focus(), kFirstRow + 2);
  EXPECT_EQ(LISTVIEW_GetSel(Item(MAIN_ID_TEACH_STEPS)), 2);
  const TeachStep added = TeachStep_FromPayload(List1_AsList(Teach_Program().tail)->tail->data);
  EXPECT_EQ(added.fields[0], 12.5f);
  EXPECT_EQ(added.fields[1], -3.0f);
  ExpectGolden("teach_steps_appended");

  Key(KEY_SOFT6);  // save and back to the files
  EXPECT_EQ(gSoftkeyMenu.load(), 24);
  EXPECT_EQ(ReadBytes("/local/AB.fin").size(), 12u + 3 * 128);
}

}  // namespace
