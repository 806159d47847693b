// Pop-up framework: the encoder count and the callback of every kind and
// close, the message box's layout and keys, and boxes on two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/DIALOG.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/WINDOW.h"
#include "screens/management/param_screen.h"
#include "tests/fakes/fake_screen_table.h"
#include "interp/exec/macro_vars.h"
#include "tests/ui/popup_fixture.h"

namespace {

constexpr int kKeyScreenshot = 0x169;
constexpr int kKeySoft2 = 0x103C;
constexpr int kBoxId = 2064;

// The parameter screen's place in the screen table: its second softkey
// accepts a box.
[[maybe_unused]] const bool kParamsPlace = FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::place, PARAMS_SCREEN_PLACE);

// ---- Encoder count and callbacks of every kind.

struct Seen {
  int calls = 0;
  int ok = -1;
  int count = -1;  // the last count written when the callback ran
  int kind = -1;
} gSeen;

void Record(int ok) {
  ++gSeen.calls;
  gSeen.ok = ok;
  const std::vector<int> writes = FakeCore_CountWrites();
  gSeen.count = writes.empty() ? -1 : writes.back();
  gSeen.kind = Popup_Kind();
}
void NumberCb(int ok, double, int) { Record(ok); }
void ChoiceCb(int ok, int, int) { Record(ok); }
void TextCb(int ok, const char*, int) { Record(ok); }
void EditorCb(int ok, int) { Record(ok); }

void OpenNumber() { Popup_OpenNumber(0, 0, 5, 0, 100, 0, 5, 10, 10, 100, 30, NumberCb); }
void OpenChoice() {
  for (int i = 0; i < 3; ++i) Popup_EnableChoice(i, 1);
  Popup_OpenChoice(3, 1, 100, 100, 200, 30, ChoiceCb);
}
void OpenText() { Popup_OpenText(1, "ab", 20, 10, 10, 200, 30, TextCb); }
void OpenTitled() { Popup_OpenTitledText(1, 2, 1, "ab", 20, TextCb); }
void OpenEditor() { Popup_OpenEditor("G0 X1\nG1 Y2", 0, 21, 480, 218, EditorCb); }
void Finish() { Popup_SetEditorState(POPUP_FINISH); }

using PopupTestF = PopupTest;

TEST_F(PopupTestF, EveryKindAndCloseGivesTheScreensCountBackBeforeItsCallback) {
  struct Case {
    const char* name;
    void (*open)();
    int key;             // 0: the editor's finish softkey
    int ok;
  };
  FileMgr_SetDir("/udisk-sda1", STORAGE_USB);  // the editor's cancel closes without a box
  for (const Case& c : {Case{"number accept", OpenNumber, GUI_KEY_ENTER, 1},
                        Case{"number cancel", OpenNumber, GUI_KEY_ESCAPE, 0},
                        Case{"choice accept", OpenChoice, GUI_KEY_ENTER, 1},
                        Case{"choice cancel", OpenChoice, GUI_KEY_ESCAPE, 0},
                        Case{"text accept", OpenText, GUI_KEY_ENTER, 1},
                        Case{"text cancel", OpenText, GUI_KEY_ESCAPE, 0},
                        Case{"titled accept", OpenTitled, GUI_KEY_ENTER, 1},
                        Case{"titled cancel", OpenTitled, GUI_KEY_ESCAPE, 0},
                        Case{"editor finish", OpenEditor, 0, 1},
                        Case{"editor cancel", OpenEditor, GUI_KEY_ESCAPE, 0}}) {
    SCOPED_TRACE(c.name);
    gSeen = Seen{};
    FakeCore_SetCount(37);
    c.open();
    EXPECT_NE(Popup_Kind(), POPUP_NONE);
    Turn(2);  // the operator turns the handwheel inside the pop-up
    Pass();
    if (c.key == 0) {
      Finish();
      Pass();
    } else {
      Tap(c.key);
    }
    Pass();
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.ok, c.ok);
    EXPECT_EQ(gSeen.count, 37);
    EXPECT_EQ(gEncoderCount.load(), 37);
    EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  }
}

