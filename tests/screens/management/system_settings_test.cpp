// Network settings, Wi-Fi scan and configuration, date and time, backup,
// command file and emptying the local folder, on sandbox files with the real
// shell helper (machine commands recorded, file commands run), a virtual
// clock and recording pop-ups.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/clock.h"
#include "platform/kit/KitTest.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "screens/management/access_levels.h"
#include "screens/management/date_backup.h"
#include "screens/management/file_ops.h"
#include "screens/management/network_settings.h"
#include "screens/management/system_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/kit_session.h"

namespace {

// Four lines ending in CR LF, in fixed order: Wi-Fi phrase, wlan0 address, eth0 address, share
// host. Position alone gives a line its meaning, so an empty value must still keep its line.
constexpr const char* kConf = "pass phrase 1\r\n10.0.0.2\r\n10.0.0.3\r\nnas-1\r\n";

// Each test starts logged in at the top level, with the network on, no USB disk, an empty message
// ring and kConf loaded. Tests that need less access or no network lower these themselves.
class SettingsTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    // Folder names and epoch seconds are compared as fixed values, so local time must be UTC on
    // whatever host runs the test. tzset makes the C library take the new zone.
    setenv("TZ", "UTC", 1);
    tzset();
    VirtualClock_Reset();
    FakeCalls_Reset();
    Shell_ClearScriptedOutputs();
    for (int n = 0; n < 1000; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    gFakeMessageBoxes.clear();
    // Message boxes answer 0 unless a test scripts something else; the tests below treat 0 as
    // agreeing and 1 as cancel.
    gFakeMessageBoxAnswer = 0;
    gFakeTitledTexts.clear();
    gAccessLevel = ACCESS_TOP;
    gUsbCount = 0;
    gMsgCount = 0;
    SysScr_ResetNetworkState();
    Param_Set(PARAM_NET_MODE, 1);
    SysScr_ResetState();
    // The file has to exist before the load on the next line, because that load fills the settings
    // the screen and the callbacks work with.
    WriteFile("/mnt/nand1-1/network.conf", kConf);
    SysScr_LoadNetworkConf();
    SysScr_Create();
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t.text = nullptr;
    gAccessLevel = ACCESS_NONE;
    KitSession::TearDown();
  }

  // A missing log reads as an empty text, so comparing with "" proves that no command was
  // recorded.
  std::string Log() const { return Exists("/tmp/shell.log") ? ReadText("/tmp/shell.log") : std::string(); }
  // The search resumes one character after each hit, and a hit inside a longer word counts too:
  // "mount" is also found in "umount".
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
  // Returns the permission bits alone, or 0 if the file cannot be examined, so a missing file
  // fails a check for 0600.
  unsigned Mode(const std::string& target) const {
    struct stat st{};
    return ::stat(Host(target).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
  static std::string Row(int id) { return KitTest_Window(WM_GetDialogItem(SysScr_Window(), id)).text; }
  // Gives the program one mounted disk: the entry in the USB table and the folder behind it in the
  // sandbox. Both are needed, as the copies go to real files.
  void AddUsbDisk() {
    gUsbCount = 1;
    std::snprintf(gUsbMounts[0], sizeof gUsbMounts[0], "/udisk-sda1");
    std::filesystem::create_directories(Host("/udisk-sda1"));
  }
  // Takes the texts of one kind from a copy of the ring. The count is capped at the ring's size to
  // stay inside the array. Tests rely on the order being oldest first, for example when they read
  // back() as the latest message.
  static std::vector<std::string> RingLines(int kind) {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = std::min(Msg_Snapshot(ring), MSG_RING_SIZE);
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
      if (ring[static_cast<size_t>(i)].kind == kind) v.emplace_back(ring[static_cast<size_t>(i)].text);
    return v;
  }

  std::array<std::string, 1000> texts_;
};

// ---- Addresses and share host.

// The network menu's inputs, each answered as its pop-up hands its item back.
void WlanCb(int ok, const char* text) { SysScr_NetworkInputCb(ok, text, NETWORK_ITEM_WLAN_ADDR); }
void EthCb(int ok, const char* text) { SysScr_NetworkInputCb(ok, text, NETWORK_ITEM_ETH_ADDR); }
void HostCb(int ok, const char* text) { SysScr_NetworkInputCb(ok, text, NETWORK_ITEM_SHARE_HOST); }

TEST_F(SettingsTest, AnAddressRewritesTheWholeFilePrivately) {
  WlanCb(1, "192.168.1.7");
  EXPECT_EQ(ReadText("/mnt/nand1-1/network.conf"), "pass phrase 1\r\n192.168.1.7\r\n10.0.0.3\r\nnas-1\r\n");
  // The file holds the Wi-Fi phrase in plain text, hence owner access only.
  EXPECT_EQ(Mode("/mnt/nand1-1/network.conf"), 0600u);
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{21, -1}));
  EthCb(1, "");  // an empty address is allowed: no static address
  EXPECT_EQ(ReadText("/mnt/nand1-1/network.conf"), "pass phrase 1\r\n192.168.1.7\r\n\r\nnas-1\r\n");
}

