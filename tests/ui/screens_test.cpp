// Screens, status bar, softkey bar and softkey actions on the window kit:
// seven plain windows stand in for the screens, the neighbours are recording
// fakes, and everything is read back from the kit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/shell.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_softkeys.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_app_exit.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"
#include "ui/app_main.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

// Drives the real bars, menus, screen switch and main-loop pass, then checks two things: the state
// of the kit's widgets and the ordered log of calls that the fakes received. A test typically
// stages globals and a menu, empties the log with FakeCalls_Reset, triggers one action and
// compares what followed. Most of the state is global and outlives a test, so the fixture sets it
// again before each one. Language texts are replaced by their own numbers, which lets a label show
// directly which text entry was used. The last test compares the drawn bars with stored images.
extern NumberCallback gFakeNumberCallback;

namespace {

// Language texts "T<n>"; these base + 6 entries are empty, so their menus
// have no second page.
const std::set<int> kEmptyTexts = {306, 342, 390, 402, 414, 426, 438, 450, 462, 486, 518, 530, 542, 554};
// gLangTexts keeps raw pointers into these strings. A deque leaves its elements in place on
// push_back, while a vector would move them as it grows and leave the pointers to short texts
// dangling.
std::deque<std::string> gTextStore;

// Fixture that builds the windows and bars on a fresh kit session and offers readers that turn kit
// state into plain values for EXPECT_EQ. Code that changes a further global must reset it in SetUp
// or at the end of the test, otherwise later tests depend on the run order.
class ScreensTest : public KitSession {
 protected:
  // The order matters: the kit session comes first, the texts are filled before the bars are
  // created because the status bar already shows texts 0 and 20 after creation, and the call log
  // is emptied last so that no set-up call reaches a test.
  void SetUp() override {
    KitSession::SetUp();
    // The clock test expects a fixed local time string, so the zone is pinned; tzset makes the C
    // library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    VirtualClock_Reset();
    gTextStore.clear();
    for (int n = 0; n < 1000; ++n) {
      gTextStore.push_back(kEmptyTexts.count(n) ? std::string() : "T" + std::to_string(n));
      gLangTexts[static_cast<size_t>(n)].text = gTextStore.back().data();
    }
    // Height 509 from y 46 covers rows 46 to 554, so the windows end right above the softkey bar
    // at 555. They start hidden, which means a visible one was shown by the code under test.
    for (auto& w : gScreenWindow) w = WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    StatusBar_Create();
    Softkey_CreateBar();
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    // A test moves the text base of menu 2 to 572, so it is put back here for the tests that
    // follow.
    Softkey_SetTextBase(2, 324);
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    gSoftkeyPage = 0;
    gSoftkeySelected = -1;
    gAxisCount = 3;
    gFakeMachineBusy = 0;
    Popup_ResetState();
    gUsbCount = 0;
    FileMgr_ResetState();
    gFakeEditorWidget = 0;
    gFakeMessageBoxAnswer = 0;
    gFakeExitCalls = 0;
    Param_Set(242, 0.0);
    // With parameter 800 at 0 the zero-setting key brings up a message box instead of acting, so
    // the tests start from a nonzero value.
    Param_Set(800, 1.0);
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/a.nc");
    MainLoop_Reset();
    FakeCalls_Reset();
  }
  void TearDown() override {
    // The pointers lead into gTextStore, which the next SetUp clears; dropping them here keeps
    // them from outliving their strings.
    for (auto& t : gLangTexts) t.text = nullptr;
    KitSession::TearDown();
  }

  // Collects every visible screen rather than the first one, so a comparison with a single index
  // also proves that the other windows are hidden.
  static std::vector<int> Shown() {
    std::vector<int> v;
    for (int i = 0; i < SCREEN_COUNT; ++i)
      if (KitTest_Window(gScreenWindow[static_cast<size_t>(i)]).visible) v.push_back(i);
    return v;
  }
  static std::vector<std::string> Labels() {
    std::vector<std::string> v;
    for (WM_HWIN b : gSoftkeyButtons) v.push_back(KitTest_Window(b).text);
    return v;
  }
  // Six consecutive texts starting at n, for example T312 to T317 for 312, which is the label row
  // of one menu page.
  static std::vector<std::string> LabelsFrom(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < SOFTKEY_KEYS; ++i) v.push_back("T" + std::to_string(n + i));
    return v;
  }
  // The pressed key, -1 for none (-2 when more than one).
  static int Lit() {
    int lit = -1;
    // Once the result is -2 it stays there, because an index replaces only the initial -1.
    for (int i = 0; i < SOFTKEY_KEYS; ++i) {
      if (BUTTON_IsPressed(gSoftkeyButtons[static_cast<size_t>(i)])) lit = lit == -1 ? i : -2;
    }
    return lit;
  }
  static std::string Text(WM_HWIN h) { return KitTest_Window(h).text; }
  // Flattens the log into comparable pairs. Comparing the whole list checks names, arguments,
  // order and the absence of further calls at once, which FakeCalls_Count does not.
  static std::vector<std::pair<std::string, std::vector<double>>> Calls() {
    std::vector<std::pair<std::string, std::vector<double>>> v;
    for (const auto& c : gFakeCalls) v.emplace_back(c.name, c.args);
    return v;
  }
  using CallList = std::vector<std::pair<std::string, std::vector<double>>>;
};