void WritesFive(int, int, int) { Io_SetEncoderCount(5); }
void NumberAfterChoice(int, int, int) { OpenNumber(); }

TEST_F(PopupTestF, ACallbackHasTheLastWordOnCountAndKind) {
  FakeCore_SetCount(37);
  Popup_EnableChoice(0, 1);
  Popup_OpenChoice(2, 0, 0, 0, 100, 20, WritesFive);
  Pass();
  Tap(GUI_KEY_ENTER);
  Pass();
  EXPECT_EQ(gEncoderCount.load(), 5);

  Popup_OpenChoice(2, 0, 0, 0, 100, 20, NumberAfterChoice);
  Pass();
  Tap(GUI_KEY_ESCAPE);
  EXPECT_EQ(Popup_Kind(), POPUP_NUMBER);
  EXPECT_TRUE(KitTest_Window(Popup_NumberEdit()).shown);
  EXPECT_TRUE(KitTest_Window(Popup_NumberEdit()).focused);
}

int gSecondCalls = 0;
void SecondList(int, int, int) { ++gSecondCalls; }
void ReopensTheList(int, int, int) {
  Popup_EnableChoice(1, 1);
  Popup_OpenChoice(2, 1, 0, 0, 100, 20, SecondList);
}
int gEditorCalls = 0;
void ReopensTheEditor(int, int) {
  ++gEditorCalls;
  Popup_OpenEditor("N2", 0, 21, 480, 218, nullptr);
}

TEST_F(PopupTestF, ACallbackReopeningItsOwnKindKeepsTheNewOne) {
  gSecondCalls = 0;
  Popup_EnableChoice(0, 1);
  Popup_OpenChoice(2, 0, 0, 0, 100, 20, ReopensTheList);
  Pass();
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(Popup_Kind(), POPUP_CHOICE);
  Pass();
  Tap(GUI_KEY_ENTER);
  EXPECT_EQ(gSecondCalls, 1);  // the new list kept its own callback
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);

  gEditorCalls = 0;
  Popup_OpenEditor("N1", 0, 21, 480, 218, ReopensTheEditor);
  Popup_SetEditorState(POPUP_FINISH);
  Pass();
  EXPECT_EQ(gEditorCalls, 1);
  EXPECT_EQ(Popup_Kind(), POPUP_EDITOR);
  EXPECT_TRUE(KitTest_Window(Popup_EditorWidget()).shown);
  Popup_SetEditorState(POPUP_FINISH);
  Pass();
  EXPECT_EQ(gEditorCalls, 1);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
}

// ---- Message box on the GUI thread.

WM_HWIN NewestBox() {
  const std::vector<WM_HWIN> children = KitTest_Window(WM_GetDesktopWindow()).children;
  WM_HWIN newest = 0;
  for (const WM_HWIN h : children) {
    if (WM_GetId(h) == kBoxId && h > newest) newest = h;
  }
  return newest;
}

int BoxCount() {
  int n = 0;
  for (const WM_HWIN h : KitTest_Window(WM_GetDesktopWindow()).children) n += WM_GetId(h) == kBoxId;
  return n;
}

std::string LineText(WM_HWIN box, int i) { return KitTest_Window(WM_GetDialogItem(box, 2048 + i)).text; }

// Runs a box on the test (GUI) thread; at each idle wait of the box the next
// step runs (a step that stores a key sees it delivered at the next one).
// A box still open well after its script ended is closed (-9) and fails.
int RunBox(int n, int withCancel, std::vector<std::function<void()>> steps) {
  size_t next = 0;
  int idle = 0;
  bool stuck = false;
  PopupTest::SetIdleHookFor([&] {
    if (next < steps.size()) {
      steps[next++]();
    } else if (++idle > 1000 && !stuck) {
      stuck = true;
      GUI_EndDialog(NewestBox(), -9);
    }
  });
  const int r = Popup_MessageBox(n, withCancel);
  PopupTest::SetIdleHookFor(nullptr);
  EXPECT_EQ(next, steps.size()) << "the box closed before its script ended";
  EXPECT_FALSE(stuck) << "the box stayed open after its script";
  return r;
}