TEST_F(SettingsTest, AnUnwritableFileKeepsItsBytes) {
  {
    // Eight bytes are fewer than the settings need, so the write breaks off part way. The scope
    // lifts the limit again before the file is read back.
    FileSizeLimit full(8);  // a full disk: the write fails even for root
    ASSERT_TRUE(full.Set());
    EthCb(1, "10.1.1.1");
  }
  // The file keeps its old content although the settings in memory already hold the new address,
  // as the next check shows.
  EXPECT_EQ(ReadText("/mnt/nand1-1/network.conf"), kConf);
  EXPECT_STREQ(SysScr_NetConf().ethAddr, "10.1.1.1");
}

TEST_F(SettingsTest, RefusedTextsAndCancelChangeNothing) {
  // In turn: too few parts, trailing text, a line break that would shift the lines of the settings
  // file, a trailing blank, and a part above 255.
  for (const char* a : {"1.2.3", "1.2.3.4; reboot", "a\r\nb", "1.2.3.4 ", "256.1.1.1"}) {
    WlanCb(1, a);
    EthCb(1, a);
  }
  // An empty host is refused, unlike an empty address. The others hold a comma, a blank, a leading
  // dash, a line break or a semicolon; the host also ends up in a mount command.
  for (const char* h : {"h,o", "a b", "", "-o", "x\ny", "nas;reboot"}) HostCb(1, h);
  // These texts are valid, so the 0 for cancel is the one reason to ignore them.
  HostCb(0, "nas-9");
  WlanCb(0, "10.9.9.9");
  FakeCalls_Reset();
  SysScr_NetworkMenuCb(0, 1);
  EXPECT_EQ(FakeCalls_Names(), (std::vector<std::string>{"Softkey_SetMenu"}));
  EXPECT_EQ(ReadText("/mnt/nand1-1/network.conf"), kConf);
  EXPECT_STREQ(SysScr_NetConf().wlanAddr, "10.0.0.2");
  EXPECT_STREQ(SysScr_NetConf().ethAddr, "10.0.0.3");
  EXPECT_STREQ(SysScr_NetConf().shareHost, "nas-1");
  EXPECT_EQ(Log().find("mount"), std::string::npos);
  EXPECT_TRUE(gFakeTitledTexts.empty());
}

TEST_F(SettingsTest, NetworkMenuOpensTheInputOfItsItem) {
  for (int i = 0; i < 3; ++i) SysScr_NetworkMenuCb(1, i);
  ASSERT_EQ(gFakeTitledTexts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gFakeTitledTexts[static_cast<size_t>(i)].title, 937);
    EXPECT_EQ(gFakeTitledTexts[static_cast<size_t>(i)].prompt, 832);
    EXPECT_EQ(gFakeTitledTexts[static_cast<size_t>(i)].maxLen, 20);
    // The three inputs share one callback, and the item number bound to it tells which setting the
    // answer belongs to.
    EXPECT_EQ(gFakeTitledTexts[static_cast<size_t>(i)].cb, (FakeCallback<TextCallback>{SysScr_NetworkInputCb, i}));
  }
}

