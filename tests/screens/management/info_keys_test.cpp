// Screens 5 and 6 driven by keys through the whole interface: the screen
// keys enter them, the main loop's pass runs their updates or the real
// pop-ups' polls, menu 21's softkeys and the arrows and Enter in the choice
// lists open the system menus, and message boxes are answered by keys. The
// handwheel is the encoder count the control loop would publish. Everything
// is read back from the kit, the ring and the sandbox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/control/status_poll.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/kit/kit_font.h"
#include "platform/paths.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "screens/management/access_levels.h"
#include "screens/management/file_manager.h"
#include "screens/management/message_screen.h"
#include "screens/management/network_settings.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_places.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

namespace fs = std::filesystem;

// A deque keeps its elements in place while it grows, so the pointers that gLangTexts takes from
// them stay valid. In a vector, short strings would move on reallocation and leave the table
// dangling.
std::deque<std::string> gStrings;

// Builds the interface afresh for each test: globals and screen states are reset first, then the
// widgets are created in start-up order, and the main screen is shown last. Tests then act through
// Key, Type and Turn, each of which ends in a main-loop pass, and read results from kit snapshots,
// the shell log and files. Message boxes block inside such a pass, so their answers must be queued
// with AnswerBoxesWith before the key that opens them.
class InfoKeysTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    // The date test compares a typed local time with a fixed epoch value, which holds only if
    // local time is UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    Shell_ClearScriptedOutputs();
    gStrings.clear();
    // Text number n reads "T" followed by n, so an expected "T943" on a button proves that text
    // 943 was looked up.
    for (int n = 0; n < 1000; ++n) {
      gStrings.push_back("T" + std::to_string(n));
      gLangTexts[static_cast<size_t>(n)].text = gStrings.back().data();
    }
    for (auto& r : gParamTable) r.value = 0.0;
    gAccessLevel = ACCESS_NONE;
    gAxisCount = 3;
    gMachineMode = MODE_JOG;
    gProgramRunning = 0;
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);  // idle
    Popup_ResetState();
    gKeypadPresent = 0;
    gMsgCount = 0;
    gMsgRing = {};
    MsgScr_ResetState();
    SysScr_ResetState();
    SysScr_ResetNetworkState();
    gUsbCount = 0;
    FileMgr_ResetState();
    fs::create_directories(Host("/local"));
    Io_SetEncoderCount(0);
    gEncoderCount = 0;
    // Lets the kit set the encoder count through the same call that the screens use. TearDown
    // removes the hook again.
    KIT_SetEncoderHook(Io_SetEncoderCount);
    // Start-up's kit defaults, then its widgets in its order.
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    TEXT_SetDefaultFont(&FontGb24);
    EDIT_SetDefaultFont(&FontGb24);
    WINDOW_SetDefaultBkColor(GUI_BLACK);
    StatusBar_Create();
    Softkey_CreateBar();
    // Three screens get their real windows. The others get plain hidden ones below the status bar,
    // so that each index in gScreenWindow holds a window that a screen switch can show or hide.
    for (int s = 0; s < SCREEN_COUNT; ++s) {
      WM_HWIN w = 0;
      if (s == SCREEN_MESSAGES) w = MsgScr_Create();
      else if (s == SCREEN_SYSTEM) w = SysScr_Create();
      else if (s == SCREEN_TRAIL) w = TrailScr_Create();
      else w = WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
      gScreenWindow[static_cast<size_t>(s)] = w;
    }
    Popup_CreateTextFrame();
    Keypad_Create();
    Popup_CreateWidgets();
    TestScreens_RegisterPlaces();  // the plain windows as their screens
    // Forget the screen and menu left by the previous test before the main screen is shown.
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    App_ShowScreen(SCREEN_MAIN);
    MainLoop_Reset();
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    gAccessLevel = ACCESS_NONE;
    Shell_ClearScriptedOutputs();
    // The table points into gStrings, which the next SetUp clears, so no pointer may outlive this
    // test.
    for (auto& t : gLangTexts) t.text = nullptr;
    KitSession::TearDown();
  }

  static std::string Host(const std::string& target) { return Path_Map(target); }

  // One main-loop pass after the control loop's poll has published the
  // handwheel's count (a pop-up reads the published one).
  static void Pass() {
    gEncoderCount = gDriverEncoderCount.load();
    MainLoop_Pass();
  }
  // One key: press and release through the kit, then one pass.
  static void Key(int code) {
    GUI_StoreKeyMsg(code, 1);
    GUI_StoreKeyMsg(code, 0);
    // Run the kit until it reports no work left, so that the key's callbacks have finished before
    // the pass acts on what they requested.
    while (GUI_Exec() != 0) {
    }
    Pass();
  }
  static void Keys(std::initializer_list<int> codes) {
    for (int c : codes) Key(c);
  }
  // The count is absolute, not a step: Turn(3) puts the handwheel at 3 wherever it stood before.
  static void Turn(int count) {
    gDriverEncoderCount = count;
    Pass();
  }
  // Answers the message boxes in turn with the keys given (Enter OK,
  // Escape Cancel) and records each box's text number.
  void AnswerBoxesWith(std::vector<int> keys) {
    // The box call does not return until it is answered, so the keys are fed from the idle hook
    // that runs meanwhile. The hook stays installed, with its pointer to this fixture, until it is
    // replaced or cleared with SetIdleHook(nullptr).
    answers_.assign(keys.begin(), keys.end());
    boxes_.clear();
    SetIdleHook([this] {
      // Feed a key only when a box is open and the last key has been consumed; otherwise one box
      // could be given two answers and be recorded twice. Once the answers run out, a further box
      // gets none and is not recorded.
      if (Popup_MessageBoxesOpen() == 0 || KitTest_PendingKeys() != 0 || answers_.empty()) return;
      boxes_.push_back(Popup_MessageBoxText());
      GUI_StoreKeyMsg(answers_.front(), 1);
      answers_.pop_front();
    });
  }

  // Each character is a full key press with its own main-loop pass, as when a person types, so the
  // input field sees them one at a time.
  static void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) Key(*p);
  }
  static std::string Read(const std::string& target) {
    std::string s;
    std::FILE* f = std::fopen(Host(target).c_str(), "rb");
    // A marker instead of an empty string, so that a file never written cannot pass for one
    // written empty.
    if (f == nullptr) return "(missing)";
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
  }
  static void Write(const std::string& target, const std::string& text) {
    // The sandbox may not have the folder yet, and fopen does not create it.
    fs::create_directories(fs::path(Host(target)).parent_path());
    std::FILE* f = std::fopen(Host(target).c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
  // Takes a new snapshot at each call. A copy kept from before a key does not follow the list.
  static KitWinInfo MsgList() { return KitTest_Window(WM_GetDialogItem(MsgScr_Window(), MSG_SCREEN_LIST_ID)); }
  static long MsgSel() { return MsgList().values.at("sel"); }
  static std::string SysRow(int id) { return KitTest_Window(WM_GetDialogItem(SysScr_Window(), id)).text; }
  // No log file means that no command has been logged yet, which reads as an empty log.
  // Shell_LogPath() and the mapped /tmp/shell.log have to name the same file.
  static std::string ShellLog() { return fs::exists(Shell_LogPath()) ? Read("/tmp/shell.log") : ""; }

  // Keys still to be given. If some are left after the action, fewer boxes opened than the test
  // expected.
  std::deque<int> answers_;
  // Text numbers of the boxes answered so far, in the order they opened.
  std::vector<int> boxes_;
};

// ---- Screen 5.

TEST_F(InfoKeysTest, MessageKeyListsTheRingAndTheIdlePassSelectsTheNewest) {
  struct Case {
    int messages, rows, sel;
    const char* selText;
  };
  // The ring holds 80 lines and the list shows them by slot. Of 85 messages the last, m84, lies in
  // slot 84 % 80 = 4, so row 4 is the newest and not the bottom row. With no messages nothing can
  // be selected, hence -1.
  const Case cases[] = {{0, 0, -1, nullptr}, {1, 1, 0, "m0"}, {85, 80, 4, "m84"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    gMsgCount = 0;
    gMsgRing = {};
    for (int i = 0; i < c.messages; ++i) Msg_Append(0, ("m" + std::to_string(i)).c_str());
    // A count of 30 would select row 30 if entry followed the handwheel, so the expected rows show
    // that entry sets the selection itself.
    gDriverEncoderCount = 30;  // wherever the handwheel was left
    // From the second case on, screen 5 is already open, so the key must also refill the list on
    // re-entry.
    Key(KEY_SCREEN_MESSAGES);
    ASSERT_EQ(gScreenIndex.load(), SCREEN_MESSAGES);
    EXPECT_TRUE(KitTest_Window(MsgScr_Window()).shown);
    EXPECT_EQ(Softkey_GetMenu(), 0);
    EXPECT_EQ(Softkey_GetSelected(), 4);
    Pass();  // the first idle pass
    const KitWinInfo list = MsgList();
    ASSERT_EQ(static_cast<int>(list.rows.size()), c.rows);
    EXPECT_EQ(list.values.at("sel"), c.sel);
    EXPECT_TRUE(list.focused);
    if (c.selText != nullptr) {
      EXPECT_EQ(list.rows.at(static_cast<size_t>(c.sel)).at(1), c.selText);
    }
  }
}

TEST_F(InfoKeysTest, LeftOrRightFreezesTheHandwheelUntilUpOrDown) {
  for (int i = 0; i < 10; ++i) Msg_Append(0, ("m" + std::to_string(i)).c_str());
  Key(KEY_SCREEN_MESSAGES);
  Pass();
  ASSERT_EQ(MsgSel(), 9);
  struct Step {
    int key;    // 0: a turn of the handwheel to `count`
    int count;
    long sel;
  };
  // The steps build on each other, starting from row 9. While frozen, the count wanders but the
  // row stays. Down and Up start from the selected row, not from the count: with the row at 3 and
  // the count at 1, Down gives 4, and with the row at 6 and the count at 2, Up gives 5.
  const Step steps[] = {
      {0, 3, 3},
      {GUI_KEY_LEFT, 0, 3},  {0, 7, 3}, {0, 1, 3},  // frozen
      {GUI_KEY_DOWN, 0, 4},  {0, 6, 6},             // Down moves one row and frees it
      {GUI_KEY_RIGHT, 0, 6}, {0, 2, 6},
      {GUI_KEY_ENTER, 0, 6}, {0, 2, 6},             // Enter neither frees nor moves
      {GUI_KEY_UP, 0, 5},    {0, 8, 8},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    if (s.key == 0) {
      Turn(s.count);
    } else {
      Key(s.key);
      // A second, idle pass, since that is where a handwheel that is not frozen would pull the
      // selection back to its count.
      Pass();
    }
    EXPECT_EQ(MsgSel(), s.sel);
    EXPECT_EQ(gScreenIndex.load(), SCREEN_MESSAGES);
  }
  // The last turn to 8 lies within the ten rows, so it was followed without being corrected.
  EXPECT_EQ(gDriverEncoderCount.load(), 8);
  Key(GUI_KEY_ESCAPE);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_FALSE(KitTest_Window(MsgScr_Window()).shown);
}

// ---- Screen 4.

TEST_F(InfoKeysTest, TrailWindowShowsOnlyOnItsEntryRequestAndIgnoresArrows) {
  EXPECT_FALSE(KitTest_Window(TrailScr_Window()).shown);
  // No key is used here: the screen index and the entry request are set directly, and the next
  // pass has to show the window and hide the main one. The request is consumed, so the sub-state
  // reads 0 afterwards.
  gScreenIndex = SCREEN_TRAIL;
  TrailScr_SetSubState(TRAIL_SUB_ENTER);
  Pass();
  EXPECT_TRUE(KitTest_Window(TrailScr_Window()).shown);
  EXPECT_FALSE(KitTest_Window(gScreenWindow[SCREEN_MAIN]).shown);
  EXPECT_EQ(TrailScr_SubState(), 0);
  // Finish all pending painting first, or the picture taken now would differ from the later one
  // for reasons that have nothing to do with the arrows.
  while (GUI_Exec() != 0) {
  }
  // Below the status bar, which the clock repaints.
  const KitImage before = KitTest_Capture(0, 46, 1024, 500);
  for (int k : {GUI_KEY_LEFT, GUI_KEY_RIGHT, GUI_KEY_UP, GUI_KEY_DOWN}) {
    Key(k);
    Pass();
    EXPECT_EQ(gScreenIndex.load(), SCREEN_TRAIL);
    EXPECT_TRUE(KitTest_Window(TrailScr_Window()).shown);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  }
  while (GUI_Exec() != 0) {
  }
  EXPECT_EQ(KitTest_Capture(0, 46, 1024, 500).px, before.px);
}

// ---- Screen 6.

std::string ScanCell(int n, const std::string& essid, int quality) {
  return "          Cell " + std::to_string(n) + " - Address: 00:11:22:33:44:5" + std::to_string(n) +
         "\n                    Quality=" + std::to_string(quality) + "/70  Signal level=-50 dBm\n" +
         "                    ESSID:\"" + essid + "\"\n";
}

TEST_F(InfoKeysTest, Menu21SoftkeysAndSystemMenuItemsOpenTheMenusInPlace) {
  Param_Set(PARAM_NET_MODE, 1);
  // Stands in for the real scan: running this command yields three networks, which the Wi-Fi menu
  // must list.
  Shell_SetScriptedOutput("iwlist wlan0 scan", "wlan0     Scan completed :\n" + ScanCell(1, "shop", 50) +
                                                   ScanCell(2, "office", 30) + ScanCell(3, "yard", 10));
  Key(KEY_SCREEN_SYSTEM);
  ASSERT_EQ(gScreenIndex.load(), SCREEN_SYSTEM);
  EXPECT_TRUE(KitTest_Window(SysScr_Window()).shown);
  EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_SYSTEM);
  EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);

  struct Case {
    const char* name;
    std::vector<int> keys;
    int lit;  // menu 21's lit key
    int x, y, items;
    const char* first;
    bool left;
  };
  // A menu's x follows the lit key in steps of 165: key 1 gives 128, key 3 gives 128 + 2 * 165 =
  // 458 and key 4 gives 623. The list grows upwards, so five items start 2 * 72 = 144 above three
  // items, at 266 instead of 410. The lit index is one less than the softkey's number. Network and
  // Wi-Fi are reached through the system menu, as its second and third items.
  const Case cases[] = {
      {"access", {Key_Soft(2)}, 1, 128, 410, 3, "T943", false},
      {"system", {Key_Soft(4)}, 3, 458, 266, 5, "T286", false},
      {"network", {Key_Soft(4), GUI_KEY_DOWN, GUI_KEY_ENTER}, 3, 458, 410, 3, "T210", false},
      {"backup", {Key_Soft(5)}, 4, 623, 410, 3, "T798", false},
      {"wifi", {Key_Soft(4), GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_ENTER}, 3, 458, 167, 10, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k : c.keys) Key(k);
    Pass();  // a menu chosen in a list opens on the pass after its callback
    ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
    EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_SYSTEM);
    EXPECT_EQ(Softkey_GetSelected(), c.lit);
    EXPECT_EQ(Popup_ChoiceCount(), c.items);
    EXPECT_EQ(Popup_ChoiceSelected(), 0);
    const KitWinInfo first = KitTest_Window(Popup_ChoiceButton(0));
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(first.rect.x0, c.x);
    EXPECT_EQ(first.rect.y0, c.y);
    // The rectangle's ends are inclusive, hence the + 1.
    EXPECT_EQ(first.rect.x1 - first.rect.x0 + 1, 273);
    EXPECT_EQ(first.rect.y1 - first.rect.y0 + 1, 48);
    EXPECT_EQ(first.align & GUI_TA_HORIZONTAL, c.left ? GUI_TA_LEFT : GUI_TA_HCENTER);
    // The Wi-Fi rows are built from the scan and not from a language text, so that case has no
    // fixed first text and is checked below.
    if (c.first != nullptr) {
      EXPECT_EQ(first.text, c.first);
    }
    if (c.left) {  // the scan's three networks, then seven empty rows
      EXPECT_EQ(SysScr_WifiCount(), 3);
      EXPECT_NE(first.text.find("shop"), std::string::npos) << first.text;
      EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(3)).text, "");
    }
    // Buttons past the last item must be hidden, and the scroll bar appears only when the list is
    // longer than the buttons can show.
    const int shown = std::min(c.items, CHOICE_VISIBLE);
    for (int b = 0; b < CHOICE_VISIBLE; ++b)
      EXPECT_EQ(KitTest_Window(Popup_ChoiceButton(b)).shown, b < shown) << b;
    EXPECT_EQ(KitTest_Window(Popup_ChoiceScrollBar()).shown, c.items > CHOICE_VISIBLE);
    // Escape closes the menu and clears the lit key but stays on screen 6, so the next case starts
    // from the same state.
    Key(GUI_KEY_ESCAPE);
    Pass();
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_FALSE(KitTest_Window(Popup_ChoiceButton(0)).shown);
    EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);
    EXPECT_EQ(gScreenIndex.load(), SCREEN_SYSTEM);
  }
}

