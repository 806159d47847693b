// System screen on the window kit: the information rows by board variant,
// firmware words, network mode and interface state; the five menus with
// their geometry; requests without an action; the look. The interface
// queries and the pop-ups are recording fakes.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/kit_font.h"
#include "platform/motion_port.h"
#include "screens/management/access_levels.h"
#include "screens/management/date_backup.h"
#include "screens/management/network_settings.h"
#include "screens/management/system_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/kit_session.h"
#include "ui/app_main.h"

// The network fakes answer from these variables, so a test sets them before it enters the screen.
// The tests use carrier index 0 for eth0 and index 1 for wlan0.
extern std::map<std::string, std::string> gFakeIfAddrs;
extern int gFakeCarriers[2];
extern std::string gFakeWifiEssid;
extern std::string gFakeNetConfLine;
extern int gFakeWifiLevel;

namespace {

// The number in each name is the signal level a test feeds in to get that icon; 19 and 20 sit on
// either side of a step. Level 0 shows the network name with no icon.
const std::string kIcon19 = "\xD5\xAE";
const std::string kIcon20 = "\xD5\xAF";
const std::string kIcon55 = "\xD5\xB0";  // 40 to 59
const std::string kIcon85 = "\xD5\xB2";

// One cell of a Wi-Fi scan's output, without a link quality.
std::string Cell(int n, const std::string& essid) {
  // Keep n to one digit: it is appended to "5" to form the last address byte, so 2 gives 52.
  // Without a quality line the parsed label starts with five blanks instead of an icon.
  return "          Cell " + std::to_string(n) + " - Address: 00:11:22:33:44:5" + std::to_string(n) +
         "\n                    ESSID:\"" + essid + "\"\n";
}

class SystemScreenTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    // Text n reads "T" plus its number, so a row showing T836 tells which text the screen picked.
    // The table only borrows pointers into texts_, which must outlive their use.
    for (int n = 0; n < 1000; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    gBoardInfo[0] = 0x2019;
    gBoardInfo[1] = 0x1A2B;
    gBoardInfo[2] = 0x7;
    gBoardInfo[3] = BoardVariantA;
    Param_Set(PARAM_NET_MODE, 0);
    gFakeIfAddrs.clear();
    gFakeCarriers[0] = gFakeCarriers[1] = 0;
    gFakeWifiEssid = "shop";
    gFakeWifiLevel = 55;
    SysScr_ResetNetworkState();
    gFakeNetConfLine = "nas-1.local";  // every line of the settings file
    SysScr_LoadNetworkConf();
    gFakeNetConfLine.clear();
    // Drops whatever the setup above recorded, so a test's call checks see nothing from loading
    // the settings.
    FakeCalls_Reset();
    gFakeChoices.clear();
    SysScr_ResetState();
    Access_ResetState();
    SysScr_Create();
    WM_ShowWindow(SysScr_Window());  // the screen switch is a fake here
  }
  void TearDown() override {
    // The texts die with the fixture, so the global table must let go of its pointers first.
    for (auto& t : gLangTexts) t.text = nullptr;
    KitSession::TearDown();
  }

  static std::string Row(int id) { return KitTest_Window(WM_GetDialogItem(SysScr_Window(), id)).text; }
  // Runs one pass of the screen: the request goes in as the sub-state and a single update handles
  // it. Handled requests leave the sub-state idle, which several tests check afterwards.
  static void Pass(int subState) {
    SysScr_SetSubState(subState);
    SysScr_Update();
  }
  // Keeps the calls whose name starts with "Net_"; rfind with position 0 can match at the start
  // alone. An empty result means no interface query was made.
  static std::vector<std::string> NetCalls() {
    std::vector<std::string> v;
    for (const auto& c : gFakeCalls)
      if (c.name.rfind("Net_", 0) == 0) v.push_back(c.name);
    return v;
  }

  std::array<std::string, 1000> texts_;
};