TEST_F(SettingsTest, AShareHostIsStoredShownAndMountedOnce) {
  HostCb(1, "nas-2.local");
  EXPECT_EQ(ReadText("/mnt/nand1-1/network.conf"), "pass phrase 1\r\n10.0.0.2\r\n10.0.0.3\r\nnas-2.local\r\n");
  EXPECT_EQ(Row(SYSTEM_ID_SHARE_HOST), "nas-2.local");
  const std::string log = Log();
  // The host and the share name, text 806, are each quoted for the shell.
  EXPECT_EQ(Count(log, "mount -t cifs //'nas-2.local'/'T806' "), 1) << log;
  // As "umount" would match as well, a count of one also rules out an unmount command.
  EXPECT_EQ(Count(log, "mount"), 1);
  // The command line is logged, so no password option may appear in it.
  EXPECT_EQ(log.find("password"), std::string::npos);
}

// ---- Wi-Fi scan.

std::string Cell(int n, const std::string& essidLine, int quality) {
  // The last address byte is 10 + n, which keeps it at two digits for the 31 cells used below. The
  // ESSID line is passed in ready-made, so a test can put quotes or an empty name in it.
  return "          Cell " + std::to_string(n) + " - Address: 00:11:22:33:44:" + std::to_string(10 + n) +
         "\n                    Channel:6\n                    Quality=" + std::to_string(quality) +
         "/70  Signal level=-50 dBm\n                    Encryption key:on\n                    " + essidLine +
         "\n";
}

TEST_F(SettingsTest, ScanCellsBecomeNamesAndLabels) {
  // 32 bytes is the longest name Wi-Fi allows. The quotes inside it check that the parser does not
  // stop at the first closing quote.
  const std::string longName = "a \"quoted\" name with spaces 1234";  // 32 bytes
  ASSERT_EQ(longName.size(), 32u);
  const std::string gbName = "cafe-1234567890123456789\xB5\xB1";  // a double-byte character at the cut
  const std::string out = "wlan0     Scan completed :\n" + Cell(1, "ESSID:\"shop\"", 19) + Cell(2, "ESSID:\"\"", 60) +
                          Cell(3, "ESSID:\"" + longName + "\"", 20) + Cell(4, "ESSID:\"" + gbName + "\"", 0);
  SysScr_ParseScan(out.c_str());
  // Four cells give three entries: the one with the empty name is left out, so the later cells
  // move up one index.
  ASSERT_EQ(SysScr_WifiCount(), 3);
  EXPECT_STREQ(SysScr_WifiName(0), "shop");
  // The raw figure before the slash picks the icon. 19 of 70 is about 27 percent, yet it gets the
  // icon for 19, and a raw 20 gets the next one.
  EXPECT_EQ(std::string(SysScr_WifiLabel(0)), "  \xD5\xAE shop");
  EXPECT_EQ(std::string(SysScr_WifiName(1)), longName);
  // Two blanks, a two-byte icon and a blank take 5 of the 29 bytes, which leaves 24 for the name.
  // The full 32 bytes stay in the name, as connecting needs them.
  EXPECT_EQ(std::string(SysScr_WifiLabel(1)), ("  \xD5\xAF " + longName).substr(0, 29));
  EXPECT_EQ(std::string(SysScr_WifiName(2)), gbName);
  // Five blanks and 24 bytes fit; the double-byte character would not.
  EXPECT_EQ(std::string(SysScr_WifiLabel(2)), "     " + gbName.substr(0, 24));
  // An index past the last entry gives an empty text, so callers can test a row without checking
  // the count first.
  EXPECT_EQ(SysScr_WifiName(3)[0], '\0');

  std::string many = "wlan0     Scan completed :\n";
  // One cell more than the list holds: n0 to n29 are kept and n30 is dropped. The second parse
  // replaces the earlier three entries rather than adding to them.
  for (int i = 0; i < 31; ++i) many += Cell(i, "ESSID:\"n" + std::to_string(i) + "\"", 50);
  SysScr_ParseScan(many.c_str());
  EXPECT_EQ(SysScr_WifiCount(), 30);
  EXPECT_STREQ(SysScr_WifiName(29), "n29");
}