TEST_F(InfoKeysTest, WifiRowChosenByKeysConnectsAfterTheAnsweredBoxes) {
  Param_Set(PARAM_NET_MODE, 1);
  // The first of the four lines is the pass phrase. It has to be in place before the load below,
  // which is what brings the file into the screen's settings.
  Write("/mnt/nand1-1/network.conf", "pass phrase 1\r\n\r\n\r\n\r\n");
  SysScr_LoadNetworkConf();
  Shell_SetScriptedOutput("iwlist wlan0 scan", "wlan0     Scan completed :\n" + ScanCell(1, "shop", 50) +
                                                   ScanCell(2, "office", 30) + ScanCell(3, "yard", 10));
  // The tool's answer repeats the pass phrase in a commented line. The checks at the end expect
  // that line to be dropped from the saved file.
  Shell_SetScriptedOutput("wpa_passphrase", "network={\n\tssid=\"office\"\n\t#psk=\"pass phrase 1\"\n\tpsk=5d2b\n}\n");
  Key(KEY_SCREEN_SYSTEM);
  Keys({Key_Soft(4), GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_ENTER});  // system menu: scan
  Pass();
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  ASSERT_EQ(Popup_ChoiceCount(), 10);
  // An empty row asks nothing and runs nothing.
  AnswerBoxesWith({GUI_KEY_ENTER});
  // Five times Down reaches row 5. Only rows 0 to 2 hold networks, so this row is one of the empty
  // ones, and choosing it just closes the list.
  Keys({GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_ENTER});
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(Count(ShellLog(), "wpa_passphrase"), 0);
  // The second network, asked (835) and done (834).
  Keys({Key_Soft(4), GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_ENTER});
  Pass();
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  AnswerBoxesWith({GUI_KEY_ENTER, GUI_KEY_ENTER});
  Keys({GUI_KEY_DOWN, GUI_KEY_ENTER});
  SetIdleHook(nullptr);
  EXPECT_EQ(boxes_, (std::vector<int>{835, 834}));
  const std::string log = ShellLog();
  EXPECT_EQ(Count(log, "iwlist wlan0 scan\n"), 2);
  EXPECT_EQ(Count(log, "wpa_passphrase 'office'\n"), 1) << log;
  // The pass phrase must not show up in a logged command line.
  EXPECT_EQ(log.find("pass phrase"), std::string::npos);
  EXPECT_EQ(Read("/etc/wpa_supplicant.conf"), "network={\n\tssid=\"office\"\n\tpsk=5d2b\n}\n");
  // The file holds the network's key, so exactly owner read and write are expected, with nothing
  // for group or others.
  EXPECT_EQ(fs::status(Host("/etc/wpa_supplicant.conf")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InfoKeysTest, ArrowsAndEnterOnTheSystemScreenChangeNothing) {
  Param_Set(PARAM_NET_MODE, 1);
  Key(KEY_SCREEN_SYSTEM);
  Pass();
  while (GUI_Exec() != 0) {
  }
  const KitImage before = KitTest_Capture(0, 46, 1024, 510);
  // Row texts, the shell log and the message count are kept along with the picture, because a key
  // could start a command or log a message without changing a pixel.
  const std::vector<std::string> rows = {SysRow(SYSTEM_ID_NAME), SysRow(SYSTEM_ID_WIFI), SysRow(SYSTEM_ID_WLAN_ADDR),
                                         SysRow(SYSTEM_ID_ETH_ADDR), SysRow(SYSTEM_ID_SHARE_HOST)};
  const std::string log = ShellLog();
  const int messages = gMsgCount.load();
  for (int k : {GUI_KEY_LEFT, GUI_KEY_RIGHT, GUI_KEY_UP, GUI_KEY_DOWN, GUI_KEY_ENTER}) {
    SCOPED_TRACE(k);
    Key(k);
    Pass();
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_EQ(gScreenIndex.load(), SCREEN_SYSTEM);
    EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_SYSTEM);
    EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);
  }
  while (GUI_Exec() != 0) {
  }
  EXPECT_EQ(KitTest_Capture(0, 46, 1024, 510).px, before.px);
  EXPECT_EQ((std::vector<std::string>{SysRow(SYSTEM_ID_NAME), SysRow(SYSTEM_ID_WIFI), SysRow(SYSTEM_ID_WLAN_ADDR),
                                      SysRow(SYSTEM_ID_ETH_ADDR), SysRow(SYSTEM_ID_SHARE_HOST)}),
            rows);
  EXPECT_EQ(ShellLog(), log);  // no interface queried again
  EXPECT_EQ(gMsgCount.load(), messages);
}

