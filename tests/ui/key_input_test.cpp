// The key input thread's periods in virtual time against the simulated card:
// driver-panel keys with their repeats, external key inputs, the matrix scan,
// keyboards on sandbox FIFOs of native input events (coming and going, the
// read rules, aux out 3), the code reader's device and Escape abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>
// The program's key codes of these names win over the kernel's.
#undef KEY_STOP
#undef KEY_PAUSE

#include <string>
#include <utility>
#include <vector>

#include "core/control/panel_scan.h"
#include "core/control/status_poll.h"
#include "core/periph/code_reader.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/sim_panel.h"
#include "tests/core/io_fixture.h"
#include "tests/fakes/fake_kit_keys.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/sandbox.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_input.h"
#include "ui/popup.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

using Keys = std::vector<std::pair<int, int>>;
constexpr uint32_t AUX_OUT_3 = motion_registers::AUX_OUT_1 + 2;

input_event Ev(int type, int code, int value) {
  input_event e{};
  e.type = static_cast<uint16_t>(type);
  e.code = static_cast<uint16_t>(code);
  e.value = value;
  return e;
}
input_event Key(int code, int value) { return Ev(EV_KEY, code, value); }
input_event Syn() { return Ev(EV_SYN, SYN_REPORT, 0); }

class KeyInputTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    ASSERT_EQ(SimPanel_Install(), 0);
    root_ = Test_MakeTempDir();
    ASSERT_FALSE(root_.empty());
    Path_SetRoot(root_);
    ASSERT_TRUE(Path_PrepareSandbox());
    Card_InitKeyScan();
    KeyThread_Reset();
    FakeKitKeys_Reset();
    gInputMode = INPUT_MODE_PANEL;
    Popup_ResetState();
    gScreenIndex = SCREEN_MAIN;
    gKeyShift = gKeypadPresent = gEditorSidePanel = 0;
    gCodeReaderFd = 0;
    gCodeReaderBusy = gCodeReaderAbort = 0;
    for (int n = 0; n < EXT_KEY_INPUTS; ++n) SysVar_Set(SYSVAR_AUX_INPUTS + n, 0.0);
    SimCard_ClearLog();
  }
  void TearDown() override {
    KeyThread_Reset();
    for (int fd : writers_) ::close(fd);
    if (gCodeReaderFd > 0) ::close(gCodeReaderFd);
    gCodeReaderFd = 0;
    Path_SetRoot("");
    if (!HasFailure()) Test_RemoveTree(root_);
    IoCardTest::TearDown();
  }

  std::string Host(const std::string& target) const { return root_ + target; }

  // A FIFO at the target path and the test's writing end.
  int MakeDevice(const std::string& target) {
    EXPECT_EQ(::mkfifo(Host(target).c_str(), 0600), 0);
    const int fd = ::open(Host(target).c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    writers_.push_back(fd);
    return fd;
  }
  static void Send(int fd, const std::vector<input_event>& evs) {
    for (const input_event& e : evs) ASSERT_EQ(::write(fd, &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }

  // Keys stored in the kit during n periods.
  static Keys Periods(int n) {
    const size_t before = FakeKitKeys_Calls().size();
    for (int i = 0; i < n; ++i) KeyThread_Period();
    const Keys all = FakeKitKeys_Calls();
    return Keys(all.begin() + static_cast<long>(before), all.end());
  }
  static Keys Period() { return Periods(1); }

  // Aux out 3 as last written (active low), -1 when not written since the
  // log was cleared.
  static int AuxOut3() {
    const auto w = WritesTo({AUX_OUT_3});
    if (w.empty()) return -1;
    return w.back().value == 0 ? 1 : 0;
  }

  std::string root_;
  std::vector<int> writers_;
};

// ---- driver panel and external key inputs ------------------------------------

class DriverPanelTest : public KeyInputTest {
 protected:
  void SetUp() override {
    KeyInputTest::SetUp();
    Boot(BoardVariantC, PANEL_TYPE_DRIVER_KEYS);
    ASSERT_EQ(gPanelType.load(), PANEL_TYPE_DRIVER_KEYS);
  }
};

TEST_F(DriverPanelTest, HeldKeyRepeatsFromThe21stPeriodAndQueuedKeysWaitForItsRelease) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  const int kbd = MakeDevice("/dev/input/event3");
  Popup_StageKind(POPUP_NONE);
  SimCard_PushDriverKey(0x80 | 14);  // panel key 7
  Keys keys = Periods(26);
  Keys expected = {{KEY_CYCLE_START, 1}, {KEY_CYCLE_START, 2}, {KEY_CYCLE_START, 2}, {KEY_CYCLE_START, 2}};
  EXPECT_EQ(keys, expected);
  // The repeats came in periods 21, 23 and 25 after the press.
  FakeKitKeys_Reset();
  KeyThread_Reset();
  SimCard_PushDriverKey(0x80 | 14);
  std::vector<int> repeatPeriods;
  for (int p = 0; p <= 26; ++p) {
    const Keys k = Period();
    if (!k.empty() && k.front().second == 2) repeatPeriods.push_back(p);
  }
  EXPECT_EQ(repeatPeriods, (std::vector<int>{21, 23, 25}));

  // While it is held, a matrix event and a keyboard key wait.
  Card_PostKeyEvent(KEY_EVENT_PRESS, 43);
  Send(kbd, {Key(KEY_LEFT, 1), Syn()});
  EXPECT_EQ(Periods(1), (Keys{{KEY_CYCLE_START, 2}}));  // period 27
  EXPECT_EQ(Periods(1), Keys{});
  EXPECT_EQ(AuxOut3(), -1) << "keyboards not polled while a panel key is held";
  SimCard_PushDriverKey(14);  // release
  EXPECT_EQ(Period(), (Keys{{KEY_CYCLE_START, 0}}));
  EXPECT_EQ(Period(), (Keys{{Key_JogPlus(1), 1}}));
  EXPECT_EQ(Period(), (Keys{{GUI_KEY_UP, 1}}));  // keyboard Left on the production screen
  EXPECT_EQ(AuxOut3(), 1);
}

TEST_F(DriverPanelTest, DriverIndexOutsideThePairsIsEscape) {
  EXPECT_EQ(Input_PanelKeyLookup(25), 0);
  EXPECT_EQ(Input_PanelKeyLookup(44), 43);
  EXPECT_EQ(Input_PanelKeyLookup(110), 110);
  SimCard_PushDriverKey(0x80 | 25);
  SimCard_PushDriverKey(25);
  EXPECT_EQ(Periods(2), (Keys{{GUI_KEY_ESCAPE, 1}, {GUI_KEY_ESCAPE, 0}}));
}

TEST_F(KeyInputTest, ExternalInputGivesItsKeyOnlyOnTheProductionScreenWithoutPopup) {
  SysVar_Set(SYSVAR_AUX_INPUTS + 2, 1.0);
  EXPECT_EQ(Period(), (Keys{{KEY_EXT1 + 2, 1}}));
  SysVar_Set(SYSVAR_AUX_INPUTS + 2, 0.0);
  EXPECT_EQ(Period(), (Keys{{KEY_EXT1 + 2, 0}}));

  Popup_StageKind(POPUP_NUMBER);
  SysVar_Set(SYSVAR_AUX_INPUTS + 2, 1.0);
  EXPECT_EQ(Period(), Keys{});
  EXPECT_EQ(gExtKeyLast[2].load(), 1) << "the new value is remembered";
  Popup_StageKind(POPUP_NONE);
  EXPECT_EQ(Periods(3), Keys{}) << "and not reported again";

  gScreenIndex = SCREEN_PARAMS;
  SysVar_Set(SYSVAR_AUX_INPUTS + 2, 0.0);
  EXPECT_EQ(Period(), Keys{});
  EXPECT_EQ(gExtKeyLast[2].load(), 0);
}

// The panel's STOP does nothing on the other screens, but over a message
// box (a run may wait in it) it is the stop on every screen.
TEST_F(KeyInputTest, PanelStopStopsOverAMessageBoxOnEveryScreen) {
  gScreenIndex = SCREEN_PARAMS;
  Card_PostKeyEvent(KEY_EVENT_PRESS, 73);
  EXPECT_EQ(Period(), Keys{});
  Card_PostKeyEvent(KEY_EVENT_RELEASE, 73);
  EXPECT_EQ(Period(), Keys{});
  gFakeMessageBoxesOpen = 1;
  Card_PostKeyEvent(KEY_EVENT_PRESS, 73);
  EXPECT_EQ(Period(), (Keys{{KEY_STOP, 1}}));
  Card_PostKeyEvent(KEY_EVENT_RELEASE, 73);
  EXPECT_EQ(Period(), (Keys{{KEY_STOP, 0}}));
  gFakeMessageBoxesOpen = 0;
}

TEST_F(KeyInputTest, TwoExternalInputsChangingTogetherComeOnePeriodApart) {
  SysVar_Set(SYSVAR_AUX_INPUTS + 2, 1.0);
  SysVar_Set(SYSVAR_AUX_INPUTS + 3, 1.0);
  EXPECT_EQ(Period(), (Keys{{KEY_EXT1 + 2, 1}}));
  EXPECT_EQ(Period(), (Keys{{KEY_EXT1 + 3, 1}}));
  // Still held: a matrix key waits.
  Card_PostKeyEvent(KEY_EVENT_PRESS, 58);
  EXPECT_EQ(Periods(3), Keys{});
  SysVar_Set(SYSVAR_AUX_INPUTS + 3, 0.0);
  EXPECT_EQ(Period(), (Keys{{KEY_EXT1 + 3, 0}}));
  EXPECT_EQ(Period(), (Keys{{GUI_KEY_UP, 1}}));
}

// ---- keyboards on the event devices ------------------------------------------

TEST_F(KeyInputTest, DevicesAreOpenedAndClosedAsTheyComeAndGoAndAuxOut3Follows) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  KeyThread_OpenAtStart();
  EXPECT_EQ(Period(), Keys{});
  EXPECT_EQ(AuxOut3(), 0);

  ASSERT_EQ(::mkfifo(Host("/dev/input/event5").c_str(), 0600), 0);
  testing::internal::CaptureStdout();
  Periods(3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("open /dev/input/event5 success,fd is ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(AuxOut3(), 1);

  ASSERT_EQ(::unlink(Host("/dev/input/event5").c_str()), 0);
  EXPECT_EQ(Period(), Keys{});
  EXPECT_EQ(AuxOut3(), 0);

  // A path that cannot be opened is not retried while it exists, and no
  // keyboard is shown.
  ASSERT_EQ(::mkdir(Host("/dev/input/event4").c_str(), 0700), 0);
  testing::internal::CaptureStdout();
  Period();
  ASSERT_EQ(::rmdir(Host("/dev/input/event4").c_str()), 0);
  ASSERT_EQ(::mkfifo(Host("/dev/input/event4").c_str(), 0600), 0);
  Periods(2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(AuxOut3(), 0);
  // Gone and back: opened again.
  ASSERT_EQ(::unlink(Host("/dev/input/event4").c_str()), 0);
  Period();
  ASSERT_EQ(::mkfifo(Host("/dev/input/event4").c_str(), 0600), 0);
  Period();
  EXPECT_EQ(AuxOut3(), 1);
}

TEST_F(KeyInputTest, DescriptorZeroIsAnOpenDevice) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  ASSERT_EQ(::mkfifo(Host("/dev/input/event6").c_str(), 0600), 0);
  testing::internal::CaptureStdout();
  const int savedStdin = ::dup(0);
  ASSERT_GE(savedStdin, 0);
  ::close(0);
  Periods(3);
  const std::string out = testing::internal::GetCapturedStdout();
  KeyThread_Reset();  // closes descriptor 0
  ASSERT_EQ(::dup2(savedStdin, 0), 0);
  ::close(savedStdin);
  EXPECT_EQ(out, "open /dev/input/event6 success,fd is 0\n") << "opened once, not every period";
  EXPECT_EQ(AuxOut3(), 1);
}

TEST_F(KeyInputTest, LaterDeviceReplacesAnEarlierDevicesKeyInOnePeriod) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  Popup_StageKind(POPUP_TEXT);
  const int ev3 = MakeDevice("/dev/input/event3");
  const int ev5 = MakeDevice("/dev/input/event5");
  Send(ev3, {Key(KEY_A, 1), Syn()});
  Send(ev5, {Key(KEY_B, 1), Syn()});
  EXPECT_EQ(Period(), (Keys{{'b', 1}}));
  Send(ev3, {Key(KEY_A, 0), Syn()});
  EXPECT_EQ(Period(), (Keys{{'a', 0}})) << "event3's press is lost, its release comes";
  Send(ev5, {Key(KEY_B, 0), Syn()});
  EXPECT_EQ(Periods(3), (Keys{{'b', 0}}));
}

TEST_F(KeyInputTest, KernelRepeatsCollapseToOneDeliveryPerPeriod) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  Popup_StageKind(POPUP_TEXT);
  const int ev3 = MakeDevice("/dev/input/event3");
  Send(ev3, {Key(KEY_A, 1), Syn()});
  EXPECT_EQ(Periods(2), (Keys{{'a', 1}}));
  std::vector<input_event> repeats;
  for (int i = 0; i < 5; ++i) repeats.insert(repeats.end(), {Key(KEY_A, 2), Syn()});
  Send(ev3, repeats);
  EXPECT_EQ(Period(), (Keys{{'a', 2}}));
  EXPECT_EQ(Period(), (Keys{{'a', 2}})) << "the other four drain in one period";
  EXPECT_EQ(Period(), Keys{});
  Send(ev3, {Key(KEY_A, 0), Syn()});
  EXPECT_EQ(Period(), (Keys{{'a', 0}}));
}

