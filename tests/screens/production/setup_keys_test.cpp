// The production screen's coordinate table and station parameter page driven
// by keys through the whole interface: keys are stored in the kit, delivered
// to the desktop and the key handler, softkeys act through the real menu
// table, and the main loop's pass runs the screen's update or the pop-ups'
// poll. Every module of the controller but the host framebuffer port.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "platform/kit/kit_font.h"
#include "screens/production/main_screen.h"
#include "tests/support/keys_session.h"
#include "ui/KeyCodes.h"

namespace {

constexpr int kMachineX = 380;
constexpr int kActiveSet = 78;

std::deque<std::string> gStrings;
char* Keep(const std::string& s) {
  gStrings.push_back(s);
  return gStrings.back().data();
}

class SetupKeysTest : public KeysSession {
 protected:
  void SetUp() override {
    gStrings.clear();
    for (auto& r : gParamTable) {
      r.value = 0.0;
      r.group = r.level = r.axis = 0;
      r.kind = PARAM_KIND_INT;
      r.min = r.max = 0;
      r.name = r.unit = r.desc = nullptr;
    }
    for (int a = 0; a < 5; ++a) Param_Set(440 + a, a);
    gAxisCount = 3;
    MainScr_ResetState();
    KeysSession::SetUp();
    WriteBytes(SETTING_FILE_PATH, std::vector<uint8_t>(SETTING_FILE_SIZE, 0));
    WriteBytes(COORDINATE_FILE_PATH, std::vector<uint8_t>(COORDINATE_FILE_SIZE, 0));
    Key(Key_Soft(1));  // menu 0, softkey 0 on the production screen: its own menu
    EXPECT_EQ(gSoftkeyMenu.load(), 1);
  }
  void TearDown() override {
    for (auto& r : gParamTable) r.name = r.unit = nullptr;
    MainScr_ResetState();
    KeysSession::TearDown();
  }
  WM_HWIN MakeScreen(int s) override { return s == SCREEN_MAIN ? MainScr_Create() : 0; }

  static KitWinInfo Item(int id) { return KitTest_Window(WM_GetDialogItem(MainScr_Window(), id)); }
  double Stored(const char* path, size_t at) const {
    const std::vector<uint8_t> b = ReadBytes(path);
    double v = -12345.0;
    if (b.size() >= at + 8) std::memcpy(&v, b.data() + at, 8);
    return v;
  }
  // The screen area (below the status bar, above the softkeys) against a
  // reviewed golden.
  static void ExpectGolden(const std::string& name) {
    WM_InvalidateWindow(MainScr_Window());
    RunKit();
    const std::string fonts =
        KitTest_FontFingerprint({&FontGb18, &FontGb24, &FontCoord45, &FontDro48, &GUI_Font18_ASCII,
                                 &GUI_Font24_ASCII, &GUI_Font24B_ASCII, &GUI_Font32B_ASCII, &GUI_FontAA20});
    const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), name, fonts);
    if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
    EXPECT_EQ(r, "") << name;
  }
};

TEST_F(SetupKeysTest, CoordinateTableByKeys) {
  Param_Set(305, 10.5);    // G54 X
  Param_Set(316, -3.25);   // G56 Y
  Param_Set(337, 0.125);   // local shift Z
  Key(KEY_SOFT_PAGE);
  Key(Key_Soft(2));  // page 1, softkey 1: the coordinate table
  Pass();
  EXPECT_EQ(gSoftkeyMenu.load(), 17);
  EXPECT_EQ(MainScr_Focus(), 9);
  const KitWinInfo table = Item(MAIN_ID_COORD_LIST);
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows.at(1), (std::vector<std::string>{"Y", "0.000", "0.000", "-3.250", "0.000", "0.000", "0.000",
                                                         "0.000"}));
  ExpectGolden("main_coord_table_3axes");

  // Column 2 (G56), row 0: focus 9 + 2 * 3.
  for (int i = 0; i < 6; ++i) Key(GUI_KEY_DOWN);
  ASSERT_EQ(MainScr_Focus(), 15);
  Key(Key_Soft(1));
  EXPECT_EQ(Param_Int(kActiveSet), 3);
  EXPECT_EQ(Stored(SETTING_FILE_PATH, 8 * kActiveSet), 3.0);

  Param_Set(kMachineX, 12.5);
  Key(Key_Soft(2));  // X zero in the active set
  EXPECT_EQ(Param_Get(315), 12.5);
  EXPECT_EQ(Stored(COORDINATE_FILE_PATH, 120), 12.5);
  EXPECT_EQ(Item(MAIN_ID_COORD_LIST).rows.at(0).at(3), "12.500");

  // The local shift column (6) selects no set.
  for (int i = 0; i < 12; ++i) Key(GUI_KEY_DOWN);
  ASSERT_EQ(MainScr_Focus(), 27);
  Key(Key_Soft(1));
  EXPECT_EQ(Param_Int(kActiveSet), 3);
}

TEST_F(SetupKeysTest, StationParameterPageByKeys) {
  struct P {
    int n, kind;
    double value;
    const char* name;
    const char* unit;
  } params[] = {{950, PARAM_KIND_INT, 1, "Stations", ""},
                {952, PARAM_KIND_REAL, 5, "Safe Z", "mm"},
                {953, PARAM_KIND_REAL, 2.5, "Y", "mm"},
                {966, PARAM_KIND_REAL, 1000, "Feed", "mm/min"}};
  for (const P& p : params) {
    ParamRecord& r = gParamTable[static_cast<size_t>(p.n)];
    r.group = 18;
    r.kind = p.kind;
    r.max = 100000;
    r.value = p.value;
    r.name = Keep(p.name);
    r.unit = Keep(p.unit);
  }
  Key(KEY_SOFT_PAGE);
  Key(Key_Soft(1));  // page 1, softkey 0: the I/O menu
  Pass();
  ASSERT_EQ(gSoftkeyMenu.load(), 16);
  Key(Key_Soft(3));  // key 2: the page choice
  Pass();
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  Key(GUI_KEY_DOWN);  // item 1: the station page
  Key(GUI_KEY_ENTER);
  Pass();
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(MainScr_GetPageKind(), 1);
  EXPECT_EQ(gSoftkeyMenu.load(), 16);
  const KitWinInfo page = Item(MAIN_ID_SETTING_LIST);
  ASSERT_EQ(page.rows.size(), 4u);
  EXPECT_EQ(page.rows.at(1).at(0), "0952");
  EXPECT_EQ(page.rows.at(1).at(2), "5.000");
  ExpectGolden("main_station_params");
}

}  // namespace