struct BoxLook {
  GUI_RECT rect{};
  std::vector<std::string> lines;
  GUI_RECT ok{};
  GUI_RECT cancel{};
  bool cancelShown = false;
  bool okPressed = false;  // shown as the button Enter presses
  bool cancelPressed = false;
  GUI_COLOR okFace = 0;
  std::string okText;
  int open = 0;  // boxes open while this one shows
};

std::function<void()> Capture(BoxLook* look) {
  return [look] {
    const WM_HWIN box = NewestBox();
    look->rect = KitTest_Window(box).rect;
    for (int i = 0; i < 3; ++i) look->lines.push_back(LineText(box, i));
    look->ok = KitTest_Window(WM_GetDialogItem(box, 1)).rect;
    KitWinInfo ok = KitTest_Window(WM_GetDialogItem(box, 1));
    look->okText = ok.text;
    look->okPressed = ok.values["pressed"] == 1;
    look->okFace = ok.colors["bk.pressed"];
    KitWinInfo cancel = KitTest_Window(WM_GetDialogItem(box, 2));
    look->cancelPressed = cancel.values["pressed"] == 1;
    look->cancel = cancel.rect;
    look->cancelShown = cancel.shown;
    look->open = Popup_MessageBoxesOpen();
  };
}

std::function<void()> Store(int key, int state = 1) {
  return [key, state] { GUI_StoreKeyMsg(key, state); };
}

TEST_F(PopupTestF, MessageBoxLinesAndWidthFollowTheText) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    int x;
    int w;
  };
  const std::string wide(82, 'w');
  for (const Case& c : {Case{"", {"", "", ""}, 362, 300}, Case{"a/b/c/d", {"a", "b", "c"}, 362, 300},
                        Case{"one/two", {"one", "two", ""}, 362, 300},
                        Case{std::string(30, 'x'), {std::string(30, 'x'), "", ""}, 317, 390},
                        Case{wide, {wide, "", ""}, 11, 1002}}) {
    SCOPED_TRACE(c.text);
    FakeCore_SetLangText(700, c.text);
    BoxLook look;
    EXPECT_EQ(RunBox(700, 0, {Capture(&look), Store(GUI_KEY_ENTER)}), 0);
    EXPECT_EQ(look.lines, c.lines);
    EXPECT_EQ(look.rect.x0, c.x);
    EXPECT_EQ(look.rect.y0, 178);
    EXPECT_EQ(look.rect.x1 - look.rect.x0 + 1, c.w);
    EXPECT_EQ(look.rect.y1 - look.rect.y0 + 1, 180);
    EXPECT_EQ(look.open, 1);
  }
  // The operator message (n = -1) comes from the interpreter's text.
  FakeCore_SetMsgText("tool 3/change now");
  BoxLook look;
  EXPECT_EQ(RunBox(-1, 0, {Capture(&look), Store(GUI_KEY_ENTER)}), 0);
  EXPECT_EQ(look.lines, (std::vector<std::string>{"tool 3", "change now", ""}));
  EXPECT_EQ(FakeCore_DriverSwitch(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Popup_MessageBoxesOpen(), 0);
}