TEST_F(InfoKeysTest, ClearingTheLocalFolderByMenuKeysAndAnsweredBoxes) {
  Write("/local/a.nc", "G0 X1\n");
  Write("/local/d/b.nc", "G0 X1\n");
  Key(KEY_SCREEN_SYSTEM);
  // Opens the backup menu, chooses its third item and answers the boxes. An ASSERT in here leaves
  // only the lambda, not the test.
  const auto clearByKeys = [this](std::vector<int> answers, const std::vector<int>& shown) {
    Key(Key_Soft(5));
    ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
    Keys({GUI_KEY_DOWN, GUI_KEY_DOWN});
    ASSERT_EQ(Popup_ChoiceSelected(), 2);
    // This must come before Enter: the boxes open and are answered inside that key's pass, before
    // Key returns.
    AnswerBoxesWith(std::move(answers));
    Key(GUI_KEY_ENTER);
    SetIdleHook(nullptr);
    // No answers left means that every expected box opened. The list of texts checked next shows
    // which ones they were and in what order.
    EXPECT_TRUE(answers_.empty());
    EXPECT_EQ(boxes_, shown);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);
  };
  clearByKeys({GUI_KEY_ESCAPE}, {846});  // asked, cancelled: no "done"
  EXPECT_TRUE(fs::exists(Host("/local/a.nc")));
  EXPECT_TRUE(fs::exists(Host("/local/d/b.nc")));
  clearByKeys({GUI_KEY_ENTER, GUI_KEY_ENTER}, {846, 841});  // asked, then done
  // Clearing removes the contents, subfolders included, but the folder itself has to remain.
  EXPECT_TRUE(fs::is_directory(Host("/local")));
  EXPECT_TRUE(fs::is_empty(Host("/local")));
  EXPECT_EQ(gScreenIndex.load(), SCREEN_SYSTEM);
}