TEST_F(SettingsTest, ScanRunsOnlyWithTheNetworkOn) {
  Shell_SetScriptedOutput("iwlist wlan0 scan", "wlan0 Scan completed :\n" + Cell(1, "ESSID:\"shop\"", 30));
  Param_Set(PARAM_NET_MODE, 0);
  // With the network off the scan returns before any command is run, so the list stays empty and
  // the log too.
  SysScr_ScanWifi();
  EXPECT_EQ(SysScr_WifiCount(), 0);
  EXPECT_EQ(Log(), "");
  Param_Set(PARAM_NET_MODE, 1);
  SysScr_SystemMenuCb(1, 2);
  EXPECT_EQ(SysScr_WifiCount(), 1);
  // The line end in the pattern ties the match to the end of the command, so added arguments would
  // fail the check.
  EXPECT_EQ(Count(Log(), "iwlist wlan0 scan\n"), 1);
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_WIFI_LIST);
  // Network off again: the previous list opens, nothing runs.
  Param_Set(PARAM_NET_MODE, 0);
  SysScr_SystemMenuCb(1, 2);
  EXPECT_EQ(SysScr_WifiCount(), 1);
  EXPECT_EQ(Count(Log(), "iwlist"), 1);
  EXPECT_EQ(SysScr_SubState(), SYSTEM_SUB_WIFI_LIST);
}

// ---- Wi-Fi configuration.

constexpr const char* kToolOutput =
    "network={\n\tssid=\"a\\\"b $(x)\"\n\t#psk=\"pass phrase 1\"\n\tpsk=5d2b3c4e\n}\n";

TEST_F(SettingsTest, ConnectPassesThePhraseOnlyOnStandardInput) {
  // The first name holds a quote and a shell substitution, to test both the parser and the quoting
  // of the command.
  SysScr_ParseScan(("x\n" + Cell(1, "ESSID:\"a\"b $(x)\"", 50) + Cell(2, "ESSID:\"b\"", 50)).c_str());
  ASSERT_EQ(SysScr_WifiCount(), 2);
  Shell_SetScriptedOutput("wpa_passphrase", kToolOutput);
  SysScr_WifiConnectCb(1, 0);
  // 835 asks before anything is done; 834 follows once the configuration is written.
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{835, 834}));
  const std::string log = Log();
  // Single quotes keep the shell from expanding $(x), so the tool gets the name exactly as
  // scanned.
  EXPECT_EQ(Count(log, "wpa_passphrase 'a\"b $(x)'\n"), 1) << log;
  EXPECT_EQ(log.find("pass phrase"), std::string::npos);
  const std::string conf = ReadText("/etc/wpa_supplicant.conf");
  // The tool's output repeats the phrase in a "#psk" comment line. That line is dropped before the
  // file is written, and the derived key stays.
  EXPECT_EQ(conf, "network={\n\tssid=\"a\\\"b $(x)\"\n\tpsk=5d2b3c4e\n}\n");
  EXPECT_EQ(Mode("/etc/wpa_supplicant.conf"), 0600u);
}

TEST_F(SettingsTest, AFailedToolOrAMissingPhraseLeavesTheConfiguration) {
  SysScr_ParseScan(("x\n" + Cell(1, "ESSID:\"shop\"", 50)).c_str());
  WriteFile("/etc/wpa_supplicant.conf", "old");
  // The tool fails with status 1 and prints nothing; writing its output regardless would wipe the
  // working configuration.
  Shell_SetScriptedOutput("wpa_passphrase", "");
  Shell_SetScriptedStatus("wpa_passphrase", 1);
  SysScr_WifiConnectCb(1, 0);
  EXPECT_EQ(ReadText("/etc/wpa_supplicant.conf"), "old");
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{835, TEXT_WIFI_FAILED}));
  EXPECT_EQ(RingLines(1), (std::vector<std::string>{"T791 shop"}));
  // No line 1: 833, the tool not run.
  gFakeMessageBoxes.clear();
  // The settings are not loaded again after this, so the missing phrase shows that it is read from
  // the file at the moment of connecting.
  WriteFile("/mnt/nand1-1/network.conf", "");
  SysScr_WifiConnectCb(1, 0);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{835, 833}));
  // Still the one run from the first attempt.
  EXPECT_EQ(Count(Log(), "wpa_passphrase"), 1);
  // Cancel at 835, an empty row, a cancelled list: nothing.
  gFakeMessageBoxes.clear();
  // The scripted 1 cancels the first attempt. Row 5 has no network, as one cell was parsed, and
  // the last call cancels the list, so neither of these reaches the question 835.
  FakeCalls_Script("Popup_MessageBox", {1});
  SysScr_WifiConnectCb(1, 0);
  SysScr_WifiConnectCb(1, 5);
  SysScr_WifiConnectCb(0, 0);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{835}));
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{21, -1}));
}