TEST_F(SystemScreenTest, SystemNameByBoardVariantAndFirmwareWords) {
  // The last code matches no variant and must give an empty name, both in the row and from
  // SysScr_SystemName.
  const std::pair<uint32_t, std::string> cases[] = {{BoardVariantD, "T813-T915"}, {BoardVariantE, "T814-T915"},
                                                    {BoardVariantA, "T815-T915"}, {BoardVariantB, "T816-T915"},
                                                    {BoardVariantC, "T817-T915"}, {0x1234, ""}};
  for (const auto& [code, name] : cases) {
    gBoardInfo[3] = code;
    Pass(SYSTEM_SUB_ENTER);
    EXPECT_EQ(Row(SYSTEM_ID_NAME), name) << code;
    EXPECT_STREQ(SysScr_SystemName(), name.c_str());
  }
  // The words are joined in the order 1, 0, 2 as lower-case hex without padding: 0x1A2B, 0x2019
  // and 0x7 give "1a2b-2019-7".
  EXPECT_EQ(Row(SYSTEM_ID_FIRMWARE), "1a2b-2019-7");  // registers 241, 240, 242
  EXPECT_EQ(Row(SYSTEM_ID_SOFTWARE), "2020-09-28-00");
  EXPECT_EQ(FakeCalls_LastArgs("App_ShowScreen"), std::vector<double>{SCREEN_SYSTEM});
  EXPECT_EQ(FakeCalls_LastArgs("Io_SetEncoderCount"), std::vector<double>{0});
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_IDLE);
}

TEST_F(SystemScreenTest, NetworkModeOffQueriesNothing) {
  // Both links are up and eth0 has an address, so T836 in the address rows can come only from the
  // network mode being off.
  gFakeCarriers[0] = gFakeCarriers[1] = 1;
  gFakeIfAddrs = {{"eth0", "10.0.0.3"}};
  Pass(SYSTEM_SUB_ENTER);
  EXPECT_EQ(Row(SYSTEM_ID_WIFI), " ");
  EXPECT_EQ(Row(SYSTEM_ID_WLAN_ADDR), "T836");
  EXPECT_EQ(Row(SYSTEM_ID_ETH_ADDR), "T836");
  EXPECT_EQ(Row(SYSTEM_ID_SHARE_HOST), "nas-1.local");
  EXPECT_TRUE(NetCalls().empty());
}

TEST_F(SystemScreenTest, WifiRowAndAddressesWithNetworkOn) {
  Param_Set(PARAM_NET_MODE, 1);
  const std::pair<int, std::string> levels[] = {
      {0, "shop"}, {19, "shop " + kIcon19}, {20, "shop " + kIcon20}, {55, "shop " + kIcon55}, {85, "shop " + kIcon85}};
  for (const auto& [level, row] : levels) {
    gFakeWifiLevel = level;
    Pass(SYSTEM_SUB_ENTER);
    EXPECT_EQ(Row(SYSTEM_ID_WIFI), row) << level;
  }
  // A wired address of 15 characters is shown whole; wlan0 has no carrier.
  gFakeCarriers[0] = 1;
  // wlan0 has an address but its carrier is still 0, so its row must keep T836 until the carrier
  // is set below.
  gFakeIfAddrs = {{"eth0", "192.168.100.123"}, {"wlan0", "10.0.0.2"}};
  Pass(SYSTEM_SUB_ENTER);
  EXPECT_EQ(Row(SYSTEM_ID_ETH_ADDR), "192.168.100.123");
  EXPECT_EQ(Row(SYSTEM_ID_WLAN_ADDR), "T836");
  gFakeCarriers[1] = 1;
  Pass(SYSTEM_SUB_ENTER);
  EXPECT_EQ(Row(SYSTEM_ID_WLAN_ADDR), "10.0.0.2");
}