TEST_F(InfoKeysTest, ShareHostTypedIntoTheNetworkMenuInput) {
  // Four CRLF lines, of which the last is the share host. The other three must come through a
  // change of host unaltered.
  const std::string conf = "pass phrase 1\r\n10.0.0.2\r\n10.0.0.3\r\nnas-1\r\n";
  Write("/mnt/nand1-1/network.conf", conf);
  SysScr_LoadNetworkConf();
  Key(KEY_SCREEN_SYSTEM);
  ASSERT_EQ(SysRow(SYSTEM_ID_SHARE_HOST), "nas-1");
  // Two menus deep: the network menu is the second item of the system menu and opens one pass
  // after it is chosen, hence the Pass between the two key runs. The share host is the third item
  // there.
  const auto hostInput = [] {
    Keys({Key_Soft(4), GUI_KEY_DOWN, GUI_KEY_ENTER});  // system menu: network
    Pass();
    Keys({GUI_KEY_DOWN, GUI_KEY_DOWN, GUI_KEY_ENTER});  // network menu: share host
    ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
    EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);
  };
  // Refused by keys, then cancelled: nothing changes.
  for (const char* typed : {"a b", "h,o", "nas-3"}) {
    SCOPED_TRACE(typed);
    hostInput();
    Type(typed);
    Key(std::string(typed) == "nas-3" ? GUI_KEY_ESCAPE : GUI_KEY_ENTER);
    Pass();
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
    EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_SYSTEM);
    EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);
    EXPECT_EQ(Read("/mnt/nand1-1/network.conf"), conf);
    EXPECT_EQ(SysRow(SYSTEM_ID_SHARE_HOST), "nas-1");
    EXPECT_EQ(ShellLog().find("mount"), std::string::npos);
  }
  hostInput();
  Type("nas-2");
  Key(GUI_KEY_ENTER);
  Pass();
  EXPECT_EQ(Read("/mnt/nand1-1/network.conf"), "pass phrase 1\r\n10.0.0.2\r\n10.0.0.3\r\nnas-2\r\n");
  EXPECT_EQ(SysRow(SYSTEM_ID_SHARE_HOST), "nas-2");
  const std::string log = ShellLog();
  // The whole log is searched for the bare word, so an umount would count as well: one hit means a
  // single mount command. The next check shows that the host goes into it quoted.
  EXPECT_EQ(Count(log, "mount"), 1) << log;
  EXPECT_EQ(Count(log, "//'nas-2'/"), 1) << log;
  EXPECT_EQ(log.find("pass phrase"), std::string::npos);
}