// ---- Screen switch.

TEST_F(ScreensTest, ShowScreenFromTo) {
  struct Row {
    int from, to;
    int menu, lit;  // after the switch (menu 9 was shown before it)
    bool reset;     // MainScr_Reset and the encoder count 0
  };
  // Menu 9 with no lit key in a row means that the switch left the softkeys alone, as for 0 to 0
  // and 4 to 4. Moving between 4 and 5 in either direction gives menu 0 with key 4 lit, and
  // entering 0 from elsewhere also resets the main screen.
  const Row rows[] = {
      {-1, 0, 0, 0, true},  {0, 0, 9, -1, false}, {5, 4, 0, 4, false}, {4, 4, 9, -1, false},
      {4, 5, 0, 4, false},  {0, 1, 2, -1, false}, {0, 2, 7, -1, false}, {0, 3, 8, -1, false},
      {0, 6, 21, -1, false}, {3, 0, 0, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + "->" + std::to_string(r.to));
    // Really shows the starting screen, so that Shown() afterwards proves it was hidden again. For
    // -1 there is no window to show and only the index is set.
    if (r.from >= 0) App_ShowScreen(r.from);
    gScreenIndex = r.from;
    Softkey_SetMenu(9, -1);
    FakeCalls_Reset();
    App_ShowScreen(r.to);
    EXPECT_EQ(Shown(), std::vector<int>{r.to});
    EXPECT_EQ(gScreenIndex.load(), r.to);
    EXPECT_EQ(Softkey_GetMenu(), r.menu);
    EXPECT_EQ(Lit(), r.lit);
    EXPECT_EQ(FakeCalls_Count("MainScr_Reset"), r.reset ? 1 : 0);
    EXPECT_EQ(FakeCalls_Count("Io_SetEncoderCount"), r.reset ? 1 : 0);
    if (r.reset) {
      EXPECT_EQ(FakeCalls_LastArgs("Io_SetEncoderCount"), std::vector<double>{0});
    }
  }
}

TEST_F(ScreensTest, ScreenOutsideTheSevenChangesNothing) {
  App_ShowScreen(SCREEN_PARAMS);
  FakeCalls_Reset();
  // 7 is the first index past the last screen and -1 is the value held before the first switch.
  // Menu 7 belongs to the parameter screen and has to survive each refused call.
  for (int n : {7, -1, 100}) {
    App_ShowScreen(n);
    EXPECT_EQ(Shown(), std::vector<int>{SCREEN_PARAMS});
    EXPECT_EQ(gScreenIndex.load(), SCREEN_PARAMS);
    EXPECT_EQ(Softkey_GetMenu(), 7);
    EXPECT_TRUE(gFakeCalls.empty());
  }
}

// ---- Status bar.

TEST_F(ScreensTest, StatusBarFields) {
  struct Row {
    int x, w, maxChars;
    const GUI_FONT* font;
    int align;
  };
  // Neighbouring fields are two pixels apart: the first covers x 0 to 89 and the second starts at
  // 92, and so on up to the last, which ends at 1022. A changed width therefore needs the
  // following x values to move too.
  const Row rows[STATUS_FIELD_COUNT] = {
      {0, 90, 7, &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER},
      {92, 90, 5, &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER},
      {184, 336, 80, &FontGb24, GUI_TA_LEFT | GUI_TA_VCENTER},
      {522, 158, 20, &FontGb24, GUI_TA_HCENTER | GUI_TA_VCENTER},
      {682, 221, 20, &GUI_Font24_ASCII, GUI_TA_HCENTER | GUI_TA_VCENTER},
      {905, 118, 20, &FontGb24, GUI_TA_HCENTER | GUI_TA_VCENTER},
  };
  EXPECT_EQ(Text(gStatusBar[STATUS_MODE]), "T0");
  EXPECT_EQ(Text(gStatusBar[STATUS_RUN]), "T20");
  // Longer than the largest limit of 80, so the text is cut in every field.
  const std::string longText(90, 'p');
  const std::string twoByte = "\xB0\xA1";
  for (int i = 0; i < STATUS_FIELD_COUNT; ++i) {
    SCOPED_TRACE(i);
    const WM_HWIN h = gStatusBar[static_cast<size_t>(i)];
    const KitWinInfo info = KitTest_Window(h);
    const Row& r = rows[i];
    EXPECT_EQ(info.id, 256 + i);
    EXPECT_EQ(info.rect.x0, r.x);
    // Kit rectangles include their last pixel, hence the + 1 to get a width.
    EXPECT_EQ(info.rect.x1 - info.rect.x0 + 1, r.w);
    EXPECT_EQ(info.rect.y0, 0);
    EXPECT_EQ(info.rect.y1, 43);
    EXPECT_EQ(info.font, r.font);
    EXPECT_EQ(info.align, r.align);
    EXPECT_FALSE(info.enabled);
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.colors.at("bk.disabled"), 0xC0C0C0u);
    EXPECT_EQ(info.colors.at("text.disabled"), GUI_BLACK);
    EDIT_SetText(h, longText.c_str());
    EXPECT_EQ(Text(h), longText.substr(0, static_cast<size_t>(r.maxChars)));
    std::string many;
    // Each pair of bytes is one character, and the limit has to count characters, not bytes. For a
    // limit of 7 the field is given 10 pairs, 20 bytes, and must report 7 characters.
    for (int k = 0; k < r.maxChars + 3; ++k) many += twoByte;
    EDIT_SetText(h, many.c_str());
    EXPECT_EQ(EDIT_GetNumChars(h), r.maxChars);
    // The fields are disabled: the focus request returns 1 and the focus does not move there.
    EXPECT_EQ(WM_SetFocus(h), 1);
    EXPECT_FALSE(WM_HasFocus(h));
  }
}