TEST_F(SystemScreenTest, MenusOpenWithTheirItemsAndPlaces) {
  SysScr_ParseScan((Cell(0, "net0") + Cell(1, "net1") + Cell(2, "net2")).c_str());
  struct Case {
    int subState;
    int n, x, y;
    std::vector<std::string> texts;
    ChoiceCallback cb;
  };
  // Three cells were parsed, yet the list opens with ten rows; the unused ones are empty texts.
  const std::vector<std::string> wifi = {"     net0", "     net1", "     net2", "", "", "", "", "", "", ""};
  const Case cases[] = {
      {SYSTEM_SUB_ACCESS_MENU, 3, 128, 410, {"T943", "T944", "T945"}, SysScr_AccessMenuCb},
      {SYSTEM_SUB_SYSTEM_MENU, 5, 458, 266, {"T286", "T287", "T288", "T289", "T290"}, SysScr_SystemMenuCb},
      {SYSTEM_SUB_NETWORK_MENU, 3, 458, 410, {"T210", "T211", "T212"}, SysScr_NetworkMenuCb},
      {SYSTEM_SUB_BACKUP_MENU, 3, 623, 410, {"T798", "T799", "T800"}, SysScr_BackupMenuCb},
      {SYSTEM_SUB_WIFI_LIST, CHOICE_LEFT_ALIGN + 10, 458, 167, wifi, SysScr_WifiConnectCb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subState);
    // Cleared for each case, so a size of one proves that this pass opened exactly one menu.
    gFakeChoices.clear();
    Pass(c.subState);
    ASSERT_EQ(gFakeChoices.size(), 1u);
    const FakeChoice& o = gFakeChoices[0];
    EXPECT_EQ(o.n, c.n);
    EXPECT_EQ(o.selected, 0);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    EXPECT_EQ(o.width, 273);
    EXPECT_EQ(o.itemHeight, 48);
    EXPECT_EQ(o.items, c.texts);
    EXPECT_EQ(o.cb, c.cb);
    // Back to idle after opening, so the next update does not open the same menu again.
    EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_IDLE);
  }
  // The access menu starts a change from the login step.
  gAccessLevel = ACCESS_TOP;
  SysScr_AccessMenuCb(1, 1);  // a change of level 1's password under way
  ASSERT_EQ(Access_PasswordStep(), 11);
  // Opening the access menu drops the half-finished password change: step 11 returns to the login
  // step.
  Pass(SYSTEM_SUB_ACCESS_MENU);
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
  gAccessLevel = ACCESS_NONE;
}

TEST_F(SystemScreenTest, ArrowsAndEnterChangeNothing) {
  Param_Set(PARAM_NET_MODE, 1);
  Pass(SYSTEM_SUB_ENTER);
  const std::string wifi = Row(SYSTEM_ID_WIFI);
  // Entering filled the rows and logged calls of its own; the log is emptied so that the passes
  // below must account for anything in it.
  FakeCalls_Reset();
  for (int s : {1, 2, 3, 4, SYSTEM_SUB_ACTION}) Pass(s);
  EXPECT_TRUE(gFakeCalls.empty());
  EXPECT_TRUE(gFakeChoices.empty());
  EXPECT_EQ(Row(SYSTEM_ID_WIFI), wifi);
}

TEST_F(SystemScreenTest, SystemMenuItemsLeadOn) {
  gAccessLevel = ACCESS_TOP;
  // The first argument is 1 for a choice and 0 for a cancel, the second is the item. Item 1 only
  // requests the network menu through the sub-state; a later update would open it.
  SysScr_SystemMenuCb(1, 1);
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_NETWORK_MENU);
  // A scan with the network off and no earlier results opens nothing.
  SysScr_SystemMenuCb(1, 2);
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_IDLE);
  SysScr_ParseScan((Cell(0, "a") + Cell(1, "b")).c_str());  // an earlier scan's results are listed again
  SysScr_SystemMenuCb(1, 2);
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_WIFI_LIST);
  FakeCalls_Reset();
  // A cancel ignores the item number and brings back soft-key menu 21.
  SysScr_SystemMenuCb(0, 3);
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{21, -1}));
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_IDLE);
  gAccessLevel = ACCESS_NONE;
}

TEST_F(SystemScreenTest, InformationRowsLookAsReviewed) {
  Param_Set(PARAM_NET_MODE, 1);
  gFakeWifiEssid = "workshop";
  gFakeWifiLevel = 85;
  gFakeCarriers[0] = gFakeCarriers[1] = 1;
  gFakeIfAddrs = {{"eth0", "192.168.100.123"}, {"wlan0", "10.0.0.2"}};
  Pass(SYSTEM_SUB_ENTER);
  // Windows are painted here, so this must run before the capture or the picture would lack the
  // new row texts.
  GUI_Exec();
  // The fingerprint of the fonts used goes into the comparison with the stored picture. A result
  // starting with "skip:" skips the test, an empty one means a match, and other text is the
  // failure message.
  const std::string fonts = KitTest_FontFingerprint({&FontGb18, &FontGb24, &GUI_Font32B_ASCII});
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 510), "system_screen", fonts);
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "");
}

}  // namespace
