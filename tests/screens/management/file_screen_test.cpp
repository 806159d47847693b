// Screen 1 driven by keys: keys are stored in the kit and delivered by
// GUI_Exec to the desktop, which hands them to the key handler; the main
// loop's pass runs the file manager's update or the open pop-up's poll.
// Everything is read back from the kit and the sandbox.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/control/jog.h"
#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "interp/exec/block_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/paths.h"
#include "platform/storage_devices.h"
#include "screens/management/editor_store.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_menu.h"
#include "screens/management/file_ops.h"
#include "screens/management/file_window.h"
#include "screens/management/program_editor.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"
#include "tests/support/screen_places.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

namespace fs = std::filesystem;

std::deque<std::string> gTextStore;

class FileScreenTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    gTextStore.clear();
    for (int n = 0; n < 1000; ++n) {
      // Empty texts give the menus no second page.
      const bool empty = n % 12 == 6 && n >= 300 && n < 700;
      gTextStore.push_back(empty ? std::string() : "T" + std::to_string(n));
      gLangTexts[static_cast<size_t>(n)].text = gTextStore.back().data();
    }
    for (auto& p : gParamTable) p.value = 0.0;
    gAxisCount = 3;
    gPanelType = 0;
    gMachineMode = MODE_JOG;
    gProgramRunning = 0;
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);
    Run_ClearRequest();
    gPosFileWanted = 0;
    gUsbCount = 0;
    gUsbMounts[0][0] = '\0';
    FileMgr_ResetState();
    TestHooks_Files();
    gKeypadPresent = 0;
    gKeyShift = 0;
    gEditorSidePanel = 0;
    Popup_ResetState();
    gProgramPath[0] = '\0';
    Io_SetEncoderCount(0);
    KIT_SetEncoderHook(Io_SetEncoderCount);
    // Start-up's kit defaults, then its widgets in its order.
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    TEXT_SetDefaultFont(&FontGb24);
    EDIT_SetDefaultFont(&FontGb24);
    WINDOW_SetDefaultBkColor(GUI_BLACK);
    StatusBar_Create();
    Softkey_CreateBar();
    Softkey_SetTextBase(2, 324);
    for (int s = 0; s < SCREEN_COUNT; ++s) {
      gScreenWindow[static_cast<size_t>(s)] =
          s == SCREEN_FILES ? FileMgr_Create() : WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    }
    Popup_CreateTextFrame();
    Keypad_Create();
    Popup_CreateWidgets();
    TestScreens_RegisterPlaces();  // the plain windows as their screens
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    App_ShowScreen(SCREEN_MAIN);
    MainLoop_Reset();
    fs::create_directories(Host("/local"));
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    for (auto& t : gLangTexts) t.text = nullptr;
    FileMgr_ResetState();
    Editor_FreeBlocks();
    KitSession::TearDown();
  }

  static std::string Host(const std::string& target) { return Path_Map(target); }
  static void Write(const std::string& target, const std::string& text) {
    fs::create_directories(fs::path(Host(target)).parent_path());
    std::ofstream(Host(target), std::ios::binary) << text;
  }
  static std::string Read(const std::string& target) {
    std::ifstream in(Host(target), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // One key: press and release through the kit, then one main-loop pass.
  static void Key(int code) {
    GUI_StoreKeyMsg(code, 1);
    GUI_StoreKeyMsg(code, 0);
    while (GUI_Exec() != 0) {
    }
    MainLoop_Pass();
  }
  static void Pass() { MainLoop_Pass(); }
  // A USB disk sda1 at "/udisk-sda1", also in the kernel tables that the
  // main loop's USB check reads, so the check keeps it.
  static void PlugUsb() {
    std::ofstream(Host("/proc/diskstats")) << "   8       1 sda1 0 0 0 0 0 0 0 0 0 0 0\n";
    std::ofstream(Host("/proc/mounts")) << "/dev/sda1 /udisk-sda1 vfat rw 0 0\n";
    std::strcpy(gUsbMounts[0], "/udisk-sda1");
    gUsbCount = 1;
  }
  static void UnplugUsb() {
    std::ofstream(Host("/proc/diskstats")) << "";
    std::ofstream(Host("/proc/mounts")) << "";
    gUsbCount = 0;
  }
  static void Turn(int count) {
    gDriverEncoderCount = count;
    Pass();
  }
  // Screen 1 entered as the next-screen key does from the production screen.
  // Ring lines that read exactly `text`.
  static int RingLinesReading(const std::string& text) {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int lines = Msg_Snapshot(ring);
    int n = 0;
    for (int i = 0; i < lines && i < MSG_RING_SIZE; ++i) n += std::string(ring[static_cast<size_t>(i)].text) == text;
    return n;
  }
  static std::string LastRingLine() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int lines = Msg_Snapshot(ring);
    return lines > 0 ? ring[static_cast<size_t>((lines - 1) % MSG_RING_SIZE)].text : "";
  }
  static void EnterFiles() {
    Key(KEY_NEXT_SCREEN);
    ASSERT_EQ(gScreenIndex.load(), SCREEN_FILES);
  }

  static KitWinInfo List() { return KitTest_Window(FileMgr_ListWindow()); }
  static int Sel() { return static_cast<int>(List().values["sel"]); }
  static std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (const auto& r : List().rows) v.push_back(r.empty() ? "" : r[0]);
    return v;
  }
  static int RowOf(const std::string& name) {
    const auto names = Names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
  // Selects a row by the handwheel, as the operator would.
  static void SelectByWheel(const std::string& name) {
    const int row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    Turn(row);
    ASSERT_EQ(Sel(), row);
  }
  static std::string ItemText(int id) { return KitTest_Window(FileMgr_Item(id)).text; }
  static bool Shown(int id) { return KitTest_Window(FileMgr_Item(id)).shown; }
  static std::string EditorText() {
    std::vector<char> buf(static_cast<size_t>(MULTIEDIT_GetTextSize(Popup_EditorWidget())) + 1, '\0');
    MULTIEDIT_GetText(Popup_EditorWidget(), buf.data(), static_cast<int>(buf.size()));
    return buf.data();
  }
  static int CursorLine() {
    int col = 0;
    int line = 0;
    KitPatch_MultiEditGetColLine(Popup_EditorWidget(), &col, &line);
    return line;
  }
  static int CursorCol() {
    int col = 0;
    int line = 0;
    KitPatch_MultiEditGetColLine(Popup_EditorWidget(), &col, &line);
    return col;
  }
  // Lines "N1\n" .. "Nn\n".
  static std::string Lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "N" + std::to_string(i) + "\n";
    return s;
  }
  // Opens name in /local through the edit softkey (key 1 on this panel).
  void OpenInEditor(const std::string& name) {
    if (gScreenIndex.load() != SCREEN_FILES) EnterFiles();
    SelectByWheel(name);
    Key(Key_Soft(1));
    ASSERT_EQ(Popup_Kind(), POPUP_EDITOR);
  }
  // Answers the next message box with key (Enter OK, Escape Cancel).
  static void AnswerBoxWith(int key) {
    SetIdleHook([key] {
      if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) GUI_StoreKeyMsg(key, 1);
    });
  }
};