// ---- Softkey bar.

TEST_F(ScreensTest, BarWidgets) {
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    const WM_HWIN h = n < 6 ? gSoftkeyButtons[static_cast<size_t>(n)] : n == 6 ? gSoftkeyPrev : gSoftkeyNext;
    const KitWinInfo info = KitTest_Window(h);
    // The six keys are 160 wide at a pitch of 161, leaving a one-pixel gap: key 0 covers 29 to 188
    // and key 5 covers 834 to 993. The two page keys of width 29 fill the ends, 0 to 28 and 995 to
    // 1023.
    const int x = n < 6 ? 29 + 161 * n : n == 6 ? 0 : 995;
    const int w = n < 6 ? 160 : 29;
    EXPECT_EQ(info.kind, "BUTTON");
    EXPECT_EQ(info.id, 368 + n);
    EXPECT_EQ(info.rect.x0, x);
    EXPECT_EQ(info.rect.x1 - x + 1, w);
    EXPECT_EQ(info.rect.y0, 555);
    EXPECT_EQ(info.rect.y1, 598);
    EXPECT_TRUE(info.visible);
    EXPECT_TRUE(info.stayOnTop);
    EXPECT_EQ(info.font, &FontGb24);
    EXPECT_EQ(info.colors.at("text.pressed"), 0xFFFFFFu);
    EXPECT_EQ(info.colors.at("bk.pressed"), 0x004080u);
    EXPECT_EQ(info.colors.at("bk.unpressed"), 0xF0F0F0u);
  }
}

TEST_F(ScreensTest, SetMenuLabelsLitKeyAndPageGlyphs) {
  // Cell 7 lies on the second page, so it is remembered as selected while no key of page 0 is lit.
  // After the page change it appears as key 7 - 6 = 1, and the labels start at 312 + 6 = 318.
  Softkey_SetMenu(1, 7);
  EXPECT_EQ(Labels(), LabelsFrom(312));
  EXPECT_EQ(Lit(), -1);
  EXPECT_EQ(Softkey_GetSelected(), 7);
  EXPECT_EQ(Text(gSoftkeyNext), "\xD3\xD3");
  EXPECT_EQ(Text(gSoftkeyPrev), "\xC9\xD1");
  // The page key shows page 1 with cell 7 lit; again back to page 0.
  Softkey_TogglePage(1);
  EXPECT_EQ(gSoftkeyPage.load(), 1);
  EXPECT_EQ(Labels(), LabelsFrom(318));
  EXPECT_EQ(Lit(), 1);
  EXPECT_EQ(Text(gSoftkeyNext), "\xD3\xD3");
  // A zero argument leaves the page as it is; only the following call with 1 turns it back.
  Softkey_TogglePage(0);
  EXPECT_EQ(gSoftkeyPage.load(), 1);
  Softkey_TogglePage(1);
  EXPECT_EQ(gSoftkeyPage.load(), 0);
  EXPECT_EQ(Labels(), LabelsFrom(312));

  Softkey_SetMenu(0, 0);
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(Text(gSoftkeyPrev), "");
  EXPECT_EQ(Text(gSoftkeyNext), "");  // text 306 is empty

  // Text 486 empty: no second page although cells 6 and 7 hold actions.
  Softkey_SetMenu(16, -1);
  Softkey_TogglePage(1);
  EXPECT_EQ(gSoftkeyPage.load(), 0);
  EXPECT_EQ(Labels(), LabelsFrom(480));
  EXPECT_EQ(Text(gSoftkeyNext), "");

  Softkey_SetTextBase(2, 572);
  Softkey_SetMenu(2, -1);
  EXPECT_EQ(Labels(), LabelsFrom(572));
}