// A GUI thread held up (a busy machine) leaves keys in the kit's queue: the
// keyboard's next keys wait in the device until it has taken them, so none
// is dropped from a full queue, and each is mapped by the pop-up that the
// keys before it opened.
TEST_F(KeyInputTest, KeyboardWaitsInItsDeviceWhileTheGuiHasKeysToTake) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  const int ev3 = MakeDevice("/dev/input/event3");
  Send(ev3, {Key(KEY_F3, 1), Syn(), Key(KEY_F3, 0), Syn(), Key(KEY_1, 1), Syn(), Key(KEY_1, 0), Syn()});
  EXPECT_EQ(Period(), (Keys{{KEY_SOFT3, 1}}));
  FakeKitKeys_SetPending(GUI_KEY_QUEUE_CAPACITY);  // the GUI thread has not taken it, nor seven others
  EXPECT_EQ(Periods(20), Keys{});
  FakeKitKeys_SetPending(0);
  EXPECT_EQ(Period(), (Keys{{KEY_SOFT3, 0}}));
  // F3 opened its input while its release waited: "1" types into it.
  Popup_StageKind(POPUP_TEXT);
  EXPECT_EQ(Periods(3), (Keys{{'1', 1}, {'1', 0}}));
}

TEST_F(KeyInputTest, ShortRecordsOtherEventsAndCodesAboveTheRawFieldAreSkipped) {
  gInputMode = INPUT_MODE_KEYBOARDS;
  Popup_StageKind(POPUP_TEXT);
  const int ev3 = MakeDevice("/dev/input/event3");
  // 16 bytes: the record size of a 32-bit target, not of this one.
  const input_event press = Key(KEY_Q, 1);
  ASSERT_EQ(::write(ev3, &press, 16), 16);
  EXPECT_EQ(Period(), Keys{});
  Send(ev3, {Ev(EV_REL, REL_X, 5), Ev(EV_ABS, ABS_X, 100), Key(KEY_W, 1), Syn()});
  EXPECT_EQ(Period(), (Keys{{'w', 1}}));
  // 0x101C would alias the raw code of Enter.
  Send(ev3, {Key(KEY_EVENT_FLAG | KEY_ENTER, 1), Syn()});
  EXPECT_EQ(Periods(2), Keys{});
}