TEST_F(SettingsTest, ImportAndExportOfTheConfiguration) {
  // Without a disk both directions stop with the same message.
  SysScr_ImportWpaConf();
  SysScr_ExportWpaConf();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_NO_USB_DISK, TEXT_NO_USB_DISK}));
  AddUsbDisk();
  gFakeMessageBoxes.clear();
  // With a disk but no source file each direction reports 842 instead of the 841 for success.
  SysScr_ImportWpaConf();  // no file on the disk
  SysScr_ExportWpaConf();  // none in the system
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{842, 842}));
  gFakeMessageBoxes.clear();
  WriteFile("/udisk-sda1/wpa_supplicant.conf", "network={ssid=\"u\"}\n");
  SysScr_ImportWpaConf();
  EXPECT_EQ(ReadText("/etc/wpa_supplicant.conf"), "network={ssid=\"u\"}\n");
  EXPECT_EQ(Mode("/etc/wpa_supplicant.conf"), 0600u);
  // New content tells the export apart from the import before it, and the export has to replace
  // the file already on the disk.
  WriteFile("/etc/wpa_supplicant.conf", "network={ssid=\"e\"}\n");
  SysScr_ExportWpaConf();
  EXPECT_EQ(ReadText("/udisk-sda1/wpa_supplicant.conf"), "network={ssid=\"e\"}\n");
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{841, 841}));
}

// ---- Date and time.

TEST_F(SettingsTest, DateInputNeedsLevelTwoAndSetsTheHardwareClockOnOpening) {
  // Level 1 is one too low: instead of the date input a masked password input opens, and the
  // password sequence stands at its login step.
  gAccessLevel = 1;
  SysScr_OpenDateTime();
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 925);
  EXPECT_EQ(gFakeTitledTexts[0].masked, 1);
  EXPECT_EQ(Access_PasswordStep(), PASSWORD_STEP_LOGIN);
  EXPECT_EQ(Log().find("hwclock"), std::string::npos);
  gAccessLevel = 2;
  SysScr_OpenDateTime();
  ASSERT_EQ(gFakeTitledTexts.size(), 2u);
  EXPECT_EQ(gFakeTitledTexts[1].prompt, 917);
  EXPECT_EQ(gFakeTitledTexts[1].maxLen, 20);
  EXPECT_EQ(gFakeTitledTexts[1].cb, &SysScr_DateTimeCb);
  SysScr_DateTimeCb(0, "");
  // Opening the input already wrote the system time to the hardware clock. The cancel adds no
  // command and leaves the wall clock alone.
  EXPECT_EQ(Log(), "hwclock --systohc\n");
  EXPECT_TRUE(VirtualClock_SetWallCalls().empty());
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{21, -1}));
}