TEST_F(ScreensTest, SetMenuLetsTheOwningScreenLayOutItsPanel) {
  const std::set<int> mainMenus = {0, 1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27};
  for (int m = 0; m < SOFTKEY_MENU_COUNT; ++m) {
    SCOPED_TRACE(m);
    FakeCalls_Reset();
    Softkey_SetMenu(m, -1);
    EXPECT_EQ(Softkey_GetMenu(), m);
    // The expected list stays empty for menus 4 to 10 and 21, so those must not call a neighbour
    // at all.
    CallList want;
    if (mainMenus.count(m)) want = {{"MainScr_SwitchPanel", {double(m)}}};
    if (m == 2 || m == 3) want = {{"FileMgr_LabelStorageKey", {double(m)}}};
    EXPECT_EQ(Calls(), want);
  }
  Softkey_SetMenu(7, 2);
  // Both numbers lie just outside the menus 0 to 27. The lit key is passed as 0 while key 2 is
  // lit, so even a partly executed call would show.
  for (int m : {-1, 28}) {
    FakeCalls_Reset();
    Softkey_SetMenu(m, 0);
    EXPECT_EQ(Softkey_GetMenu(), 7);
    EXPECT_EQ(Lit(), 2);
    EXPECT_TRUE(gFakeCalls.empty());
  }
}

TEST_F(ScreensTest, DispatchRunsTheCellOfTheShownPage) {
  Softkey_SetMenu(11, -1);
  FakeCalls_Reset();
  Softkey_Dispatch(1, 1);  // empty cell
  EXPECT_TRUE(gFakeCalls.empty());
  Softkey_TogglePage(1);
  // Key 0 on page 1 stands for cell 0 + 6, and the action receives that cell number, not the key
  // number.
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(Calls(), (CallList{{"Probe_Command", {6}}}));
  FakeCalls_Reset();
  // Keys 6 and -1 lie outside the six keys, and state 0 is a release; none of them may run the
  // cell.
  Softkey_Dispatch(6, 1);
  Softkey_Dispatch(-1, 1);
  Softkey_Dispatch(0, 0);
  EXPECT_TRUE(gFakeCalls.empty());
  Softkey_Dispatch(0, 2);  // a repeat acts like a press
  EXPECT_EQ(FakeCalls_Count("Probe_Command"), 1);
  // With no menu chosen there is no table row to look up, so the dispatch has to stop before
  // indexing with -1.
  gSoftkeyMenu = -1;  // before start-up
  FakeCalls_Reset();
  Softkey_Dispatch(0, 1);
  EXPECT_TRUE(gFakeCalls.empty());
}

// ---- Actions.

TEST_F(ScreensTest, AxisMapping) {
  struct Row {
    int axes, menu, key;
    const char* call;
    int arg;
  };
  // The argument depends on the axis count: key 5 yields 3 on a three-axis machine but 5 on a
  // five-axis one, and key 4 yields -1 and 4. Menu 14 key 4 ends in a different call that takes
  // -1.
  const Row rows[] = {
      {3, 12, 0, "Homing_GoToZero", 0},  {3, 12, 5, "Homing_GoToZero", 3},  {3, 12, 4, "Homing_GoToZero", -1},
      {3, 12, 3, "Homing_GoToZero", -1}, {5, 12, 4, "Homing_GoToZero", 4},  {5, 12, 5, "Homing_GoToZero", 5},
      {3, 13, 5, "Homing_RunAxis", 3},   {4, 14, 4, "Homing_SetWorkZeroAll", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.menu) + "/" + std::to_string(r.key) + " on " + std::to_string(r.axes));
    gAxisCount = r.axes;
    Softkey_SetMenu(r.menu, -1);
    FakeCalls_Reset();
    Softkey_Dispatch(r.key, 1);
    EXPECT_EQ(Calls(), (CallList{{r.call, {double(r.arg)}}}));
  }
}