// Ten rows in /local: "..", the folder "a" and eight files.
void MakeTenRows() {
  fs::create_directories(Path_Map("/local/a/b"));
  for (int i = 0; i < 8; ++i) std::ofstream(Path_Map("/local/f" + std::to_string(i) + ".nc")) << "G0 X1\n";
}

TEST_F(FileScreenTest, ArrowsHandwheelAndEnterWalkTheList) {
  MakeTenRows();
  EnterFiles();
  ASSERT_EQ(Names().size(), 10u);
  EXPECT_EQ(Sel(), 0);
  EXPECT_TRUE(List().focused);
  EXPECT_EQ(ItemText(FILES_ID_PATH), "/local");
  struct Step {
    int key, sel;
  };
  for (const Step s : {Step{GUI_KEY_DOWN, 1}, Step{GUI_KEY_DOWN, 2}, Step{GUI_KEY_DOWN, 3}, Step{GUI_KEY_RIGHT, 9},
                       Step{GUI_KEY_LEFT, 0}, Step{GUI_KEY_UP, 0}}) {
    Key(s.key);
    EXPECT_EQ(Sel(), s.sel) << s.key;
    EXPECT_EQ(gDriverEncoderCount.load(), s.sel);
  }
  Turn(-4);
  EXPECT_EQ(Sel(), 0);
  EXPECT_EQ(gDriverEncoderCount.load(), 0);
  Turn(40);
  EXPECT_EQ(Sel(), 9);
  EXPECT_EQ(gDriverEncoderCount.load(), 9);

  // Enter walks into "a", then "b"; ".." climbs one level, never above a root.
  SelectByWheel("a");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local/a");
  SelectByWheel("b");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local/a/b");
  EXPECT_EQ(ItemText(FILES_ID_PATH), "/local/a/b");
  SelectByWheel("..");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local/a");
  SelectByWheel("..");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local");
  SelectByWheel("..");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local");
  EXPECT_EQ(Names().size(), 10u);
}

