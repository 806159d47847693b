// Screen 2 driven by keys through the whole interface: keys are stored in
// the kit, delivered to the desktop and the key handler; the main loop runs
// the parameter screen's update or the real pop-ups' poll. A level-2
// parameter asks for the level-2 password in a masked prompt, the password
// raises the level (status bar), and the next Enter changes the value into
// table and setting file. No secret reaches the output, the ring or the
// pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/kit/kit_font.h"
#include "screens/management/param_screen.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// The index is the access level, 0 to 2. All three have six digits, so the masked prompt can be
// compared with another six-digit text.
constexpr const char* kPasswords[3] = {"135791", "246802", "975310"};
constexpr int kPromptId = 2258;
constexpr int kEditId = 2261;

// A deque, because push_back at its end leaves the stored strings where they are. The tables keep
// raw pointers into them, and a growing vector would move short strings together with their inline
// buffers.
std::deque<std::string> gStrings;
char* Keep(const std::string& s) {
  gStrings.push_back(s);
  return gStrings.back().data();
}

class ParamKeysTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    gStrings.clear();
    // Text n reads "T" plus n, so a window text in an expectation names the text number it came
    // from: "T925" is text 925.
    for (int n = 0; n < 1000; ++n) gLangTexts[static_cast<size_t>(n)].text = Keep("T" + std::to_string(n));
    for (auto& r : gParamTable) {
      r.value = 0.0;
      r.group = r.level = r.axis = 0;
      r.kind = PARAM_KIND_INT;
      r.min = r.max = 0;
      r.name = r.unit = r.desc = nullptr;
    }
    // These three give five list rows: header 0, Count 1, Gain 2, header 3, service code 4. The
    // lower limit stays at the 0 set by the loop above.
    struct P {
      int n, group, kind, level;
      double max, value;
      const char* name;
    } params[] = {{1, 1, PARAM_KIND_INT, 0, 100, 3, "Count"},
                  {10, 1, PARAM_KIND_REAL, 2, 10, 1, "Gain"},
                  {270, 2, PARAM_KIND_INT, 2, 999999, 0, "Service code"}};
    for (const P& p : params) {
      ParamRecord& r = gParamTable[static_cast<size_t>(p.n)];
      r.group = p.group;
      r.kind = p.kind;
      r.level = p.level;
      r.max = p.max;
      r.value = p.value;
      r.name = Keep(p.name);
      r.unit = Keep("");
      r.desc = Keep("");
    }
    // Must follow the loops above, which put 0 into the value of each record.
    Param_Set(PARAM_SERVICE_CODE, Build_ServiceCode());
    for (int l = 0; l < 3; ++l) std::strcpy(gAccessPasswords[l], kPasswords[l]);
    // -1 lies below level 0, so even a level-0 parameter's check can tell that nobody has logged
    // in. The status bar shows text 943 + level: 942 now, 945 at level 2.
    gAccessLevel = -1;
    gAxisCount = 3;
    gMachineMode = MODE_JOG;
    gProgramRunning = 0;
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);  // idle: the screen keys act
    Popup_ResetState();
    gKeypadPresent = 0;
    ParamScr_ResetState();
    Io_SetEncoderCount(0);
    KIT_SetEncoderHook(Io_SetEncoderCount);
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    TEXT_SetDefaultFont(&FontGb24);
    EDIT_SetDefaultFont(&FontGb24);
    WINDOW_SetDefaultBkColor(GUI_BLACK);
    StatusBar_Create();
    Softkey_CreateBar();
    // Just the parameter screen is real here. The other indexes get empty hidden windows, so each
    // screen number has a window handle.
    for (int s = 0; s < SCREEN_COUNT; ++s)
      gScreenWindow[static_cast<size_t>(s)] =
          s == SCREEN_PARAMS ? ParamScr_Create() : WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    Popup_CreateTextFrame();
    Keypad_Create();
    Popup_CreateWidgets();
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    App_ShowScreen(SCREEN_MAIN);
    MainLoop_Reset();
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    ParamScr_ResetState();
    gAccessLevel = -1;
    // The texts point into gStrings, which the next SetUp empties, so the pointers must not
    // outlive this test.
    for (auto& t : gLangTexts) t.text = nullptr;
    KitSession::TearDown();
  }

  // Press and release are stored first, then the kit runs until it has nothing left to do, and
  // only then does the main loop pass. A request set by the key handler is therefore served within
  // the same call.
  static void Key(int code) {
    GUI_StoreKeyMsg(code, 1);
    GUI_StoreKeyMsg(code, 0);
    while (GUI_Exec() != 0) {
    }
    MainLoop_Pass();
  }
  static void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) Key(*p);
  }
  static void Pass() { MainLoop_Pass(); }
  static WM_HWIN FrameItem(int id) { return WM_GetDialogItem(Popup_TextFrame(), id); }
  static std::string EditText() {
    char buf[80] = {};
    EDIT_GetText(FrameItem(kEditId), buf, sizeof buf);
    return buf;
  }
  // The rectangle's corners are both inside the window, hence the + 1: x0 = 10 and x1 = 19 span
  // ten pixels.
  static KitImage EditPixels() {
    const KitWinInfo e = KitTest_Window(FrameItem(kEditId));
    return KitTest_Capture(e.rect.x0, e.rect.y0, e.rect.x1 - e.rect.x0 + 1, e.rect.y1 - e.rect.y0 + 1);
  }
};