// Every cell of every menu with a busy and with an idle machine: which act.
TEST_F(ScreensTest, BusyRefusesExactlyTheIdleOnlyCells) {
  // Pairs of menu and cell, not key: cells 6 and up are on the second page, so {1, 10} is key 4 of
  // page 1.
  const std::set<std::pair<int, int>> actWhenBusy = {
      {0, 0},  {0, 3},  {0, 4},  {1, 0},  {1, 6},  {1, 10}, {1, 11}, {3, 0},  {3, 1},  {3, 2},  {3, 3},
      {3, 5},  {7, 0},  {7, 1},  {7, 2},  {7, 3},  {8, 0},  {8, 1},  {8, 3},  {9, 0},  {9, 1},  {9, 2},
      {9, 3},  {9, 4},  {9, 5},  {16, 0}, {16, 1}, {16, 2}, {21, 1}, {21, 3}, {21, 4}};
  // Cells with an action that does nothing for its index.
  const std::set<std::pair<int, int>> neverAct = {{3, 4}, {16, 3}, {16, 4}, {16, 5}, {16, 6}, {16, 7}};
  for (int busy : {1, 0}) {
    for (int m = 0; m < SOFTKEY_MENU_COUNT; ++m) {
      for (int c = 0; c < SOFTKEY_CELLS; ++c) {
        SCOPED_TRACE("busy " + std::to_string(busy) + " menu " + std::to_string(m) + " cell " + std::to_string(c));
        // The previous cell may have changed the screen, popup or menu, so all of them are staged
        // again. The busy flag is raised only after that and thus applies to the dispatch alone.
        gFakeMachineBusy = 0;
        gScreenIndex = SCREEN_MAIN;
        Popup_StageKind(POPUP_NONE);
        Softkey_SetMenu(m, -1);
        // Written directly because TogglePage refuses menus without second-page text, such as menu
        // 16, whose cells 6 and 7 would then stay unreached. Cell 8, for example, becomes page 1,
        // key 2.
        gSoftkeyPage = c / SOFTKEY_KEYS;
        gFakeMachineBusy = busy;
        FakeCalls_Reset();
        Softkey_Dispatch(c % SOFTKEY_KEYS, 1);
        // Any trace counts as acting: a logged call, another menu, a selected key, another screen
        // or a popup. A new action that leaves none of these would be taken for a refused one.
        const bool acted = !gFakeCalls.empty() || Softkey_GetMenu() != m || Softkey_GetSelected() != -1 ||
                           gScreenIndex.load() != SCREEN_MAIN || Popup_Kind() != POPUP_NONE;
        // Taken from the production table, so a newly filled cell is expected to act when idle,
        // and to be refused when busy unless it is added to the set above.
        const bool filled = gSoftkeyMenus[static_cast<size_t>(m)].cells[static_cast<size_t>(c)] != nullptr;
        const bool want = filled && !neverAct.count({m, c}) && (busy == 0 || actWhenBusy.count({m, c}));
        EXPECT_EQ(acted, want);
      }
    }
  }
}

TEST_F(ScreensTest, GoMainAndToggleGraphics) {
  App_ShowScreen(SCREEN_MAIN);
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(Softkey_GetMenu(), 1);
  Softkey_SetMenu(0, 0);
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(Softkey_GetMenu(), 1);
  EXPECT_EQ(Lit(), -1);
  // From another screen: the production screen with menu 0, key 0 lit.
  App_ShowScreen(SCREEN_SYSTEM);
  // The system screen brings its own menu 21, and the dispatch looks up the shown menu, so menu 0
  // has to be set first.
  Softkey_SetMenu(0, -1);
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(Softkey_GetMenu(), 0);
  EXPECT_EQ(Lit(), 0);

  // The view switch is stored in place: only the setting file's eight bytes
  // of parameter 242 change.
  std::vector<uint8_t> before(SETTING_FILE_SIZE);
  // Values step by 7 and wrap at 256, so neighbouring bytes differ and a shifted or rewritten file
  // does not pass for the old one.
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i * 7);
  WriteBytes(SETTING_FILE_PATH, before);
  Softkey_SetMenu(1, -1);
  FakeCalls_Reset();
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(Param_Get(242), 1.0);
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(FakeCalls_Count("MainScr_AxisRows"), 1);
  const std::vector<uint8_t> after = ReadBytes(SETTING_FILE_PATH);
  ASSERT_EQ(after.size(), before.size());
  double stored = 0;
  // Parameters are stored as eight-byte doubles in index order: 242 * 8 = 1936, and the value ends
  // before 1944. The size check above guards this read.
  std::memcpy(&stored, after.data() + 1936, sizeof stored);
  EXPECT_EQ(stored, 1.0);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i < 1936 || i >= 1944) {
      ASSERT_EQ(after[i], before[i]) << i;
    }
  }
  // The same key switches back: the parameter returns to 0, the light goes out and the file
  // follows.
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(Param_Get(242), 0.0);
  EXPECT_EQ(Lit(), -1);
  std::memcpy(&stored, ReadBytes(SETTING_FILE_PATH).data() + 1936, sizeof stored);
  EXPECT_EQ(stored, 0.0);
}

TEST_F(ScreensTest, SetZeroWithoutToolAndMdiUnderAPopup) {
  Param_Set(800, 0.0);
  Softkey_SetMenu(14, -1);
  FakeCalls_Reset();
  Softkey_Dispatch(2, 1);
  EXPECT_EQ(Calls(), (CallList{{"Popup_MessageBox", {858}}}));
  Softkey_SetMenu(20, -1);
  // An open popup blocks the key without a trace; after it is gone the same press reaches the main
  // screen.
  Popup_StageKind(POPUP_NUMBER);
  FakeCalls_Reset();
  Softkey_Dispatch(3, 1);
  EXPECT_TRUE(gFakeCalls.empty());
  Popup_StageKind(POPUP_NONE);
  Softkey_Dispatch(3, 1);
  EXPECT_EQ(Calls(), (CallList{{"MainScr_RunMdiLine", {3}}}));
}

