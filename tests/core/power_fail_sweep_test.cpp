// Power failures swept across a run, in virtual time (lockstep rig with the
// real EEPROM, breakpoints, resume and positioning moves): a failure at any
// moment, also in the middle of a breakpoint slot write, either offers no
// resume or offers one of this very program at a line it had reached, and
// the resumed run (continued at the block, or re-run from its line with
// parameter 76) ends exactly where the uninterrupted run ends. A failure
// just after the start of the next program never brings back the previous
// program's breakpoint, and a return move that a soft limit stops ends in
// its alarm with the program not started.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/positioning.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/eeprom_image.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/breakpoints.h"
#include "planner/seg_queue.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/sim_moves.h"
#include "platform/sim_records.h"
#include "platform/storage_devices.h"
#include "tests/fakes/lockstep_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_rig.h"

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/part.nc";
constexpr const char* kOther = "/mnt/nand1-1/other.nc";
// Ten lines of straight and arc moves, long enough for several saves per
// block.
constexpr const char* kProgramText =
    "G90 G54 G17 G0 X0 Y0 Z0\n"
    "M3 S6000\n"
    "G1 X30 Y0 Z-2 F1200\n"
    "G1 X30 Y10\n"
    "G2 X40 Y20 I10 J0\n"
    "G1 X20 Y20\n"
    "G1 X20 Y30\n"
    "G1 X10 Y30\n"
    "M5\n"
    "G1 X12 Y-3 Z5 F1500\n";
constexpr int kProgramLines = 10;
constexpr const char* kOtherText =
    "G90 G54 G17 G0 X0 Y0 Z0\n"
    "G1 X5 Y5 F600\n"
    "G1 X0 Y0\n";
constexpr int kOtherLines = 3;
constexpr uint16_t kSavingFirmware = 0x2018;

using Pulses = std::array<int32_t, 3>;

Pulses CardPulses() {
  const AxisUnits u = VirtualRig::MachinePosition();
  const PlanPara& pp = PlanPara_Current();
  Pulses p{};
  for (size_t a = 0; a < p.size(); ++a) p[a] = static_cast<int32_t>(std::lround(u[a] * pp.pulsesPerUnit[a]));
  return p;
}

// The control loop has followed a block of the main run under way.
bool ExecutingThisRun() {
  std::lock_guard lock(gSnapshotMutex);
  return gExecSnapshotRun != 0 && gExecSnapshotRun == gEepromRunId.load();
}

int32_t ExecutingLine() {
  std::lock_guard lock(gSnapshotMutex);
  return gExecSnapshot.block.line;
}

// A participant of the lockstep clock standing in for the saver thread: a
// save every 100 ms of a main run (not every 6 s, so that a short run has
// many), and one power failure, at a virtual time after the run request,
// at a byte of the n-th slot write, or when a condition first holds. The
// failure is the real handler called on this thread, as the signal would
// interrupt it.
struct Injector {
  std::atomic<bool> quit{false};
  std::atomic<bool> fired{false};
  std::atomic<int64_t> startUs{-1};  // virtual time of the run request, -1: not yet
  int64_t afterUs = -1;              // failure this long after the request
  int slotWrite = -1;                // or inside this slot write (1 = the first) ...
  int byte = 0;                      // ... after this byte
  bool (*when)() = nullptr;          // or once this holds, 1 ms later
  std::atomic<int32_t> lineAtFailure{0};
  std::thread thread;

  ~Injector() {
    quit = true;
    if (thread.joinable()) thread.join();
  }

  void Fire() {
    Eeprom_PowerFailHandler(SIGIO);
    lineAtFailure = ExecutingLine();
    fired = true;
  }
};

Injector* gInjector = nullptr;  // the one the byte probe reports to
std::atomic<int> gSlotWrites{0};

void ByteProbe(int offset) {
  Injector* inj = gInjector;
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  if (offset == layout.slotA || offset == layout.slotB) ++gSlotWrites;
  const int start = offset >= layout.slotB ? layout.slotB : layout.slotA;
  if (inj != nullptr && !inj->fired.load() && gSlotWrites.load() == inj->slotWrite && offset - start == inj->byte) {
    inj->Fire();
  }
}

