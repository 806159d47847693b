// The controller in one process, as the board starts it: every module of the
// program (only the framebuffer on the heap, the fixed test fonts and the
// lockstep clock stand in), the default NAND contents in a temp sandbox, the
// simulated card in virtual time. Every thread that sleeps on the clock, the
// test's own main-loop passes included, runs in lockstep: time moves only
// while all of them sleep, so a run costs only CPU time and the production
// screen after start-up is the same on every run. Keys are written into the
// keyboard FIFO as a USB keyboard sends them and take the real road: key
// thread, kit queue, desktop, dispatcher, screens, the run on the card.
// Every wait has a real-time limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/control/control_loop.h"
#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "platform/clock.h"
#include "platform/host_start.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/kit_font.h"
#include "platform/lcd.h"
#include "platform/paths.h"
#include "platform/pty_ports.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "platform/sim_records.h"
#include "platform/sim_spindle.h"
#include "platform/threads.h"
#include "screens/management/file_manager.h"
#include "tests/fakes/fake_fb_port.h"
#include "tests/fakes/lockstep_clock.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_exit.h"
#include "tools/nand_install.h"
#include "ui/app_main.h"

#ifndef CNC_SOURCE_DIR
#error "the test installs data/nand of the source tree: define CNC_SOURCE_DIR"
#endif

namespace {

constexpr std::time_t kWallClock = 1'775'035'800;  // 2026-04-01 09:30:00 UTC
// Passes 0..9: the clock text is written once, at pass 0, and the run field
// twice.
constexpr int kGoldenPasses = 10;

// Input-event codes of a PC keyboard (the kernel's KEY_TAB, KEY_ENTER,
// KEY_SCROLLLOCK, KEY_DOWN): next screen, Enter, cycle start, Down.
constexpr uint16_t kKeyTab = 15;
constexpr uint16_t kKeyEnter = 28;
constexpr uint16_t kKeyScrollLock = 70;
constexpr uint16_t kKeyDown = 108;

// The key input thread polls beside the machine in real time (see
// LockstepClock_SleepInRealTime).
constexpr const char* kKeyThread = "key_input";

// The sample program, in the local storage the file manager opens on, and
// its end in work coordinates. The default set's G54 zero lies at machine
// X -150, Y -100, Z -60 (parameters 305-307).
constexpr const char* kSampleName = "demo.nc";
constexpr const char* kSampleText = "G90 G54 G1 X10 Y5 Z-2 F3000\nG1 X12.5 Y-3.25\nM30\n";
constexpr std::array<double, 3> kEndWork{12.5, -3.25, -2.0};
constexpr int kItemWorkPosition = 2091;  // production items 2091 + axis

// struct input_event of the 64-bit host, written whole as the kernel does.
struct KeyboardEvent {
  timeval time;
  uint16_t type;
  uint16_t code;
  int32_t value;
};
static_assert(sizeof(KeyboardEvent) == 24);

class AppStartKeysTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    LockstepClock_Reset(1'000'000, kWallClock);
    LockstepClock_SleepInRealTime(kKeyThread);
    ASSERT_TRUE(Nand_Install(std::string(CNC_SOURCE_DIR) + "/data/nand", Path_Map("/mnt/nand1-1")));
    ASSERT_TRUE(HostStart_PrepareDevices());
    FakeFb_Configure(FakeFbConfig{});
    WriteFile(std::string("/local/") + kSampleName, kSampleText);
    BootCard();
    Thread_SetRealtimeAllowed(false);
  }
  void TearDown() override {
    // The controller's threads never end: park them in their sleeps, so
    // nothing runs on while the process leaves.
    LockstepClock_Freeze();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LockstepClock_Sleeping() < LockstepClock_Participants() - 1 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PtyPorts_Shutdown();
    // The root stays mapped: the parked threads have read it and never see
    // a new one.
    if (!HasFailure()) Test_RemoveTree(root_);
  }

  // The simulated card as the host's entry boots it, but in virtual time.
  static void BootCard() {
    SimCardConfig cfg;
    cfg.time = SimTime::Virtual;
    SimCard_Reset(cfg);
    SimRecords_Install();
    SimIo_Install();
    SimSpindle_Install();
    SimMoves_Install();
    SimPanel_Install();
  }

  // Start-up, then the first passes with the wall clock at its fixed time
  // (start-up's own waits, the lamp test and the logo, come before it). A
  // thread joins the lockstep at its first sleep: the passes wait for every
  // machine thread to be in, or a slow first control tick would be missed.
  static void StartController() {
    Thread_ClearRegistry();  // the pty copier of the devices is no start-up thread
    LockstepClock_BeginAuto();
    App_StartUp();
    int machineThreads = 0;
    for (const ThreadRecord& t : Thread_Registry()) machineThreads += t.started && t.name != kKeyThread ? 1 : 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (LockstepClock_Participants() < machineThreads + 1 && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(LockstepClock_Participants(), machineThreads + 1) << "the test thread and each machine thread";
    Clock_SetWallTime(kWallClock);
    for (int i = 0; i < kGoldenPasses; ++i) MainLoop_Pass();
  }

  // Main-loop passes until done() holds; false after the real-time limit.
  static bool PassUntil(const std::function<bool()>& done, double limitRealS = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitRealS);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      MainLoop_Pass();
    }
    return true;
  }

  // A key pressed and released on the USB keyboard, each followed by its
  // report (EV_SYN) as the kernel sends them.
  static void TypeKey(uint16_t code) {
    const int fd = ::open(Path_Map("/dev/input/event3").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const KeyboardEvent events[] = {{{}, 1, code, 1}, {{}, 0, 0, 0}, {{}, 1, code, 0}, {{}, 0, 0, 0}};
    ASSERT_EQ(::write(fd, events, sizeof events), static_cast<ssize_t>(sizeof events));
    ::close(fd);
  }

  static std::string ItemText(int screen, int id) {
    return KitTest_Window(WM_GetDialogItem(gScreenWindow[static_cast<size_t>(screen)], id)).text;
  }
  static std::string SelectedName() {
    const FileEntry* e = FileMgr_Entry(FileMgr_SelectedRow());
    return e != nullptr ? e->name : std::string();
  }
  static bool Shown(int screen) { return KitTest_Window(gScreenWindow[static_cast<size_t>(screen)]).visible; }

  static std::array<double, 3> CardUnits() {
    std::array<int32_t, 3> pulses{};
    SimCard_Update([&pulses](SimCardState& s) {
      for (int a = 0; a < 3; ++a) pulses[static_cast<size_t>(a)] = Sim_Position(s, a);
    });
    const PlanPara& pp = PlanPara_Current();
    std::array<double, 3> out{};
    for (size_t a = 0; a < 3; ++a) out[a] = pulses[a] / pp.pulsesPerUnit[a];
    return out;
  }

  static bool RunEnded() {
    return gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0 && Run_State() == -1.0;
  }
};