TEST_F(ScreensTest, EditorMenu) {
  // A real kit widget takes the editor's place because its focus and read-only state are read back
  // below; SetUp leaves the handle at 0.
  gFakeEditorWidget = MULTIEDIT_CreateEx(0, 46, 600, 400, 0, WM_CF_SHOW, 0, 400, 1000, "G1 X1\nG1 X2\n");
  Softkey_SetMenu(3, -1);
  FakeCalls_Reset();
  Softkey_Dispatch(4, 1);
  EXPECT_TRUE(gFakeCalls.empty());
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);

  // Read-only: the go-to-line key only relights the menu and refocuses.
  MULTIEDIT_SetReadOnly(gFakeEditorWidget, 1);
  // Key 2 is lit on purpose so that its going dark proves the menu was set anew. The storage label
  // call in the log comes from the same relighting.
  Softkey_SetMenu(3, 2);
  FakeCalls_Reset();
  Softkey_Dispatch(1, 1);
  EXPECT_EQ(Calls(), (CallList{{"FileMgr_LabelStorageKey", {3}}}));
  EXPECT_EQ(Lit(), -1);
  EXPECT_TRUE(WM_HasFocus(gFakeEditorWidget));
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);

  MULTIEDIT_SetReadOnly(gFakeEditorWidget, 0);
  // Focus and popup state are cleared so that the later checks can only be met by the number
  // callback.
  WM_SetFocus(0);
  Popup_StageKind(POPUP_NONE);
  FakeCalls_Reset();
  Softkey_Dispatch(1, 1);
  EXPECT_EQ(FakeCalls_LastArgs("Popup_OpenNumber"),
            (std::vector<double>{0, 0, 1, 1, 9999999, 3, 9, 60, 521, 197, 33}));
  EXPECT_EQ(gFakeNumberCallback, &Softkey_GotoLineCb);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  gFakeNumberCallback(1, 12.9, 0);
  EXPECT_EQ(FakeCalls_LastArgs("Editor_GotoLine"), (std::vector<double>{12, 1}));
  EXPECT_TRUE(WM_HasFocus(gFakeEditorWidget));
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);

  // Program on a USB disk that went away: the editor closes unsaved.
  FileMgr_SetDir("/udisk-sda1", STORAGE_USB);
  Popup_StageKind(POPUP_NONE);
  FakeCalls_Reset();
  // The USB count is still 0 from SetUp, so the directory set above has no disk behind it. The
  // order counts: the save-quit call comes before the new editor state.
  Softkey_Dispatch(0, 1);
  EXPECT_EQ(FakeCalls_Names({"Editor_SaveQuit", "Popup_SetEditorState"}),
            (std::vector<std::string>{"Editor_SaveQuit", "Popup_SetEditorState"}));
  EXPECT_EQ(FakeCalls_LastArgs("Popup_SetEditorState"), std::vector<double>{POPUP_CANCEL});
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
}

// ---- Screen choice: the file manager's directory from the program path.