void InjectorLoop(Injector* inj) {
  EepromSaverState saver;
  int64_t nextSaveUs = 0;
  bool armed = false;
  while (!inj->quit.load()) {
    const int64_t now = Clock_MonoUs();
    const int64_t start = inj->startUs.load();
    if (!inj->fired.load() && start >= 0) {
      if (inj->afterUs >= 0 && now >= start + inj->afterUs) inj->Fire();
      if (inj->when != nullptr && !armed && inj->when()) {
        armed = true;
        Clock_SleepMs(1);
        inj->Fire();
      }
    }
    if (!inj->fired.load() && now >= nextSaveUs && gProgramRunning.load() != 0) {
      saver.pass = 0;
      Eeprom_SaverPass(saver);
      nextSaveUs = now + 100'000;
    }
    // Fine steps only where a failure is due soon or watched for.
    int64_t sleepUs = inj->when != nullptr ? 1000 : 10'000;
    if (inj->afterUs >= 0 && start >= 0 && !inj->fired.load()) {
      sleepUs = std::clamp<int64_t>(start + inj->afterUs - now, LOCKSTEP_MIN_SLEEP_US, sleepUs);
    }
    Clock_SleepUs(sleepUs);
  }
}

class PowerFailSweepTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gEepromByteProbe = ByteProbe;
  }
  void TearDown() override {
    StopMachine();
    gEepromByteProbe = nullptr;
    gInjector = nullptr;
    SandboxTest::TearDown();
  }

  // Start-up as far as this test needs it: the rig, the card's distance
  // moves, the saving firmware, the EEPROM load and the program selection.
  void StartMachine(std::vector<std::pair<int, double>> params, Injector* injector) {
    RigOptions options;
    options.params = std::move(params);
    options.extraParticipants = injector != nullptr ? 1 : 0;
    gPowerFailCount = 0;
    gStopLine = 0;
    gProgramPath[0] = '\0';
    ASSERT_EQ(rig_.Start(options), "");
    if (injector != nullptr) {
      gInjector = injector;
      gSlotWrites = 0;
      injector->thread = std::thread(InjectorLoop, injector);
      injector_ = injector;
    }
    ASSERT_EQ(SimMoves_Install(), 0);
    gBoardInfo[1] = kSavingFirmware;
    ASSERT_GE(Eeprom_Open(), 0);
    firstMessage_ = gMsgCount.load();
    loaded_ = Eeprom_LoadAtStart();
  }

  // The supply is gone: nothing runs on, nothing of this process's words
  // carries over.
  void StopMachine() {
    rig_.Stop();
    if (injector_ != nullptr) {
      injector_->quit = true;
      injector_->thread.join();
      injector_ = nullptr;
    }
    gInjector = nullptr;
    Eeprom_Close();
    SegQueue_Clear();
  }

  // A fresh part and no breakpoint files: each case starts from a new
  // machine.
  void FreshStorage() {
    std::filesystem::remove(Host(std::string(EEPROM_DEVICE_PATH)));
    for (int slot = 0; slot < 3; ++slot) std::filesystem::remove(Host(Break_FilePath(slot)));
    ASSERT_EQ(StorageDevices_PrepareEeprom(), 0);
    WriteFile(kProgram, kProgramText);
    WriteFile(kOther, kOtherText);
    WriteFile("/mnt/nand1-1/pause.nc", "M5\n");
  }

  // Runs the program until the injector has fired; false when the run ended
  // first.
  bool RunUntilFailure(const char* program, Injector& injector) {
    EXPECT_EQ(RunLog_SelectProgram(program), 1);
    injector.startUs = Clock_MonoUs();
    rig_.BeginRun(program);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!injector.fired.load() && !VirtualRig::RunEnded() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return injector.fired.load();
  }

  // The operator picks the power-fail breakpoint and resumes.
  RigRun ResumePowerFailBreak() {
    gBreakSlot = BREAK_SLOT_POWER_FAIL;
    gMachineMode = 8;
    Test_SetRunState(RunState::Paused);
    return rig_.WaitRunEnd();
  }

  // Lines of the message ring since the last start-up.
  std::vector<std::string> Messages() const { return VirtualRig::MessagesFrom(firstMessage_); }
  bool LoggedPart(const std::string& text) const {
    for (const std::string& m : Messages()) {
      if (m.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& m : Messages()) {
      if (m == line) return true;
    }
    return false;
  }

  // The uninterrupted run: its end on the card and its virtual length.
  Pulses ReferenceRun(double& seconds) {
    FreshStorage();
    StartMachine({}, nullptr);
    EXPECT_EQ(RunLog_SelectProgram(kProgram), 1);
    const RigRun run = rig_.Run(kProgram);
    EXPECT_TRUE(run.ended);
    seconds = run.seconds;
    const Pulses end = CardPulses();
    StopMachine();
    return end;
  }

  // A fresh injector for the next failure (the last one has ended).
  Injector& NewInjector() {
    StopMachine();
    owned_ = std::make_unique<Injector>();
    return *owned_;
  }

  VirtualRig rig_;
  std::unique_ptr<Injector> owned_;
  Injector* injector_ = nullptr;
  int loaded_ = 0;
  int firstMessage_ = 0;
};