TEST_F(SettingsTest, DateTextsAreTakenOnlyWholeAndInRange) {
  // The fields are year, month, day, hour, minute and second. In UTC 2024-05-17 14:30:00 is
  // 1715956200, and the hardware clock is written after the system clock.
  EXPECT_EQ(SysScr_SetDateTime("2024.5.17.14.30.0"), 0);
  EXPECT_EQ(VirtualClock_SetWallCalls(), (std::vector<std::time_t>{1715956200}));
  EXPECT_EQ(Clock_WallTime(), 1715956200);
  EXPECT_EQ(Log(), "hwclock -w\n");
  // Each text breaks one or more rules: missing fields, values out of range, a 30 February that
  // must not roll over into March, trailing characters, a seventh field, a year before 1970 and
  // hour 24.
  for (const char* t : {"2024.5.17", "2024.13.40.25.61.61", "2024.2.30.0.0.0", "2024.5.17.14.30.0x",
                        "2024.5.17.14.30.0.1", "", "1969.12.31.23.59.59", "2024.5.17.24.0.0"}) {
    EXPECT_EQ(SysScr_SetDateTime(t), -1) << t;
  }
  // One call from the valid text above: the refused texts were stopped before they reached the
  // clock.
  EXPECT_EQ(VirtualClock_SetWallCalls().size(), 1u);
  VirtualClock_RefuseSetWall(true);
  // 29 February 2024 is a real date, so the -1 comes from the clock refusing. The attempt is
  // counted, but the hardware clock is not written after it.
  EXPECT_EQ(SysScr_SetDateTime("2024.2.29.0.0.0"), -1);
  EXPECT_EQ(VirtualClock_SetWallCalls().size(), 2u);
  EXPECT_EQ(Count(Log(), "hwclock"), 1);
}

// ---- Backup, command file, local folder.

TEST_F(SettingsTest, BackupCopiesTheNandFolderIntoATimedFolder) {
  VirtualClock_SetWall(1709370303);  // 2024-03-02 09:05:03 UTC
  WriteFile("/mnt/nand1-1/sub/prog.nc", "G0 X1\n");
  // No disk is present yet, so the backup ends with 956 and copies nothing.
  SysScr_BackupMenuCb(1, 0);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{956}));
  AddUsbDisk();
  gFakeMessageBoxes.clear();
  SysScr_BackupMenuCb(1, 0);
  // The folder name carries the wall time as year, month, day, hour, minute and second: 09:05:03
  // on 2 March 2024 gives 20240302090503.
  const std::string dir = "/udisk-sda1/SystemBak_20240302090503/nand1-1";
  EXPECT_EQ(ReadText(dir + "/sub/prog.nc"), "G0 X1\n");
  EXPECT_EQ(ReadText(dir + "/network.conf"), kConf);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{955}));
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{21, -1}));
  // A target that cannot be made: the failure text, no 955.
  VirtualClock_SetWall(1709370304);
  // One second later the backup wants a new folder name, and a plain file already occupies it, so
  // the folder cannot be made.
  WriteFile("/udisk-sda1/SystemBak_20240302090504", "a file in the way");
  gFakeMessageBoxes.clear();
  SysScr_BackupMenuCb(1, 0);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_BACKUP_FAILED}));
  EXPECT_EQ(RingLines(1).size(), 1u);
}

// A backup that cannot be finished (a full disk, a link in the NAND folder)
// leaves no folder that looks like a backup, and the message names the file.
TEST_F(SettingsTest, AFailedBackupLeavesNoFolderAndNamesTheFile) {
  VirtualClock_SetWall(1709370303);  // 2024-03-02 09:05:03 UTC
  AddUsbDisk();
  // The file is three times the limit set below. The small settings file fits within it, so the
  // copy breaks off in this file and not before.
  WriteFile("/mnt/nand1-1/big.nc", std::string(300 * 1000, 'G'));
  {
    FileSizeLimit full(100 * 1000);
    ASSERT_TRUE(full.Set());
    SysScr_BackupMenuCb(1, 0);
  }
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_BACKUP_FAILED}));
  // The message names the target file being written and adds the system's reason.
  EXPECT_EQ(RingLines(1), (std::vector<std::string>{"T790 /udisk-sda1/SystemBak_20240302090503/nand1-1/big.nc (File too large)"}));
  EXPECT_TRUE(std::filesystem::is_empty(Host("/udisk-sda1")));
  // Removed so that the next failure can come from the link alone.
  std::filesystem::remove(Host("/mnt/nand1-1/big.nc"));
  WriteFile("/share/credentials", "username=root");
  // The link leads out of the NAND folder to a file with login data. Following it would put that
  // data on the USB disk, so the backup stops with 665 and names the link itself.
  std::filesystem::create_symlink(Host("/share/credentials"), Host("/mnt/nand1-1/cred"));
  gFakeMessageBoxes.clear();
  SysScr_BackupMenuCb(1, 0);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{665}));
  EXPECT_EQ(RingLines(1).back(), "T665 /mnt/nand1-1/cred");
  EXPECT_TRUE(std::filesystem::is_empty(Host("/udisk-sda1")));
}