std::string TestFonts() {
  return KitTest_FontFingerprint({&FontGb18, &FontGb24, &FontCoord45, &FontDro48, &GUI_Font18_ASCII,
                                  &GUI_Font24_ASCII});
}

TEST_F(AppStartKeysTest, StartsToTheProductionScreenAndRunsAProgramChosenByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartController());
  ASSERT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_TRUE(Shown(SCREEN_MAIN));
  {
    const KitImage screen = KitTest_Capture(0, 0, LCD_XSIZE, LCD_YSIZE);
    const std::string diff = KitTest_ComparePng(screen, "app_start_production", TestFonts());
    EXPECT_EQ(diff, "");
  }

  // Next screen: the file manager on the local storage, ".." first, then the
  // sample.
  TypeKey(kKeyTab);
  ASSERT_TRUE(PassUntil([] { return gScreenIndex.load() == SCREEN_FILES && Shown(SCREEN_FILES); }));
  EXPECT_FALSE(Shown(SCREEN_MAIN));
  EXPECT_EQ(std::string(FileMgr_CurrentDir()), "/local");
  ASSERT_EQ(FileMgr_RowCount(), 2);
  EXPECT_EQ(SelectedName(), "..");
  TypeKey(kKeyDown);
  ASSERT_TRUE(PassUntil([] { return SelectedName() == kSampleName; }));

  // Enter opens it: back on the production screen with the program chosen.
  TypeKey(kKeyEnter);
  const std::string path = std::string("/local/") + kSampleName;
  ASSERT_TRUE(PassUntil([&path] { return path == Run_ProgramPath() && gScreenIndex.load() == SCREEN_MAIN; }));
  EXPECT_TRUE(Shown(SCREEN_MAIN));
  EXPECT_FALSE(Shown(SCREEN_FILES));
  EXPECT_TRUE(PassUntil([&path] { return KitTest_Window(gStatusBar[STATUS_PROGRAM]).text == path; }));

  // Cycle start runs it on the card to its end.
  TypeKey(kKeyScrollLock);
  ASSERT_TRUE(PassUntil([] { return gProgramRunning.load() != 0 || Run_State() >= 0.0; })) << "run never started";
  ASSERT_TRUE(PassUntil(RunEnded)) << "run never ended";
  EXPECT_EQ(gStopRequest.load(), 0);
  const std::array<double, 3> card = CardUnits();
  for (size_t a = 0; a < 3; ++a) {
    EXPECT_NEAR(card[a], kEndWork[a] + Param_Get(305 + static_cast<int>(a)), 1e-3) << "axis " << a;
    EXPECT_NEAR(Param_Get(290 + static_cast<int>(a)), kEndWork[a], 1e-3) << "work position, axis " << a;
  }
  // As the operator reads it: the work positions on the production screen.
  const std::array<std::string, 3> shown{"12.500", "-3.250", "-2.000"};
  EXPECT_TRUE(PassUntil([&shown] {
    for (int a = 0; a < 3; ++a) {
      if (ItemText(SCREEN_MAIN, kItemWorkPosition + a) != shown[static_cast<size_t>(a)]) return false;
    }
    return true;
  })) << ItemText(SCREEN_MAIN, kItemWorkPosition) << " " << ItemText(SCREEN_MAIN, kItemWorkPosition + 1) << " "
      << ItemText(SCREEN_MAIN, kItemWorkPosition + 2);

  // The status outputs keep their times without the main loop: with the
  // alarm function on output 10, a warning raised while no pass runs (as
  // behind a box on the GUI thread) blinks that output on the card, 200 ms
  // lit and 200 ms dark, and clears itself 2.4 s after it came.
  constexpr int kAlarmPort = 9;  // output 10, free on the default machine
  constexpr uint32_t kAlarmBit = 1u << kAlarmPort;
  Param_Set(TRIPLE_ALARM, kAlarmPort);
  Param_Set(TRIPLE_ALARM + 1, 1.0);
  Param_Set(TRIPLE_ALARM + 2, 1.0);
  const size_t logged = SimIo_OutputLog().size();
  const int64_t raised = Clock_MonoUs();
  Alarm_Raise(ERR_CARD_STARVED, -1, -1, nullptr);
  ASSERT_EQ(gStopRequest.load(), ALARM_CLASS_LOGGED);
  while (gStopRequest.load() != 0 && Clock_MonoUs() - raised < 5'000'000) Clock_SleepMs(10);
  const int64_t clearedUs = Clock_MonoUs() - raised;
  constexpr int64_t kWarningUs = STATUS_WARNING_STEPS * STATUS_STEP_US;
  EXPECT_GE(clearedUs, kWarningUs);
  EXPECT_LE(clearedUs, kWarningUs + STATUS_STEP_US + 2 * CONTROL_TICK_MS * 1000) << "one step and a tick late at most";
  Clock_SleepMs(STATUS_IDLE_STEPS * STATUS_STEP_US / 1000 + 2 * CONTROL_TICK_MS);
  std::vector<int64_t> edges;  // card times at which the alarm output changed
  uint32_t last = 0;
  const std::vector<SimOutputEvent> log = SimIo_OutputLog();
  for (size_t i = logged; i < log.size(); ++i) {
    if ((log[i].word & kAlarmBit) != last) edges.push_back(log[i].timeUs);
    last = log[i].word & kAlarmBit;
  }
  EXPECT_EQ(last, 0u) << "dark once the warning cleared";
  // Lit at the warning's steps 0, 10, .. 60 (its clearing step shows it) and
  // dark at 5, .. 55 and at the first idle step after: 14 changes, 200 ms
  // apart but the last.
  constexpr size_t kEdges = 2 * (STATUS_WARNING_STEPS / (2 * STATUS_BLINK_HALF_STEPS)) + 2;
  ASSERT_EQ(edges.size(), kEdges);
  for (size_t i = 1; i + 1 < edges.size(); ++i)
    EXPECT_NEAR(edges[i] - edges[i - 1], STATUS_BLINK_HALF_STEPS * STATUS_STEP_US, CONTROL_TICK_MS * 1000) << i;
}

}  // namespace

// The controller's threads run until the process ends, as on the board: the
// test leaves without static destructors, which parked threads have used.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(Test_ExitCode(result));
}