struct SweepCase {
  double fraction = -1;  // failure at this share of the uninterrupted run's time
  int slotWrite = -1;    // or inside this slot write ...
  int byte = 0;          // ... after this byte
};

TEST_F(PowerFailSweepTest, EveryResumedRunEndsWhereTheUninterruptedRunEnds) {
  double runS = 0;
  const Pulses reference = ReferenceRun(runS);
  ASSERT_GT(runS, 1.0);

  std::vector<SweepCase> cases;
#ifdef CNC_SANITIZED
  constexpr int kTimed = 8;
#else
  constexpr int kTimed = 24;
#endif
  // Up to 90 %: the measured length includes the wait for the end.
  for (int k = 0; k < kTimed; ++k) cases.push_back(SweepCase{0.9 * (k + 0.5) / kTimed, -1, 0});
  for (const auto& [write, byte] : {std::pair{1, 0}, {1, 359}, {2, 0}, {2, 180}, {3, 359}, {5, 1}, {8, 200}, {12, 359}}) {
    cases.push_back(SweepCase{-1, write, byte});
  }

  int resumed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const SweepCase& c = cases[i];
    const int mode = static_cast<int>(i % 2);  // parameter 76 alternates
    SCOPED_TRACE("case " + std::to_string(i) + " fraction " + std::to_string(c.fraction) + " slot write " +
                 std::to_string(c.slotWrite) + " byte " + std::to_string(c.byte) + " mode " + std::to_string(mode));
    FreshStorage();
    Injector& injector = NewInjector();
    injector.afterUs = c.fraction >= 0 ? static_cast<int64_t>(c.fraction * runS * 1e6) : -1;
    injector.slotWrite = c.slotWrite;
    injector.byte = c.byte;
    StartMachine({{PARAM_RESUME_MODE, mode}}, &injector);
    ASSERT_TRUE(RunUntilFailure(kProgram, injector)) << "the failure came after the run's end";
    const int32_t lineAtFailure = injector.lineAtFailure.load();
    StopMachine();

    StartMachine({{PARAM_RESUME_MODE, mode}}, nullptr);
    EXPECT_EQ(loaded_, 1) << "the positions of the failure";
    if (!Exists(Break_FilePath(BREAK_SLOT_POWER_FAIL))) {
      for (const std::string& m : Messages()) EXPECT_EQ(m.find("stopped at line"), std::string::npos) << m;
      StopMachine();
      continue;
    }
    char path[PATH_TEXT_SIZE] = {};
    int32_t line = 0;
    ASSERT_EQ(Break_ReadRecord(BREAK_SLOT_POWER_FAIL, path, line), 1);
    EXPECT_STREQ(path, kProgram);
    EXPECT_GE(line, 1);
    EXPECT_LE(line, lineAtFailure) << "a line the run had not reached";
    EXPECT_TRUE(Logged(Fmt_Checked(Lang_Text(104), kProgram, line)));

    const RigRun run = ResumePowerFailBreak();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(CardPulses(), reference) << "resumed from line " << line;
    EXPECT_NE(gLastAlarm.load(), ERR_APPROACH_SHORT);
    ++resumed;
    StopMachine();
  }
  // Most failures come after a save: the sweep has resumed runs to check.
  EXPECT_GE(resumed, static_cast<int>(cases.size()) * 2 / 3);
}