// ---- the code reader ---------------------------------------------------------

TEST_F(KeyInputTest, ModeTwoKeepsTheCodeReadersDeviceOpenWithoutReadingIt) {
  gInputMode = INPUT_MODE_CODE_READER;
  const int writer = MakeDevice("/dev/input/event1");
  testing::internal::CaptureStdout();
  Period();
  const std::string out = testing::internal::GetCapturedStdout();
  const int fd = gCodeReaderFd.load();
  ASSERT_GT(fd, 0);
  EXPECT_EQ(out, "open /dev/input/event1 success2,fd is " + std::to_string(fd) + "\n");
  Send(writer, {Key(KEY_1, 1)});
  EXPECT_EQ(Periods(3), Keys{});
  EXPECT_EQ(gCodeReaderFd.load(), fd);
  input_event e{};
  EXPECT_EQ(::read(fd, &e, sizeof e), static_cast<ssize_t>(sizeof e)) << "the thread never reads it";
  EXPECT_EQ(AuxOut3(), -1);

  ASSERT_EQ(::unlink(Host("/dev/input/event1").c_str()), 0);
  Period();
  EXPECT_EQ(gCodeReaderFd.load(), 0);
}

TEST_F(KeyInputTest, PanelEscapeAbortsACodeReaderReadAndReachesNoWidget) {
  gInputMode = INPUT_MODE_CODE_READER;
  Popup_StageKind(POPUP_TEXT);
  gCodeReaderBusy = 1;
  for (int key : {0, 74}) {
    gCodeReaderAbort = 0;
    Card_PostKeyEvent(KEY_EVENT_PRESS, key);
    EXPECT_EQ(Period(), Keys{});
    EXPECT_EQ(gCodeReaderAbort.load(), 1) << key;
  }
  gCodeReaderBusy = 0;  // not collecting: Escape is a key again
  gCodeReaderAbort = 0;
  Card_PostKeyEvent(KEY_EVENT_RELEASE, 0);
  EXPECT_EQ(Period(), (Keys{{GUI_KEY_ESCAPE, 0}}));
  EXPECT_EQ(gCodeReaderAbort.load(), 0);
  EXPECT_EQ(Input_SignalCodeReader(-1, 2), -1);
}