TEST_F(FileScreenTest, DotDotKeepsAUsbRootAndTheStorageKeyShowsTheDisk) {
  fs::create_directories(Host("/udisk-sda1/sub"));
  PlugUsb();
  EnterFiles();
  Key(KEY_FILES_USB);  // the request, then the switch's own enter pass
  Pass();
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1");
  EXPECT_EQ(FileMgr_Storage(), STORAGE_USB);
  EXPECT_TRUE(BUTTON_IsPressed(FileMgr_Item(FILES_ID_BUTTON_LOCAL + 1)));
  EXPECT_FALSE(BUTTON_IsPressed(FileMgr_Item(FILES_ID_BUTTON_LOCAL)));
  EXPECT_EQ(KitTest_Window(gSoftkeyButtons[3]).text, "T958");
  SelectByWheel("..");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1");
  EXPECT_EQ(ItemText(FILES_ID_PATH), "/udisk-sda1");
}

TEST_F(FileScreenTest, EnterOpensAFileAndCycleStartStartsItsPreview) {
  MakeTenRows();
  EnterFiles();
  SelectByWheel("f3.nc");
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(gProgramPath, "/local/f3.nc");
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(Run_State(), -1.0);
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  const int lines = Msg_Snapshot(ring);
  bool logged = false;
  for (int i = 0; i < lines && i < MSG_RING_SIZE; ++i) {
    logged = logged || std::string(ring[static_cast<size_t>(i)].text) == "T110/local/f3.nc";
  }
  EXPECT_TRUE(logged);

  EnterFiles();
  EXPECT_EQ(Names()[static_cast<size_t>(Sel())], "f3.nc");  // the current program is selected
  SelectByWheel("f5.nc");
  Key(KEY_CYCLE_START);
  EXPECT_STREQ(gProgramPath, "/local/f5.nc");
  EXPECT_EQ(gMachineMode.load(), MODE_PREVIEW);
  EXPECT_EQ(gPosFileWanted.load(), 1);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(Param_Get(242), 1.0);
}

TEST_F(FileScreenTest, OpeningStoresThePathOnceAndAlwaysResetsAndLogs) {
  MakeTenRows();
  const std::string eeprom = Host(std::string(EEPROM_DEVICE_PATH));
  fs::create_directories(fs::path(eeprom).parent_path());
  std::ofstream(eeprom, std::ios::binary) << std::string(EEPROM_IMAGE_SIZE, '\xFF');
  ASSERT_GE(Eeprom_Open(), 0);
  const int field = 4 * (gAxisCount.load() + 2);
  auto stored = [&] {
    const std::string image = Read(std::string(EEPROM_DEVICE_PATH));
    return std::string(image.c_str() + field);
  };
  auto logged = [](const std::string& text) {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = std::min(Msg_Snapshot(ring), MSG_RING_SIZE);
    int count = 0;
    for (int i = 0; i < n; ++i) count += text == ring[static_cast<size_t>(i)].text ? 1 : 0;
    return count;
  };
  const bool hadSetting = fs::exists(Host("/mnt/nand1-1/setting"));
  const int before = logged("T110/local/f3.nc");  // the ring outlives a test
  EnterFiles();
  SelectByWheel("f3.nc");
  Test_SetPauseRequest(PauseRequest::Pause);
  Key(GUI_KEY_ENTER);
  EXPECT_STREQ(gProgramPath, "/local/f3.nc");
  EXPECT_EQ(stored(), "/local/f3.nc");
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(logged("T110/local/f3.nc"), before + 1);
  EXPECT_EQ(fs::exists(Host("/mnt/nand1-1/setting")), hadSetting);

  // The same file again: the EEPROM field is not written, the rest is.
  std::fstream(eeprom, std::ios::in | std::ios::out | std::ios::binary).seekp(field) << "mark";
  Test_SetPauseRequest(PauseRequest::Pause);
  EnterFiles();
  ASSERT_EQ(Names()[static_cast<size_t>(Sel())], "f3.nc");
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(stored().substr(0, 4), "mark");
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(logged("T110/local/f3.nc"), before + 2);
  Eeprom_Close();
}