TEST_F(PopupTestF, MessageBoxButtonsSitAtFixedPlaces) {
  BoxLook alone;
  RunBox(5, 0, {Capture(&alone), Store(GUI_KEY_ENTER)});
  EXPECT_EQ(alone.ok.x0, 458);
  EXPECT_EQ(alone.ok.y0, 318);
  EXPECT_EQ(alone.okText, "T989");
  EXPECT_FALSE(alone.cancelShown);
  BoxLook both;
  RunBox(5, 1, {Capture(&both), Store(GUI_KEY_ENTER)});
  EXPECT_EQ(both.ok.x0, 384);
  EXPECT_EQ(both.ok.y0, 318);
  EXPECT_TRUE(both.cancelShown);
  EXPECT_EQ(both.cancel.x0, 533);
  EXPECT_EQ(both.cancel.y0, 318);
  EXPECT_EQ(both.cancel.x1 - both.cancel.x0 + 1, 50);
  // The box shows which button Enter presses: OK, in a lit softkey's face.
  for (const BoxLook* look : {&alone, &both}) {
    EXPECT_TRUE(look->okPressed);
    EXPECT_EQ(look->okFace, 0x004080u);
    EXPECT_FALSE(look->cancelPressed);
  }
}

TEST_F(PopupTestF, MessageBoxKeys) {
  struct Case {
    const char* name;
    int withCancel;
    int screen;
    std::vector<std::pair<int, int>> keys;  // each delivered at one idle wait
    int result;
    int screenshots;
  };
  const std::vector<Case> cases = {
      {"enter", 1, SCREEN_MAIN, {{GUI_KEY_ENTER, 1}}, 0, 0},
      {"escape with cancel", 1, SCREEN_MAIN, {{GUI_KEY_ESCAPE, 1}}, 1, 0},
      {"escape without cancel", 0, SCREEN_MAIN, {{GUI_KEY_ESCAPE, 1}}, 1, 0},
      {"releases and repeats ignored", 0, SCREEN_MAIN,
       {{GUI_KEY_ENTER, 0}, {GUI_KEY_ENTER, 2}, {GUI_KEY_ESCAPE, 0}, {'a', 1}, {GUI_KEY_ESCAPE, 1}}, 1, 0},
      {"second softkey elsewhere", 0, SCREEN_MAIN, {{kKeySoft2, 1}, {GUI_KEY_ESCAPE, 1}}, 1, 0},
      {"second softkey on the parameters", 1, SCREEN_PARAMS, {{kKeySoft2, 1}}, 0, 0},
      {"screenshot", 0, SCREEN_MAIN, {{kKeyScreenshot, 1}, {GUI_KEY_ESCAPE, 1}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCore_Reset();
    desktopKeys().clear();
    gScreenIndex = c.screen;
    // Each key is delivered before the next idle wait; only the last closes.
    std::vector<std::function<void()>> steps;
    for (const auto& [key, state] : c.keys) steps.push_back(Store(key, state));
    EXPECT_EQ(RunBox(7, c.withCancel, steps), c.result);
    EXPECT_EQ(FakeCore_Screenshots(), c.screenshots);
    EXPECT_TRUE(desktopKeys().empty());
    EXPECT_EQ(Popup_MessageBoxesOpen(), 0);
    EXPECT_EQ(BoxCount(), 0);
  }
}

constexpr int kOk = static_cast<int>(RunBoxAnswer::Ok);
constexpr int kStopped = static_cast<int>(RunBoxAnswer::Stopped);

constexpr int kTestKeyPause = 0x149;  // KEY_PAUSE

// A box a run waits in (a tool change, #1505, a tool check) has no Cancel
// and Escape never lets the run go on; either Stop key is the machine's stop
// over every box: it goes on to the key handler (the desktop), closes every
// box a run waits in as stopped and leaves another box for its answer. A
// hold key goes on to the key handler too and leaves every box open.
TEST_F(PopupTestF, StopKeyOverABoxStopsAndEndsTheRunsBox) {
  struct Case {
    const char* name;
    bool ofRun;
    std::vector<std::function<void()>> steps;  // one per idle wait
    int result;  // a run's box: its RunBoxAnswer
    std::vector<int> desktop;  // the keys the key handler got
  };
  const std::vector<Case> cases = {
      {"run box: Enter", true, {Store(GUI_KEY_ENTER)}, kOk, {}},
      {"run box: Escape waits", true, {Store(GUI_KEY_ESCAPE), Store(GUI_KEY_ENTER)}, kOk, {}},
      {"run box: Stop", true, {Store(GUI_KEY_ESCAPE), Store(kTestKeyStop)}, kStopped, {kTestKeyStop}},
      {"run box: a release alone", true, {Store(kTestKeyStop, 0), Store(GUI_KEY_ENTER)}, kOk, {kTestKeyStop}},
      {"run box: a stop that stands", true, {[] { Popup_StopRunBoxes(); }}, kStopped, {}},
      {"plain box: Stop, then Enter", false, {Store(kTestKeyStop), Store(kTestKeyStop, 0), Store(GUI_KEY_ENTER)}, 0,
       {kTestKeyStop, kTestKeyStop}},
      {"plain box: a stop that stands", false, {[] { Popup_StopRunBoxes(); }, Store(GUI_KEY_ENTER)}, 0, {}},
      {"run box: a hold", true, {Store(kTestKeyPause), Store(GUI_KEY_ENTER)}, kOk, {kTestKeyPause}},
      {"plain box: a hold", false, {Store(kTestKeyPause), Store(GUI_KEY_ENTER)}, 0, {kTestKeyPause}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktopKeys().clear();
    size_t next = 0;
    int idle = 0;
    bool stuck = false;
    SetIdleHookFor([&] {
      if (next < c.steps.size()) {
        c.steps[next++]();
      } else if (++idle > 1000 && !stuck) {  // the script is done and the box still waits
        stuck = true;
        GUI_EndDialog(NewestBox(), -9);
      }
    });
    const int r = c.ofRun ? static_cast<int>(Popup_RunMessageBox(7)) : Popup_MessageBox(7, 0);
    SetIdleHookFor(nullptr);
    EXPECT_EQ(next, c.steps.size()) << "the box closed before its script ended";
    EXPECT_FALSE(stuck) << "the box stayed open after its script";
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(desktopKeys(), c.desktop);
    EXPECT_EQ(Popup_MessageBoxesOpen(), 0);
    EXPECT_EQ(BoxCount(), 0);
  }
}

TEST_F(PopupTestF, WithoutAnOperatorInterfaceTheBoxAnswersOk) {
  GUI_KitReset();
  EXPECT_EQ(Popup_MessageBox(5, 1), 0);
  EXPECT_EQ(Popup_RunMessageBox(5), RunBoxAnswer::Ok);
  EXPECT_TRUE(FakeCore_DriverSwitch().empty());
}

// ---- Boxes on two threads.

std::atomic<int> gGuiBoxResult{-2};

void OpensABoxOnItsKey(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_KEY) {
    const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
    if (k->PressedCnt == 1 && k->Key == 'b') gGuiBoxResult = Popup_MessageBox(6, 1);
    return;
  }
  WM_DefaultProc(msg);
}

bool Within5s(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::steady_clock::now() - start < std::chrono::seconds(5);
}

TEST_F(PopupTestF, AWorkersBoxOverAGuiBoxOpenedInKeyDelivery) {
  gGuiBoxResult = -2;
  FakeCore_SetMsgText("worker");
  const WM_HWIN screen = WINDOW_CreateEx(0, 0, 200, 200, 0, WM_CF_SHOW, 0, 9, OpensABoxOnItsKey);
  WM_SetFocus(screen);
  std::atomic<int> workerResult{-2};
  std::thread worker;
  enum Step { kStartWorker, kWaitBoth, kWaitWorker, kDone } step = kStartWorker;
  const auto start = std::chrono::steady_clock::now();
  int boxesWhileGuiOpen = 0;
  std::string workerLine;
  bool workerOnTop = false;
  SetIdleHookFor([&] {
    if (!GUI_IsGuiThread() || !Within5s(start)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (GUI_IsGuiThread() && step != kDone) {
        step = kDone;
        GUI_StoreKeyMsg(GUI_KEY_ESCAPE, 1);  // time-out: close the GUI box
      }
      return;
    }
    switch (step) {
      case kStartWorker:
        worker = std::thread([&workerResult] { workerResult = Popup_MessageBox(-1, 0); });
        step = kWaitBoth;
        break;
      case kWaitBoth:
        if (BoxCount() == 2) {
          const WM_HWIN top = NewestBox();
          workerLine = LineText(top, 0);
          // Back to front: the worker's box lies above the GUI thread's.
          const std::vector<WM_HWIN> order = KitTest_Window(WM_GetDesktopWindow()).children;
          std::vector<WM_HWIN> boxes;
          for (const WM_HWIN h : order) {
            if (WM_GetId(h) == kBoxId) boxes.push_back(h);
          }
          workerOnTop = boxes.size() == 2 && boxes.back() == top && KitTest_Window(top).shown;
          GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
          step = kWaitWorker;
        }
        break;
      case kWaitWorker:
        if (workerResult.load() != -2) {
          boxesWhileGuiOpen = Popup_MessageBoxesOpen();
          GUI_StoreKeyMsg(GUI_KEY_ESCAPE, 1);
          step = kDone;
        }
        break;
      case kDone: break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  GUI_StoreKeyMsg('b', 1);
  GUI_Exec();  // delivers 'b': the GUI box runs inside this call
  SetIdleHookFor(nullptr);
  if (worker.joinable()) worker.join();
  EXPECT_TRUE(Within5s(start));
  EXPECT_EQ(workerLine, "worker");
  EXPECT_TRUE(workerOnTop);
  EXPECT_EQ(workerResult.load(), 0);
  EXPECT_EQ(boxesWhileGuiOpen, 1);
  EXPECT_EQ(gGuiBoxResult.load(), 1);
  EXPECT_EQ(Popup_MessageBoxesOpen(), 0);
  EXPECT_EQ(BoxCount(), 0);
}

int gChoiceOk = -1;
void ChoiceClosed(int ok, int, int) { gChoiceOk = ok; }

TEST_F(PopupTestF, AWorkersBoxClosesWhileTheGuiThreadRunsAChoiceList) {
  gChoiceOk = -1;
  SetIdleHookFor([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  std::atomic<int> workerResult{-2};
  std::thread worker([&workerResult] { workerResult = Popup_MessageBox(867, 0); });
  const auto start = std::chrono::steady_clock::now();
  while (BoxCount() == 0 && Within5s(start)) {
    Pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Popup_MessageBoxesOpen(), 1);
  Popup_EnableChoice(0, 1);
  Popup_OpenChoice(3, 0, 0, 0, 100, 20, ChoiceClosed);
  Pass();
  GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);  // to the box, the newest modal window
  while (workerResult.load() == -2 && Within5s(start)) {
    Pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Popup_Kind(), POPUP_CHOICE);
  Popup_SetChoiceState(POPUP_CANCEL);
  Pass();
  worker.join();
  SetIdleHookFor(nullptr);
  EXPECT_EQ(workerResult.load(), 0);
  EXPECT_EQ(gChoiceOk, 0);
  EXPECT_EQ(Popup_MessageBoxesOpen(), 0);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
}

// The run's box waits on the program-run thread while the GUI thread runs
// on: a stop that stands there closes it (the main loop's pass asks).
TEST_F(PopupTestF, AStopThatStandsEndsTheBoxARunWaitsIn) {
  SetIdleHookFor([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  std::atomic<int> workerResult{-2};
  std::thread worker([&workerResult] { workerResult = static_cast<int>(Popup_RunMessageBox(-1)); });
  const auto start = std::chrono::steady_clock::now();
  while (BoxCount() == 0 && Within5s(start)) {
    Pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Key(GUI_KEY_ESCAPE);
  Pass();
  EXPECT_EQ(workerResult.load(), -2) << "Escape let the run go on";
  Popup_StopRunBoxes();
  while (workerResult.load() == -2 && Within5s(start)) {
    Pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  SetIdleHookFor(nullptr);
  EXPECT_EQ(workerResult.load(), kStopped);
  EXPECT_EQ(Popup_MessageBoxesOpen(), 0);
}

}  // namespace
