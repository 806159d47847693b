// Keys through the window kit to the key handler: stored with
// GUI_StoreKeyMsg, delivered by GUI_Exec to a desktop procedure that hands
// them on as the real one does. Posted control codes act as the keys they
// name, the code reader starts on a press only, a user key's posted code
// travels through the kit queue, and the screenshot key writes its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/periph/usb_disk.h"
#include "platform/fmt.h"
#include "platform/kit/WM.h"
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_commands.h"
#include "ui/popup.h"
#include "ui/screenshot.h"

namespace {

void DesktopProc(WM_MESSAGE* msg) {
  if (msg->MsgId != WM_KEY) return;
  const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
  KeyCmd_Dispatch(k->Key, k->PressedCnt);
}

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const auto& c : gFakeCalls) {
    std::string s = c.name + "(" + c.text;
    for (double a : c.args) s += (s.back() == '(' ? "" : ",") + std::to_string(static_cast<int>(a));
    out.push_back(s + ")");
  }
  return out;
}

class KeyCmdKitTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    WM_SetCallback(WM_GetDesktopWindow(), DesktopProc);
    FakeCalls_Reset();
    Popup_ResetState();
    gScreenIndex = SCREEN_MAIN;
    gFakeMachineBusy = 0;
    gMachineMode = MODE_JOG;
    Test_SetRunState(RunState::Idle);
    Run_ClearRequest();
    gStopRequest = 0;
    gUsbCount = 0;
    for (auto& p : gParamTable) p.value = 0.0;
    MainScr_ClearQuickSlots();
  }
  // Stores a key and runs the kit until its queue is empty.
  static void Post(int key, int state) {
    GUI_StoreKeyMsg(key, state);
    for (int i = 0; i < GUI_KEY_QUEUE_CAPACITY && GUI_Exec() != 0; ++i) {
    }
  }
};

TEST_F(KeyCmdKitTest, PostedEnterActsAsTheEnterKey) {
  Popup_StageKind(POPUP_NUMBER);
  Post(GUI_KEY_ENTER, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Popup_SetNumberState(7)"}));
}

TEST_F(KeyCmdKitTest, PostedCodeReaderKeyReadsOnAPressOnly) {
  Post(KEY_CODE_READER, 0);
  EXPECT_EQ(Names(), std::vector<std::string>{});
  Post(KEY_CODE_READER, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Popup_SetText()", "GUI_X_Delay(10)", "CodeReader_ReadLine()"}));
}

// User key 3 stands for slot key 1: its press and release go through the
// kit queue; delivered, the press selects the slot and starts it, the
// release (the machine now busy) does nothing.
TEST_F(KeyCmdKitTest, UserKeyPostsItsCodeThroughTheQueue) {
  gParamTable[PARAM_USER_KEY + 2].value = 1392;
  MainScr_SetQuickSlot(0, "/local/a.nc");
  WriteFile("/local/a.nc", "G0 X1\n");
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/a.nc");
  Post(Key_User(3), 1);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(FakeCalls_Count("RunLog_SelectProgram"), 1);
  gFakeMachineBusy = 1;
  Post(Key_User(3), 0);
  EXPECT_EQ(FakeCalls_Count("RunLog_SelectProgram"), 1);
}

TEST_F(KeyCmdKitTest, ScreenshotKeyWritesTheFirstNumberedFile) {
  gScreenshotCounter = 0;
  Post(KEY_SCREENSHOT, 0);
  EXPECT_FALSE(Exists("/local/BMP0.bmp"));
  Post(KEY_SCREENSHOT, 1);
  EXPECT_TRUE(Exists("/local/BMP0.bmp"));
  EXPECT_EQ(ReadBytes("/local/BMP0.bmp").size(), 1'228'854u);
}

}  // namespace