// Armed only once the second program has been requested.
bool ProgramStreams() { return gProgramRunning.load() != 0; }

// The next program starts after one that completed (its end cleared the
// slots), or after one whose end left its record valid (as the run end never
// used to clear it): a failure 1 ms into the next program finds no record of
// the first.
TEST_F(PowerFailSweepTest, FailureJustAfterTheNextProgramStartsNeverResumesThePreviousOne) {
  for (const bool leftValid : {false, true}) {
    SCOPED_TRACE(leftValid ? "first program's slots left valid" : "first program completed");
    FreshStorage();
    Injector& injector = NewInjector();
    injector.when = ProgramStreams;
    StartMachine({{PARAM_RESUME_MODE, 0}}, &injector);
    ASSERT_EQ(RunLog_SelectProgram(kProgram), 1);
    ASSERT_TRUE(rig_.Run(kProgram).ended);
    ASSERT_GE(ExecutingLine(), 6);
    if (leftValid) {
      const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
      const uint32_t marker = EEPROM_MARKER;
      ASSERT_EQ(Eeprom_Write(&marker, layout.slotAMarker, 4), 0);
      ASSERT_EQ(Eeprom_Write(&marker, layout.slotBMarker, 4), 0);
    }
    ASSERT_TRUE(RunUntilFailure(kOther, injector));
    StopMachine();

    StartMachine({{PARAM_RESUME_MODE, 0}}, nullptr);
    if (Exists(Break_FilePath(BREAK_SLOT_POWER_FAIL))) {
      char path[PATH_TEXT_SIZE] = {};
      int32_t line = 0;
      ASSERT_EQ(Break_ReadRecord(BREAK_SLOT_POWER_FAIL, path, line), 1);
      EXPECT_STREQ(path, kOther);
      EXPECT_LE(line, kOtherLines);
    }
    for (const std::string& m : Messages()) EXPECT_EQ(m.find("part.nc"), std::string::npos) << m;
    StopMachine();
  }
}

int32_t XPulses(double units) { return static_cast<int32_t>(std::lround(units * PlanPara_Current().pulsesPerUnit[0])); }

bool InsideBlock3PastX12() { return ExecutingThisRun() && ExecutingLine() == 3 && CardPulses()[0] > XPulses(12); }

// The return move to the block start (or the run-from-line approach) runs
// into the X minus soft limit at 5: the card stops X there and reports the
// limit event, the status poll stops the machine with alarm 203, and the
// program is not started.
TEST_F(PowerFailSweepTest, ReturnMoveStoppedBySoftLimitRaisesTheCardsAlarmAndStartsNothing) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE("parameter 76 = " + std::to_string(mode));
    FreshStorage();
    Injector& injector = NewInjector();
    injector.when = InsideBlock3PastX12;
    StartMachine({{PARAM_RESUME_MODE, mode}}, &injector);
    ASSERT_TRUE(RunUntilFailure(kProgram, injector));
    StopMachine();

    StartMachine({{PARAM_RESUME_MODE, mode}, {PARAM_LIMIT_MINUS, 5}}, nullptr);
    ASSERT_TRUE(Exists(Break_FilePath(BREAK_SLOT_POWER_FAIL)));
    char path[PATH_TEXT_SIZE] = {};
    int32_t line = 0;
    ASSERT_EQ(Break_ReadRecord(BREAK_SLOT_POWER_FAIL, path, line), 1);
    ASSERT_EQ(line, 3);
    const Pulses before = CardPulses();
    ASSERT_GT(before[0], XPulses(10));  // as last polled before the failure

    const RigRun run = ResumePowerFailBreak();
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(LoggedPart(Lang_Text(Alarm_FindRow(ALARM_SOFT_LIMIT)))) << "the alarm's line";
    EXPECT_EQ(CardPulses()[0], XPulses(5)) << "stopped on the limit";
    EXPECT_EQ(SimRecords_Stats().begunNodes, 0u) << "no block of the program ran";
    StopMachine();
  }
}

}  // namespace