TEST_F(ScreensTest, GoFilesChoosesStorageAndDirectory) {
  WriteFile("/sys/class/net/eth0/carrier", "1\n");
  struct Row {
    const char* path;
    int link, usb;
    const char* dir;
    int storage;
    bool mount;
  };
  // A directory is kept only when its storage can be reached: a share path needs the link and a
  // disk path needs a USB disk, otherwise the result is /local. A bare file name has no directory
  // and ends there too.
  const Row rows[] = {
      {"a.nc", 1, 1, "/local", STORAGE_LOCAL, false},
      {"/local/sub/a.nc", 1, 1, "/local/sub", STORAGE_LOCAL, false},
      {"/share/x/a.nc", 0, 1, "/local", STORAGE_LOCAL, false},
      {"/share/x/a.nc", 1, 0, "/share/x", STORAGE_SHARE, true},
      {"/udisk-sda1/p/a.nc", 1, 0, "/local", STORAGE_LOCAL, false},
      {"/udisk-sda1/p/a.nc", 0, 1, "/udisk-sda1/p", STORAGE_USB, false},
  };
  // The fourth line comes back as the host in the mount command, so the carriage returns must not
  // end up inside the quoted word.
  WriteFile("/mnt/nand1-1/network.conf", "pass\r\n10.0.0.2\r\n10.0.0.3\r\nnas-1.local\r\n");
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " link " + std::to_string(r.link) + " usb " + std::to_string(r.usb));
    // The shell log is appended across rows, so it is removed first and the lines read below
    // belong to this row.
    std::remove(Shell_LogPath().c_str());
    Param_Set(PARAM_NET_MODE, r.link);
    gUsbCount = r.usb;
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, r.path);
    // The previous row ended on the file screen; key 1 has to be pressed from the main screen with
    // menu 0 again.
    gScreenIndex = SCREEN_MAIN;
    Softkey_SetMenu(0, 0);
    FakeCalls_Reset();
    Softkey_Dispatch(1, 1);
    EXPECT_STREQ(FileMgr_CurrentDir(), r.dir);
    EXPECT_EQ(FileMgr_Storage(), r.storage);
    EXPECT_EQ(gScreenIndex.load(), SCREEN_FILES);
    EXPECT_EQ(Calls(), (CallList{{"FileMgr_SetSubState", {6}}}));
    std::ifstream log(Shell_LogPath());
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) lines.push_back(l);
    if (!r.mount) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    // Host and share name each one quoted word; no password on the line.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix, leaving the rest of the mount options open. T806
    // is the language text used as share name.
    EXPECT_EQ(lines[0].rfind("mount -t cifs //'nas-1.local'/'T806' ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find("password"), std::string::npos);
    EXPECT_EQ(ReadText("/etc/share-credentials"), "username=root\npassword=\n");
    struct stat st{};
    ASSERT_EQ(stat(Host("/etc/share-credentials").c_str(), &st), 0);
    // st_mode also carries the file type, so the mask leaves the permission bits: read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// ---- Software update.

TEST_F(ScreensTest, InstallUpdate) {
  Softkey_SetMenu(21, -1);
  gFakeMessageBoxAnswer = 1;  // Cancel
  Softkey_Dispatch(2, 1);
  EXPECT_EQ(FakeCalls_Count("Io_SetDriverSwitch"), 0);
  gFakeMessageBoxAnswer = 0;
  gFakeMachineBusy = 1;  // a run would end mid-way
  FakeCalls_Reset();
  Softkey_Dispatch(2, 1);
  EXPECT_TRUE(gFakeCalls.empty());
  gFakeMachineBusy = 0;
  Softkey_Dispatch(2, 1);  // no USB disk: the drivers go off, the process goes on
  EXPECT_EQ(FakeCalls_Names({"Popup_MessageBox", "Io_SetDriverSwitch"}),
            (std::vector<std::string>{"Popup_MessageBox", "Io_SetDriverSwitch"}));
  EXPECT_EQ(FakeCalls_LastArgs("Io_SetDriverSwitch"), std::vector<double>{0});
  EXPECT_EQ(gFakeExitCalls.load(), 0);

  // The blank and the apostrophe in the mount name check that the path survives every step of the
  // copy unchanged.
  WriteFile("/udisk-it's 1/install/parse", "new program");
  // Files from the CAM folder arrive directly in the target directory, without a subfolder.
  WriteFile("/udisk-it's 1/install/CAM/post.cfg", "post");
  // A link on the disk never brings another file of the machine in.
  WriteFile("/share/credentials", "username=root");
  std::filesystem::create_symlink(Host("/share/credentials"), Host("/udisk-it's 1/install/cred"));
  Fmt_CopyTo(gUsbMounts[0], sizeof gUsbMounts[0], "/udisk-it's 1");
  gUsbCount = 1;
  // The counter may already be above zero, so only its growth during the install is checked.
  const long syncs = Sys_SyncCount();
  Softkey_Dispatch(2, 1);
  EXPECT_EQ(ReadText("/mnt/nand1-1/parse"), "new program");
  EXPECT_EQ(ReadText("/mnt/nand1-1/post.cfg"), "post");
  // symlink_status does not follow links, so a copied link would be found even if its target were
  // missing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Host("/mnt/nand1-1/cred"))));
  EXPECT_GT(Sys_SyncCount(), syncs);
  EXPECT_EQ(gFakeExitCalls.load(), 1);
  EXPECT_EQ(gFakeExitCode.load(), 0);
}

// ---- Main loop pass.

TEST_F(ScreensTest, PassTitleFollowsTheScreen) {
  struct Row {
    int screen;
    const char* title;
  };
  // Titles do not simply follow the index: screen 5 has T304, while 4 and 6 share T305.
  const Row rows[] = {{5, "T304"}, {6, "T305"}, {4, "T305"}, {0, "T300"}, {1, "T301"}, {2, "T302"}, {3, "T303"}};
  for (const Row& r : rows) {
    gScreenIndex = r.screen;
    MainLoop_Pass();
    EXPECT_EQ(Text(gStatusBar[STATUS_TITLE]), r.title) << r.screen;
  }
  // Written only on change.
  EDIT_SetText(gStatusBar[STATUS_TITLE], "x");
  MainLoop_Pass();
  EXPECT_EQ(Text(gStatusBar[STATUS_TITLE]), "x");
}

TEST_F(ScreensTest, PassShowsTheAccessLevelWhenItChanges) {
  gAccessLevel = -1;
  MainLoop_Pass();
  EXPECT_EQ(Text(gStatusBar[STATUS_ACCESS]), "T942");
  for (int level : {2, 0, 1}) {
    gAccessLevel = level;
    MainLoop_Pass();
    // The text number is 943 plus the level, which also explains T942 for -1. The levels run 2, 0,
    // 1 so that both a fall and a rise are seen.
    EXPECT_EQ(Text(gStatusBar[STATUS_ACCESS]), "T" + std::to_string(943 + level));
  }
  EDIT_SetText(gStatusBar[STATUS_ACCESS], "x");  // unchanged level: not rewritten
  MainLoop_Pass();
  EXPECT_EQ(Text(gStatusBar[STATUS_ACCESS]), "x");
  // SetUp does not touch the access level, so it is put back here.
  gAccessLevel = -1;
}

TEST_F(ScreensTest, PassRunsTheShownScreensUpdateOrThePopupPoll) {
  const char* updates[SCREEN_COUNT] = {"MainScr_Update", "FileMgr_Update", "ParamScr_Update", "PortScr_Update",
                                       "TrailScr_Update", "MsgScr_Update", "SysScr_Update"};
  const std::vector<std::string> all = {"MainScr_Update",  "FileMgr_Update", "ParamScr_Update",
                                        "PortScr_Update",  "TrailScr_Update", "MsgScr_Update",
                                        "SysScr_Update",   "Popup_Poll",      "PortScr_PollLamps"};
  for (int popup : {POPUP_NONE, POPUP_CHOICE}) {
    for (int s = -1; s < SCREEN_COUNT; ++s) {
      SCOPED_TRACE("screen " + std::to_string(s) + " popup " + std::to_string(popup));
      gScreenIndex = s;
      Popup_StageKind(popup);
      FakeCalls_Reset();
      MainLoop_Pass();
      std::vector<std::string> want;
      // An open popup takes the place of the screen's update, but the lamp poll of the port screen
      // runs either way and comes after it. Index -1 has no update at all.
      if (popup != POPUP_NONE) want.push_back("Popup_Poll");
      else if (s >= 0) want.push_back(updates[s]);
      if (s == SCREEN_PORTS) want.push_back("PortScr_PollLamps");
      EXPECT_EQ(FakeCalls_Names(all), want);
    }
  }
}

TEST_F(ScreensTest, PassShowsClockAndProgramEveryTenthPass) {
  VirtualClock_SetWall(1'700'000'000);  // 2023-11-14 22:13:20 UTC
  MainLoop_Pass();
  char clock[CLOCK_TEXT_SIZE];
  App_CopyClockText(clock);
  EXPECT_STREQ(clock, "2023/11/14 22:13:20");
  EXPECT_EQ(Text(gStatusBar[STATUS_CLOCK]), "2023/11/14 22:13:20");
  EXPECT_EQ(Text(gStatusBar[STATUS_PROGRAM]), "/local/a.nc");
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/b.nc");
  // The first pass writes the fields, and these nine, passes 2 to 10, must leave the old name
  // standing. Pass 11 is the next one that writes.
  for (int i = 1; i < 10; ++i) MainLoop_Pass();
  EXPECT_EQ(Text(gStatusBar[STATUS_PROGRAM]), "/local/a.nc");
  MainLoop_Pass();
  EXPECT_EQ(Text(gStatusBar[STATUS_PROGRAM]), "/local/b.nc");
}

// ---- Desktop window.

TEST_F(ScreensTest, DesktopHandsKeysOnAndSwitchesTheDriversOnAtAPress) {
  GUI_StoreKeyMsg(400, 1);
  GUI_StoreKeyMsg(400, 2);
  GUI_StoreKeyMsg(400, 0);
  // One round for each stored message: press, repeat and release. The drivers are switched on
  // before the press is handed on, and not again for the other two.
  for (int i = 0; i < 3; ++i) GUI_Exec();
  EXPECT_EQ(Calls(), (CallList{{"Io_SetDriverSwitch", {1}},
                               {"KeyCmd_Dispatch", {400, 1}},
                               {"KeyCmd_Dispatch", {400, 2}},
                               {"KeyCmd_Dispatch", {400, 0}}}));
}

// ---- Goldens.

TEST_F(ScreensTest, GoldenBars) {
  // The clock and the run state are part of the picture, so both are fixed to keep the pixels the
  // same on each run.
  VirtualClock_SetWall(1'700'000'000);
  Test_SetRunState(RunState::Idle);  // idle: the run field reads text 20
  App_ShowScreen(SCREEN_MAIN);
  MainLoop_Pass();
  const std::string fonts = KitTest_FontFingerprint({&FontGb24, &GUI_Font24_ASCII});
  auto check = [&](const char* name) {
    KitImage top = KitTest_Capture(0, 0, 1024, 44);
    KitImage bottom = KitTest_Capture(0, 555, 1024, 44);
    // Both strips are 1024 wide and 44 high, so appending the lower pixels to the upper ones gives
    // a valid image of 88 rows.
    KitImage both{1024, 88, {}};
    both.px = top.px;
    both.px.insert(both.px.end(), bottom.px.begin(), bottom.px.end());
    const std::string r = KitTest_ComparePng(both, name, fonts);
    // GTEST_SKIP returns from the lambda only, so the test body goes on to the next check.
    if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
    EXPECT_EQ(r, "") << name;
  };
  check("screens_bars_menu0");
  Softkey_SetMenu(1, -1);
  Softkey_TogglePage(1);
  MainLoop_Pass();
  check("screens_bars_menu1_page1");
}

}  // namespace