TEST_F(FileScreenTest, NothingOpensOrChangesWhileBusy) {
  MakeTenRows();
  EnterFiles();
  SelectByWheel("f3.nc");
  gMachineMode = MODE_RUN;
  Key(GUI_KEY_ENTER);
  Key(Key_Soft(1));  // edit
  Key(Key_Soft(2));  // delete
  Key(KEY_OPTIONS);  // the menu opens, its items do nothing
  if (Popup_Kind() == POPUP_CHOICE) {
    Key(GUI_KEY_ENTER);  // open and prepare
  }
  EXPECT_EQ(gProgramPath[0], '\0');
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_TRUE(fs::exists(Host("/local/f3.nc")));
  EXPECT_EQ(gScreenIndex.load(), SCREEN_FILES);
}

TEST_F(FileScreenTest, MenuDisablesByRowAndRunsItsItems) {
  MakeTenRows();
  EnterFiles();
  SelectByWheel("a");
  Key(KEY_OPTIONS);
  ASSERT_EQ(Popup_Kind(), POPUP_CHOICE);
  std::vector<int> dirEnabled;
  for (int i = 0; i < 7; ++i) dirEnabled.push_back(Popup_ChoiceEnabled(i));
  EXPECT_EQ(dirEnabled, (std::vector<int>{0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(std::string(Popup_ChoiceText(4)), "T" + std::to_string(TEXT_FILE_MENU_FIRST + 4));  // rename
  Key(GUI_KEY_ESCAPE);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);

  SelectByWheel("..");
  Key(KEY_OPTIONS);
  EXPECT_EQ(Popup_ChoiceEnabled(4), 0);  // renaming ".." would move the parent
  Key(GUI_KEY_ESCAPE);

  // Copy f2.nc through the menu, then paste it beside itself.
  SelectByWheel("f2.nc");
  Key(KEY_OPTIONS);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(FileOps_ClipName(), "f2.nc");
  EXPECT_TRUE(List().focused);
  Key(KEY_OPTIONS);
  EXPECT_EQ(Popup_ChoiceEnabled(2), 1);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  EXPECT_TRUE(fs::exists(Host("/local/f2-cp.nc")));
  EXPECT_EQ(Names()[static_cast<size_t>(Sel())], "f2-cp.nc");

  // Item 5 opens the file in the editor, inserting and writable.
  MULTIEDIT_SetInsertMode(Popup_EditorWidget(), 0);
  MULTIEDIT_SetReadOnly(Popup_EditorWidget(), 1);
  Key(KEY_OPTIONS);
  for (int i = 0; i < 5; ++i) Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
  EXPECT_STREQ(Editor_Path(), "/local/f2-cp.nc");
  EXPECT_EQ(KitPatch_MultiEditGetInsertMode(Popup_EditorWidget()), 1);
  EXPECT_EQ(KitPatch_MultiEditGetReadOnly(Popup_EditorWidget()), 0);
}

TEST_F(FileScreenTest, RenameInputOverTheRow) {
  MakeTenRows();
  EnterFiles();
  SelectByWheel("f1.nc");
  const int row = Sel();
  Key(Key_Soft(3));  // rename
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  const KitWinInfo edit = KitTest_Window(Popup_TextEdit());
  EXPECT_EQ(edit.text, "f1.nc");
  EXPECT_EQ(edit.rect.y0, row * 24 + 75);  // on the row (none scrolled away)
  for (int i = 0; i < 5; ++i) Key(GUI_KEY_BACKSPACE);
  for (char c : std::string("g1.nc")) Key(c);
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_TRUE(fs::exists(Host("/local/g1.nc")));
  EXPECT_FALSE(fs::exists(Host("/local/f1.nc")));
  EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_FILES);
  EXPECT_TRUE(List().focused);
}

TEST(FileSoftkeys, MapByPanelType) {
  const std::vector<int> driver = {11, 6, 4, 10, 3, 5, 1, 2, 0, 12, 13, -1};
  const std::vector<int> other = {5, 6, 4, 10, 3, 0, 1, 2, -1, 12, 13, -1};
  for (int i = 0; i < SOFTKEY_CELLS; ++i) {
    EXPECT_EQ(FileMgr_SoftkeyActionOf(i, 3), driver[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(FileMgr_SoftkeyActionOf(i, 0), other[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(FileMgr_SoftkeyActionOf(12, 0), -1);
  EXPECT_EQ(FileMgr_SoftkeyActionOf(-1, 3), -1);
}

TEST_F(FileScreenTest, DotDotIsNeverCopiedRenamedDeletedOrSentBySoftkeys) {
  MakeTenRows();
  fs::create_directories(Host("/udisk-sda1"));
  PlugUsb();
  EnterFiles();
  SelectByWheel("..");
  int boxes = 0;
  SetIdleHook([&boxes] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      ++boxes;
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  for (int panel : {0, 3}) {
    gPanelType = panel;
    for (int action : {1, 4, 6, 10}) {  // copy, rename, delete, send
      for (int cell = 0; cell < SOFTKEY_CELLS; ++cell) {
        if (FileMgr_SoftkeyActionOf(cell, panel) == action) FileMgr_SoftkeyAction(cell);
      }
      Pass();
      EXPECT_EQ(Popup_Kind(), POPUP_NONE) << panel << " " << action;
    }
  }
  EXPECT_EQ(boxes, 0);
  EXPECT_TRUE(FileOps_ClipName().empty());
  EXPECT_TRUE(fs::exists(Host("/local/a")));
  EXPECT_TRUE(fs::is_empty(Host("/udisk-sda1")));
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local");
}

TEST_F(FileScreenTest, InsertAndShiftKeysColourTheirItems) {
  Write("/local/p.nc", Lines(2));
  OpenInEditor("p.nc");
  EXPECT_EQ(ItemText(FILES_ID_INSERT), "INS");
  Key(GUI_KEY_INSERT);
  KitWinInfo ins = KitTest_Window(FileMgr_Item(FILES_ID_INSERT));
  EXPECT_EQ(ins.text, "OVR");
  EXPECT_EQ(ins.colors["bk"], 0x004080u);
  Key(GUI_KEY_INSERT);
  EXPECT_EQ(ItemText(FILES_ID_INSERT), "INS");
  Key(GUI_KEY_SHIFT);
  EXPECT_EQ(KitTest_Window(FileMgr_Item(FILES_ID_SHIFT)).colors["bk"], 0x004080u);
  Key(GUI_KEY_SHIFT);
  EXPECT_EQ(KitTest_Window(FileMgr_Item(FILES_ID_SHIFT)).colors["bk"], 0xB0E4EFu);
}

TEST_F(FileScreenTest, UsbGoneAfterAMenuActionShowsMessage139) {
  fs::create_directories(Host("/udisk-sda1"));
  Write("/udisk-sda1/p.nc", "G0\n");
  PlugUsb();
  EnterFiles();
  Key(KEY_FILES_USB);
  Pass();
  ASSERT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1");
  SelectByWheel("p.nc");
  UnplugUsb();  // pulled while the menu is open
  Key(KEY_OPTIONS);
  int boxText = 0;
  SetIdleHook([&boxText] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxText = Popup_MessageBoxText();
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);  // copy
  EXPECT_EQ(boxText, 139);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
}

// The main loop's USB check sees the disk go while the USB view is shown:
// without a pop-up the production screen comes back with message 139; an
// open input is cancelled (the rename's own check then says 139).
TEST_F(FileScreenTest, ADiskChangeUnderTheUsbViewLeavesItOrCancelsItsInput) {
  fs::create_directories(Host("/udisk-sda1"));
  Write("/udisk-sda1/p.nc", "G0\n");
  std::vector<int> boxes;
  SetIdleHook([&boxes] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxes.push_back(Popup_MessageBoxText());
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  const auto showUsb = [] {
    EnterFiles();
    Key(KEY_FILES_USB);
    Pass();
    ASSERT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1");
  };
  const auto pull = [] { std::ofstream(Host("/proc/mounts")) << ""; };  // the check sees one disk less
  PlugUsb();
  showUsb();
  pull();
  for (int i = 0; i < 20 && boxes.empty(); ++i) Pass();
  EXPECT_EQ(boxes, std::vector<int>{139});
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);

  std::ofstream(Host("/proc/mounts")) << "/dev/sda1 /udisk-sda1 vfat rw 0 0\n";
  for (int i = 0; i < 20 && gUsbCount.load() == 0; ++i) Pass();
  ASSERT_EQ(gUsbCount.load(), 1);
  showUsb();
  SelectByWheel("p.nc");
  Key(Key_Soft(3));  // rename
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  boxes.clear();
  pull();
  for (int i = 0; i < 20 && Popup_Kind() != POPUP_NONE; ++i) Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(boxes, std::vector<int>{139});
  EXPECT_TRUE(fs::exists(Host("/udisk-sda1/p.nc")));
}

TEST_F(FileScreenTest, EditRefusesAFileOverTheLimitWith137) {
  Write("/local/big.nc", "");
  fs::resize_file(Host("/local/big.nc"), 10000001);
  Write("/local/ok.nc", "G0\n");
  fs::resize_file(Host("/local/ok.nc"), 10000000);
  EnterFiles();
  int boxText = 0;
  SetIdleHook([&boxText] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxText = Popup_MessageBoxText();
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  SelectByWheel("big.nc");
  Key(Key_Soft(1));
  EXPECT_EQ(boxText, 137);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_FILES);
  SetIdleHook(nullptr);
  SelectByWheel("ok.nc");
  Key(Key_Soft(1));
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
}

// A link in a listing (a USB disk's link to the NAND's files) is neither
// edited, opened as the program nor started: the refusal names it.
TEST_F(FileScreenTest, ALinkIsNeitherEditedNorOpenedNorRun) {
  Write("/mnt/nand1-1/victim.nc", "G0\n");
  fs::create_symlink(Host("/mnt/nand1-1/victim.nc"), Host("/local/l.nc"));
  EnterFiles();
  std::vector<int> boxes;
  SetIdleHook([&boxes] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxes.push_back(Popup_MessageBoxText());
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  SelectByWheel("l.nc");
  Key(Key_Soft(1));  // edit
  EXPECT_NE(Popup_Kind(), POPUP_EDITOR);
  SelectByWheel("l.nc");
  Key(GUI_KEY_ENTER);  // open as the program
  SelectByWheel("l.nc");
  Key(KEY_CYCLE_START);  // open and start its preview
  SetIdleHook(nullptr);
  EXPECT_EQ(boxes, (std::vector<int>{665, 665, 665}));
  EXPECT_STRNE(gProgramPath, "/local/l.nc");
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(RingLinesReading("T665 /local/l.nc (a link)"), 3);
  EXPECT_EQ(Read("/mnt/nand1-1/victim.nc"), "G0\n");
}

// A listed program swapped for a FIFO before Edit and Open: both are
// refused and named, and neither waits for a writer. (Were an open to
// block, the guard below would release it after 5 s by writing, and say so.)
TEST_F(FileScreenTest, AListedFileSwappedForAFifoIsNeitherEditedNorOpened) {
  Write("/local/f.nc", "G0\n");
  EnterFiles();
  SelectByWheel("f.nc");
  fs::remove(Host("/local/f.nc"));
  ASSERT_EQ(::mkfifo(Host("/local/f.nc").c_str(), 0600), 0);
  std::vector<int> boxes;
  SetIdleHook([&boxes] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxes.push_back(Popup_MessageBoxText());
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  std::atomic<bool> done{false};
  std::atomic<bool> blocked{false};
  std::thread guard([&] {
    const auto release = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done.load()) {
      if (std::chrono::steady_clock::now() >= release) {
        const int fd = ::open(Host("/local/f.nc").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          blocked = true;
          ::close(fd);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  Key(Key_Soft(1));  // edit
  const bool edited = Popup_Kind() == POPUP_EDITOR;
  SelectByWheel("f.nc");  // still listed: nothing refreshed the list
  Key(GUI_KEY_ENTER);     // open as the program
  done = true;
  guard.join();
  SetIdleHook(nullptr);
  EXPECT_FALSE(blocked.load()) << "an open waited for a writer";
  EXPECT_FALSE(edited);
  EXPECT_EQ(boxes, (std::vector<int>{665, 665}));
  EXPECT_STRNE(gProgramPath, "/local/f.nc");
  EXPECT_EQ(RingLinesReading("T665 /local/f.nc (a FIFO)"), 2);
}

// The column is the cursor's character in its line, counted from 1, in a
// font whose characters are wider than the kit's 8-pixel columns: typed
// characters, the line's end and a line further down.
TEST_F(FileScreenTest, EditorColumnCountsCharacters) {
  Write("/local/c.nc", "G1 X10 Y20\nM30\n");
  OpenInEditor("c.nc");
  Pass();
  EXPECT_EQ(ItemText(FILES_ID_COL), "Col 1");
  for (const int c : {'A', 'B', 'C'}) Key(c);
  Pass();
  EXPECT_EQ(ItemText(FILES_ID_COL), "Col 4") << "three characters typed at the line's start";
  Key(GUI_KEY_END);
  Pass();
  EXPECT_EQ(ItemText(FILES_ID_COL), "Col 14") << "behind ABC and the line's ten characters";
  Key(GUI_KEY_DOWN);
  Pass();
  EXPECT_EQ(ItemText(FILES_ID_LINE), "Line 2");
  EXPECT_EQ(ItemText(FILES_ID_COL), "Col 4") << "the end of M30";
}

TEST_F(FileScreenTest, EditorPagesByKeysAndKeepsEdits) {
  Write("/local/p.nc", Lines(40));
  OpenInEditor("p.nc");
  EXPECT_EQ(Softkey_GetMenu(), 3);
  EXPECT_FALSE(List().visible);
  EXPECT_EQ(ItemText(FILES_ID_NAME), "T953 p.nc");
  EXPECT_TRUE(Shown(FILES_ID_LINE));
  EXPECT_FALSE(Shown(FILES_ID_PATH));
  EXPECT_EQ(EditorText(), Lines(19).substr(0, Lines(19).size() - 1));
  // An edit on block 0, then Down past its last line shows block 1.
  Key('Q');
  for (int i = 0; i < 18; ++i) Key(GUI_KEY_DOWN);
  EXPECT_EQ(CursorLine(), 18);
  Key(GUI_KEY_DOWN);
  EXPECT_EQ(Editor_BlockIndex(), 1);
  EXPECT_EQ(EditorText().substr(0, 4), "N20\n");
  EXPECT_EQ(ItemText(FILES_ID_LINE), "Line 20");
  Key('R');
  // Up on block 1's first line: block 0, column 0 of its last line.
  Key(GUI_KEY_UP);
  EXPECT_EQ(Editor_BlockIndex(), 0);
  EXPECT_EQ(CursorLine(), 18);
  EXPECT_EQ(CursorCol(), 0);
  EXPECT_EQ(EditorText().substr(0, 3), "QN1");
  EXPECT_EQ(ItemText(FILES_ID_LINE), "Line 19");
  // A jog key's code types nothing.
  Key(Key_JogPlus(1));
  EXPECT_EQ(EditorText().substr(0, 3), "QN1");
  // Save and quit through the editor menu's first key.
  Key(Key_Soft(1));
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  std::string want = Lines(40);
  want.insert(0, "Q");
  want.insert(want.find("N20"), "R");
  EXPECT_EQ(Read("/local/p.nc"), want);
  EXPECT_TRUE(List().visible);
  EXPECT_EQ(Softkey_GetMenu(), SOFTKEY_MENU_FILES);
  EXPECT_FALSE(Shown(FILES_ID_LINE));
  EXPECT_TRUE(Shown(FILES_ID_PATH));
}

TEST_F(FileScreenTest, EditorPagingIsRefusedWhileAProgramRuns) {
  Write("/local/p.nc", Lines(40));
  OpenInEditor("p.nc");
  for (int i = 0; i < 18; ++i) Key(GUI_KEY_DOWN);
  gBlockStateLine = 19;  // the run's line, which the main loop follows: the cursor's
  gMachineMode = MODE_RUN;
  Key(GUI_KEY_DOWN);
  EXPECT_EQ(Editor_BlockIndex(), 0);
  gMachineMode = MODE_JOG;
  Key(GUI_KEY_DOWN);
  EXPECT_EQ(Editor_BlockIndex(), 1);
}

TEST_F(FileScreenTest, EditorSavesOnlyWritableAndToThePathOpened) {
  const std::string original = "G0 X1\r\nG1 Y2\r\n";
  Write("/local/p.nc", original);
  // Read-only: the save path writes nothing.
  OpenInEditor("p.nc");
  Key('Z');
  MULTIEDIT_SetReadOnly(Popup_EditorWidget(), 1);
  Key(Key_Soft(1));
  Pass();
  EXPECT_EQ(Read("/local/p.nc"), original);

  // The current program moved meanwhile (as the USB check may): the save
  // still goes to the file opened.
  OpenInEditor("p.nc");
  Key('Z');
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/other.nc");
  Key(Key_Soft(1));
  Pass();
  EXPECT_EQ(Read("/local/p.nc"), "Z" + original);
  EXPECT_FALSE(fs::exists(Host("/local/other.nc")));
}

TEST_F(FileScreenTest, AFailingSaveLeavesTheFileAndSaysSo) {
  const std::string original = Lines(3);
  Write("/local/p.nc", original);
  OpenInEditor("p.nc");
  Key('Z');
  int boxText = 0;
  SetIdleHook([&boxText] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxText = Popup_MessageBoxText();
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  {
    FileSizeLimit full(4);  // a full disk: the write fails even for root
    ASSERT_TRUE(full.Set());
    Key(Key_Soft(1));
    Pass();
  }
  EXPECT_EQ(boxText, TEXT_EDIT_SAVE_FAILED);
  EXPECT_EQ(Read("/local/p.nc"), original);
  // The editor stays with the text as typed and the cursor behind the "Z";
  // the ring line names the file and why.
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
  EXPECT_EQ(EditorText().rfind("Z", 0), 0u) << EditorText();
  EXPECT_EQ(MULTIEDIT_GetCursorCharPos(Popup_EditorWidget()), 1);
  EXPECT_NE(LastRingLine().find("/local/p.nc (File too large)"), std::string::npos) << LastRingLine();
  // Room again: the next save writes what was typed, and the editor closes.
  Key('Y');
  Key(Key_Soft(1));
  Pass();
  EXPECT_EQ(Read("/local/p.nc"), "ZY" + original);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
}

TEST_F(FileScreenTest, GotoLineAndEscapeOnAUsbFileDropsTheEdits) {
  Write("/local/p.nc", Lines(40));
  OpenInEditor("p.nc");
  Editor_GotoLine(20, 1);
  EXPECT_EQ(Editor_BlockIndex(), 1);
  EXPECT_EQ(CursorLine(), 0);
  EXPECT_EQ(MULTIEDIT_GetCursorCharPos(Popup_EditorWidget()), 3);  // end of "N20"
  EXPECT_EQ(ItemText(FILES_ID_LINE), "Line 20");
  Key('Z');
  FileMgr_SetDir("/local", STORAGE_USB);  // Escape on a USB file closes without asking
  PlugUsb();
  Key(GUI_KEY_ESCAPE);
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(Read("/local/p.nc"), Lines(40));
  EXPECT_EQ(Editor_FirstBlock(), nullptr);
}

TEST_F(FileScreenTest, ClosingTheEditorWithTheUsbDiskGoneShows139) {
  Write("/udisk-sda1/p.nc", Lines(2));
  PlugUsb();
  EnterFiles();
  Key(KEY_FILES_USB);
  Pass();
  OpenInEditor("p.nc");
  int boxText = 0;
  SetIdleHook([&boxText] {
    if (Popup_MessageBoxesOpen() > 0 && KitTest_PendingKeys() == 0) {
      boxText = Popup_MessageBoxText();
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
    }
  });
  UnplugUsb();
  Key(GUI_KEY_ESCAPE);
  Pass();
  EXPECT_EQ(boxText, 139);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(Read("/udisk-sda1/p.nc"), Lines(2));
}

std::string Fonts() {
  return KitTest_FontFingerprint({&FontGb24, &GUI_Font24_ASCII, &GUI_Font24B_ASCII});
}

void ExpectGolden(const std::string& name) {
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), name, Fonts());
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "") << name;
}

void SetMtime(const std::string& host, std::time_t t) {
  const timeval tv[2] = {{t, 0}, {t, 0}};
  ::utimes(host.c_str(), tv);
}

TEST_F(FileScreenTest, GoldenUsbListingWithTheStoragePanel) {
  constexpr std::time_t kMtime = 1709324100;  // 2024-03-01 20:15 UTC
  // One folder row ("..") and one file: the order within each pass is the
  // file system's, so the picture holds no two rows of one kind.
  Write("/udisk-sda1/part.nc", std::string(1023, 'x'));
  SetMtime(Host("/udisk-sda1/part.nc"), kMtime);
  SetMtime(Host("/"), kMtime);  // the parent that ".." shows
  PlugUsb();
  EnterFiles();
  Key(KEY_FILES_USB);
  Pass();
  ASSERT_EQ(Names(), (std::vector<std::string>{"..", "part.nc"}));
  EXPECT_EQ(List().rows[1][1], "1023 B");
  EXPECT_EQ(List().rows[1][2], "2024/03/02 04:15");
  // A fixed free space (the sandbox's own changes from run to run).
  TEXT_SetText(FileMgr_Item(FILES_ID_FREE), "1.00 GB");
  Pass();
  ExpectGolden("files_usb_listing");
}

TEST_F(FileScreenTest, GoldenEditorWithTheAxisSidePanel) {
  Write("/local/p.nc", "G0 X10 Y20\nG1 Z-1 F300\nM30\n");
  OpenInEditor("p.nc");
  Key(Key_Soft(6));  // teach-in: the axis side panel
  EXPECT_EQ(gEditorSidePanel.load(), 1);
  EXPECT_TRUE(Shown(FILES_ID_REL_VALUE_0 + 2));
  EXPECT_FALSE(Shown(FILES_ID_REL_VALUE_0 + 3));
  EXPECT_EQ(KitTest_Window(FileMgr_Item(FILES_ID_ABS_LETTER_0)).rect.y0, 317);
  Pass();
  ExpectGolden("files_editor_side_panel");
}

}  // namespace