TEST_F(SettingsTest, CommandFileNeedsLevelTwoAndIsRecordedOnce) {
  // Level 1 gets the password prompt although a command is ready, and nothing is run.
  gAccessLevel = 1;
  WriteFile("/mnt/nand1-1/cmdstr", "echo hi\n");
  SysScr_BackupMenuCb(1, 1);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 925);
  EXPECT_EQ(Log(), "");
  gAccessLevel = 2;
  // An empty file and an empty first line both mean there is no command. The second line is not
  // used in its place, and no message appears.
  for (const char* content : {"", "\r\nsecond line\n"}) {
    WriteFile("/mnt/nand1-1/cmdstr", content);
    SysScr_BackupMenuCb(1, 1);
  }
  std::filesystem::remove(Host("/mnt/nand1-1/cmdstr"));
  SysScr_BackupMenuCb(1, 1);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  // One character over the limit: 120 is refused with a message, and the line is not cut to fit.
  WriteFile("/mnt/nand1-1/cmdstr", std::string(120, 'x') + "\n");
  SysScr_BackupMenuCb(1, 1);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_COMMAND_REFUSED}));
  EXPECT_EQ(Log(), "");
  gFakeMessageBoxes.clear();
  // 119 characters whatever the sandbox's root: the longest line taken.
  std::string line = "touch " + Path_Map("/local/ran") + " #";
  ASSERT_LE(line.size(), 119u);
  line += std::string(119 - line.size(), 'y');
  WriteFile("/mnt/nand1-1/cmdstr", line + "\r\nnext\n");
  SysScr_BackupMenuCb(1, 1);
  // Only the first line is passed on, without its CR, and in single quotes as one argument of sh.
  EXPECT_EQ(Log(), "sh -c '" + line + "'\n");
  // The sandbox records this command without running it, so touch leaves no file behind.
  EXPECT_FALSE(Exists("/local/ran"));
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{841}));
  const std::vector<std::string> ring = RingLines(1);
  ASSERT_EQ(ring.size(), 2u);  // the refusal, then the line run
  // The ring entry holds the first 117 of the 119 characters, while the command itself ran with
  // the whole line.
  EXPECT_EQ(ring[1], line.substr(0, 117));
}

TEST_F(SettingsTest, ClearingTheLocalFolderAsksFirst) {
  WriteFile("/local/a.nc", "A");
  WriteFile("/local/d/b.nc", "B");
  FakeCalls_Script("Popup_MessageBox", {1});  // Cancel at 846
  SysScr_BackupMenuCb(1, 2);
  EXPECT_TRUE(Exists("/local/a.nc"));
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{846}));  // cancelled: no "done"
  gFakeMessageBoxes.clear();
  // The scripted cancel is used up, so this time the box answers 0 and the folder's contents go,
  // subfolders included. The folder itself must remain.
  SysScr_BackupMenuCb(1, 2);
  EXPECT_FALSE(Exists("/local/a.nc"));
  EXPECT_FALSE(Exists("/local/d"));
  EXPECT_TRUE(Exists("/local"));
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{846, 841}));
  gFakeMessageBoxes.clear();
  // The busy check comes before the question: the busy text is the only box, and 846 is not asked.
  gFakeMachineBusy = 1;  // busy: said so, nothing removed, no "done"
  WriteFile("/local/k.nc", "K");
  SysScr_BackupMenuCb(1, 2);
  EXPECT_TRUE(Exists("/local/k.nc"));
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_MACHINE_BUSY}));
  // A global flag, so it is set back by hand. With it cleared, the missing boxes in the last call
  // can come only from the cancelled menu.
  gFakeMachineBusy = 0;
  gFakeMessageBoxes.clear();
  SysScr_BackupMenuCb(0, 2);  // the menu cancelled
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{21, -1}));
}

}  // namespace