TEST_F(InfoKeysTest, DateTypedAtLevelTwoMovesOnlyTheControllersClock) {
  gAccessLevel = ACCESS_TOP;
  Key(KEY_SCREEN_SYSTEM);
  Keys({Key_Soft(4), GUI_KEY_ENTER});  // system menu: date and time
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  EXPECT_EQ(ShellLog(), "hwclock --systohc\n");  // at opening
  Type("2024.5.17.14.30.0");
  // Taken just before Enter, so that the later reading can show that the machine's own clock ran
  // on normally and did not jump to the typed date.
  const std::time_t machineBefore = std::time(nullptr);
  Key(GUI_KEY_ENTER);
  Pass();
  const std::time_t wall = Clock_WallTime();
  const std::time_t machine = std::time(nullptr);
  ASSERT_EQ(Clock_SetWallTime(machine), 0);  // back to the machine's time for what follows
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  // 1715956200 is 2024-05-17 14:30:00 UTC, the date typed above. The clock goes on running after
  // it is set, so up to five seconds are allowed.
  EXPECT_GE(wall, 1715956200);
  EXPECT_LE(wall, 1715956200 + 5);
  EXPECT_GE(machine, machineBefore);
  EXPECT_LE(machine, machineBefore + 5);
  // Confirming the date adds exactly one command to the one logged at opening.
  EXPECT_EQ(ShellLog(), "hwclock --systohc\nhwclock -w\n");
  EXPECT_EQ(Softkey_GetSelected(), SOFTKEY_KEY_NONE);
}

}  // namespace