// ---- the simulated panel ------------------------------------------------------

TEST_F(KeyInputTest, MatrixKeyHeldOnTheSimulatedPanelJogsWithRepeats) {
  SimPanel_SetKey(43, true);
  EXPECT_EQ(Periods(5), (Keys{{Key_JogPlus(1), 1}, {Key_JogPlus(1), 2}, {Key_JogPlus(1), 2}}));
  SimPanel_SetKey(43, false);
  EXPECT_EQ(Periods(2), (Keys{{Key_JogPlus(1), 0}}));
}

TEST_F(KeyInputTest, ExternalInputOnTheSimulatedCardArrivesAfterTheStatusPoll) {
  SimIo_SetAuxInputs(1u << 2);
  EXPECT_EQ(Period(), Keys{}) << "#1713 is the status poll's";
  for (int i = 0; i < 3 && SysVar_Get(SYSVAR_AUX_INPUTS + 2) != 1.0; ++i) Status_Poll();
  EXPECT_EQ(Period(), (Keys{{KEY_EXT1 + 2, 1}}));
}

TEST_F(DriverPanelTest, DriverKeyOnTheSimulatedCardIsCycleStart) {
  SimCard_PushDriverKey(0x80 | 14);
  SimCard_PushDriverKey(14);
  EXPECT_EQ(Periods(3), (Keys{{KEY_CYCLE_START, 1}, {KEY_CYCLE_START, 0}}));
}

// ---- the thread ---------------------------------------------------------------

TEST_F(KeyInputTest, ThreadRunsPeriodsOf80MsUntilTheQuitFlag) {
  int periods = 0;
  int64_t last = Clock_MonoUs();
  SimPanel_SetKey(1, true);
  VirtualClock_SetSleepHook([&](int64_t now) {
    if (now - last >= 80000) ++periods;
    last = now;
    if (periods == 1) SimPanel_SetKey(1, false);
    if (periods == 4) gKeyThreadQuit = 1;
  });
  Input_KeyThread(nullptr);
  VirtualClock_SetSleepHook(nullptr);
  gKeyThreadQuit = 0;
  EXPECT_EQ(periods, 4);
  EXPECT_EQ(FakeKitKeys_Calls(), (Keys{{KEY_SCREEN_MAIN, 1}, {KEY_SCREEN_MAIN, 0}}));
}

}  // namespace