TEST_F(ParamKeysTest, LoginByKeysThenTheValueChange) {
  // Capturing starts before the first key, so the search for secrets at the end covers the output
  // of the whole session.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Key(KEY_SCREEN_PARAMS);
  Pass();
  ASSERT_EQ(gScreenIndex.load(), SCREEN_PARAMS);
  EXPECT_EQ(KitTest_Window(gStatusBar[STATUS_ACCESS]).text, "T942");
  gDriverEncoderCount = 2;  // the handwheel onto "Gain" (level 2)
  Pass();
  ASSERT_EQ(LISTVIEW_GetSel(ParamScr_List()), 2);

  Key(GUI_KEY_ENTER);
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  EXPECT_EQ(KitTest_Window(FrameItem(kPromptId)).text, "T925");
  // The edit holds what is typed; its pixels show masks only, the same for
  // any text of the same length.
  Type("123456");
  EXPECT_EQ(EditText(), "123456");
  EXPECT_EQ(KitTest_Window(FrameItem(kEditId)).text, "******");
  while (GUI_Exec() != 0) {
  }
  // The reference picture is taken after the kit has finished painting. The wrong digits are then
  // deleted one by one and the real password typed, so both pictures show six characters.
  const KitImage other = EditPixels();
  for (int i = 0; i < 6; ++i) Key(GUI_KEY_BACKSPACE);
  Type(kPasswords[2]);
  EXPECT_EQ(EditText(), kPasswords[2]);
  while (GUI_Exec() != 0) {
  }
  EXPECT_EQ(EditPixels().px, other.px);
  Key(GUI_KEY_ENTER);
  Pass();
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  EXPECT_EQ(gAccessLevel.load(), 2);
  EXPECT_EQ(KitTest_Window(gStatusBar[STATUS_ACCESS]).text, "T945");

  // The login closes its prompt without going on to the value, so the change needs an Enter of its
  // own.
  Key(GUI_KEY_ENTER);
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  EXPECT_EQ(KitTest_Window(FrameItem(kPromptId)).text, "Gain:");
  Type("7.5");
  EXPECT_EQ(EditText(), "7.5");
  Key(GUI_KEY_ENTER);
  Pass();
  EXPECT_EQ(Param_Get(10), 7.5);
  std::vector<uint8_t> file = ReadBytes(SETTING_FILE_PATH);
  ASSERT_EQ(file.size(), 8000u);
  double stored = 0;
  // The file is 1000 doubles in parameter order, 8000 bytes, so parameter 10 starts at byte 80.
  std::memcpy(&stored, file.data() + 8 * 10, 8);
  EXPECT_EQ(stored, 7.5);
  EXPECT_EQ(LISTVIEW_GetSel(ParamScr_List()), 2);
  const KitWinInfo list = KitTest_Window(ParamScr_List());
  EXPECT_EQ(list.rows.at(2).at(2), "7.500");
  EXPECT_EQ(list.rows.at(4).at(2), "******");  // the service code's row

  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  const std::string code = std::to_string(Build_ServiceCode());
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  const int lines = Msg_Snapshot(ring);
  // Both secrets were in use during the session: the password was typed and the code sits in the
  // table behind row 4. Each is looked for in the output, the message ring and the list cells.
  for (const std::string& secret : {std::string(kPasswords[2]), code}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    for (int i = 0; i < lines; ++i) EXPECT_EQ(std::string(ring[static_cast<size_t>(i)].text).find(secret), std::string::npos);
    for (const auto& row : list.rows)
      for (const auto& cell : row) EXPECT_EQ(cell.find(secret), std::string::npos);
  }
}

}  // namespace
