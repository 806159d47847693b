// Run bookkeeping: the processing timer across pauses and the card clock's
// wrap, program ends and repeats, the history ring and its files, program
// selection and auxiliary run requests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/machine/run_log.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "tests/support/screen_hooks.h"

namespace {

using Names = std::vector<std::string>;

// A 32-bit tick counter at this rate wraps after about 429,496 seconds, just under five days, so a
// run can cross the wrap.
constexpr uint32_t kSecond = 10000;  // card ticks
// Wall time is separate from the card ticks: it stamps job starts and history records, while the
// ticks measure processing time.
constexpr std::time_t kWall = 1'700'000'000;

// These texts have static storage because gLangTexts keeps bare pointers to them while a test
// runs.
char gTimeText[] = "Time ";
char gPiecesText[] = "Pieces ";
char gSelectedText[] = "Selected: ";
char gAuxMissingText[] = "no file: %s";

// Fixture for run bookkeeping. Time comes from two hand-driven sources, gCardTick and the virtual
// wall clock, and the job files live in the sandbox. SetUp leaves no job time, an empty history,
// no run requested and a.nc selected, so each test states only what differs.
class RunLogTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    VirtualClock_Reset(1'000'000, kWall);
    TestHooks_RunLog();
    for (auto& r : gParamTable) r.value = 0.0;
    gCardTick = 0;
    gRunSeconds = 0;
    gLastRunSeconds = 0;
    gRunTimerState = 2;
    gRunTimerActive = 0;
    gRunTimerBase = 0;
    gRunTimerStart = 0;
    gRunTimerPause = 0;
    {
      // The history ring is guarded by this mutex, so even the reset takes it.
      std::lock_guard lock(gHistoryMutex);
      gHistory = HistoryTable{};
    }
    gHistoryNewest = -1;
    gFakeMachineBusy = 0;
    gFakeSoftkeyMenu = 0;
    gAuxRun = 0;
    Run_ClearRequest();
    gStopRequest = 0;
    gAuxProgramPath[0] = '\0';
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/jobs/a.nc");
    gLangTexts[123].text = gTimeText;
    gLangTexts[124].text = gPiecesText;
    gLangTexts[110].text = gSelectedText;
    FakeCalls_Reset();
    gFakeEepromStoredPath.clear();
  }
  void TearDown() override {
    gLangTexts[123].text = gLangTexts[124].text = gLangTexts[110].text = nullptr;
    SandboxTest::TearDown();
  }

  // Sets an absolute card time rather than advancing it: At(50) puts the counter at 500,000 ticks.
  static void At(uint32_t seconds) { gCardTick = seconds * kSecond; }

  static std::string LastMessage() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = Msg_Snapshot(ring);
    // The snapshot's result is used as a running message count, so the modulo finds the newest
    // slot after the ring has wrapped: a count of MSG_RING_SIZE + 1 reads slot 0.
    return n > 0 ? ring[static_cast<size_t>((n - 1) % MSG_RING_SIZE)].text : "";
  }

  // The job's start time file as "processing1" holds it.
  void StartFile(uint32_t t) {
    // The file is the four raw bytes of the number in the host's byte order, with no text form.
    WriteBytes("/mnt/nand1-1/processing1", std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&t),
                                                                reinterpret_cast<uint8_t*>(&t) + 4));
  }
  uint32_t StartFileValue() const {
    const std::vector<uint8_t> b = ReadBytes("/mnt/nand1-1/processing1");
    uint32_t v = 0;
    // A missing file or one of another size reads as 0, which differs from the times the tests
    // expect.
    if (b.size() == 4) std::memcpy(&v, b.data(), 4);
    return v;
  }
  HistoryTable HistoryFile() const {
    HistoryTable t{};
    const std::vector<uint8_t> b = ReadBytes("/mnt/nand1-1/processing");
    // The file is a plain image of the whole table, so its size must match exactly; otherwise an
    // empty table is returned.
    if (b.size() == sizeof t) std::memcpy(&t, b.data(), sizeof t);
    return t;
  }
};

// ---- timer -------------------------------------------------------------------------

TEST_F(RunLogTest, PausesMoveTheStartOnByTheirLengthCountedFromTheFirst) {
  At(50);
  // Mode 2 starts the timer, 0 pauses it and 1 resumes it. Here the start is 50 s and the pause
  // lasts from 100 to 130 s, so the start moves to 80 s. At 140 s that leaves 60 s: 50 before the
  // pause and 10 after. Had the second pause call replaced the first, the start would be only 70
  // s.
  RunLog_Timer(2);
  // The state must be Running, because an idle pass of the main loop restarts the timer.
  Test_SetRunState(RunState::Running);
  At(100);
  RunLog_Timer(0);
  At(110);
  RunLog_Timer(0);  // a second pause keeps the first one's start
  EXPECT_EQ(RunLog_MainLoopUpdate(), 0) << "the time stands while paused";
  At(130);
  RunLog_Timer(1);
  EXPECT_EQ(gRunTimerStart.load(), 80 * kSecond) << "start + 30 s";
  At(140);
  EXPECT_EQ(RunLog_MainLoopUpdate(), 1);
  EXPECT_EQ(gLastRunSeconds.load(), 60u);

  RunLog_Timer(1);  // a resume without a pause moves nothing
  EXPECT_EQ(gRunTimerStart.load(), 80 * kSecond);
  // An unknown mode is ignored and the timer state stays at 1 from the resume.
  RunLog_Timer(7);
  EXPECT_EQ(gRunTimerState.load(), 1);
}

TEST_F(RunLogTest, RunAcrossTheCardClockWrapKeepsCounting) {
  gRunSeconds = 100;  // earlier runs of the same job
  // Exactly 50,000 ticks before the wrap. The end is 50,000 ticks after it, so the unsigned
  // difference is 100,000 ticks, or 10 s, and the job total becomes 100 + 10 = 110.
  gCardTick = 0xFFFFFFFFu - 5 * kSecond + 1;
  RunLog_Timer(2);
  Test_SetRunState(RunState::Running);
  gCardTick = 5 * kSecond;
  ASSERT_EQ(RunLog_MainLoopUpdate(), 1);
  EXPECT_EQ(gLastRunSeconds.load(), 10u);
  EXPECT_EQ(gRunSeconds.load(), 110u);

  Test_SetRunState(RunState::Idle);  // idle: the timer restarts every pass
  At(77);
  EXPECT_EQ(RunLog_MainLoopUpdate(), 0);
  EXPECT_EQ(gRunTimerStart.load(), 77 * kSecond);
  // The idle pass takes the total of 110 into the base, so a further run of the same job adds to
  // it.
  EXPECT_EQ(gRunTimerBase.load(), 110u);
}

// ---- history -------------------------------------------------------------------------

TEST_F(RunLogTest, NewRecordGoesAfterTheNewest) {
  struct Case {
    std::vector<std::pair<int, uint32_t>> ends;  // slot, end time
    int newest;
    int slot;
  };
  // The record goes to the slot after the newest, and after slot 49 comes slot 0. A ring without
  // end times has newest -1, which gives slot 0. As a signed number 0x80000000 is below zero, so
  // the end time 100 wins in the last row.
  const std::vector<Case> cases = {
      {{}, -1, 0},
      {{{49, 500}, {3, 400}}, 49, 0},
      {{{5, 100}, {7, 300}, {9, 300}}, 7, 8},          // equal ends: the first
      {{{2, 100}, {4, 0x80000000u}}, 2, 3},          // read as signed: negative
  };
  for (const Case& c : cases) {
    HistoryTable t{};
    for (auto [slot, end] : c.ends) t[static_cast<size_t>(slot)].endTime = end;
    EXPECT_EQ(History_NewestIndexOf(t), c.newest);
    {
      std::lock_guard lock(gHistoryMutex);
      // Only the ring is replaced; gHistoryNewest keeps the slot of the preceding case. The second
      // case therefore needs the newest slot to be found from the table: going on from the old
      // index 0 would write slot 1, not 0.
      gHistory = t;
    }
    // Piece count, run time and start file are set in every round, because closing a job zeroes
    // the run time and rewrites the start file.
    Param_Set(202, 4);
    gRunSeconds = 321;
    StartFile(1'600'000'000);
    RunLog_AppendHistory(1);
    HistoryTable after;
    History_Copy(after);
    const HistoryRecord& r = after[static_cast<size_t>(c.slot)];
    EXPECT_STREQ(r.name, "a.nc");
    EXPECT_EQ(r.runSeconds, 321);
    EXPECT_EQ(r.pieces, 4);
    EXPECT_EQ(r.startTime, 1'600'000'000u);
    EXPECT_EQ(r.endTime, static_cast<uint32_t>(kWall));
    EXPECT_EQ(gHistoryNewest.load(), c.slot);
    EXPECT_EQ(std::memcmp(HistoryFile().data(), after.data(), sizeof after), 0) << "file = ring";
    EXPECT_EQ(StartFileValue(), static_cast<uint32_t>(kWall)) << "a new job starts now";
    EXPECT_EQ(gRunSeconds.load(), 0u);
  }
}

TEST_F(RunLogTest, JobWithoutPiecesOrStartFileLeavesNoRecordButStartsANewJob) {
  gRunSeconds = 55;
  // The base must be cleared along with the total, since the timer builds the total from the base
  // and the old 55 s would otherwise return in the next job.
  gRunTimerBase = 55;
  StartFile(1'600'000'000);
  RunLog_AppendHistory(1);  // parameter 202 = 0
  EXPECT_FALSE(Exists("/mnt/nand1-1/processing"));
  EXPECT_EQ(StartFileValue(), static_cast<uint32_t>(kWall));
  EXPECT_EQ(gRunSeconds.load(), 0u);
  EXPECT_EQ(gRunTimerBase.load(), 0u);

  // Now the pieces are there but the start time is not, and that alone must also prevent a record.
  std::filesystem::remove(Host("/mnt/nand1-1/processing1"));
  Param_Set(202, 3);
  RunLog_AppendHistory(1);
  EXPECT_FALSE(Exists("/mnt/nand1-1/processing"));
  EXPECT_EQ(StartFileValue(), static_cast<uint32_t>(kWall)) << "created again";

  RunLog_AppendHistory(0);  // only mode 1 acts
  // The count covers the calls above as well: with softkey menu 0, not even mode 1 touches the
  // screen. With menu 22 it sets sub-state 14.
  EXPECT_EQ(FakeCalls_Count("MainScr_SetSubState"), 0);
  gFakeSoftkeyMenu = 22;
  RunLog_AppendHistory(1);
  EXPECT_EQ(FakeCalls_LastArgs("MainScr_SetSubState"), std::vector<double>{14});
}

// ---- program ends -------------------------------------------------------------------------

TEST_F(RunLogTest, RepeatClosesTheJobOnlyAtThePieceTarget) {
  StartFile(1'600'000'000);
  // Parameter 202 counts the finished pieces and 203 is the target. At 5 of 6 the end code 47 only
  // restarts the timer; once the target is 5, the same code closes the job and writes the record.
  Param_Set(202, 5);
  Param_Set(203, 6);
  At(9);
  RunLog_ProgramEnd(47);
  EXPECT_EQ(gRunTimerStart.load(), 9 * kSecond) << "the timer restarts";
  EXPECT_FALSE(Exists("/mnt/nand1-1/processing"));

  Param_Set(203, 5);
  RunLog_ProgramEnd(47);
  EXPECT_EQ(HistoryFile()[0].pieces, 5);
  EXPECT_EQ(gHistoryNewest.load(), 0);

  RunLog_ProgramEnd(12);  // other codes do nothing
  // A second record would have gone to slot 1, so an unchanged index shows that none was added.
  EXPECT_EQ(gHistoryNewest.load(), 0);
}

TEST_F(RunLogTest, ProgramEndLogsNameTimeAndPieces) {
  // 3725 s is 1 h, 2 min and 5 s. The time comes from the last run, as the job total gRunSeconds
  // is 0 here.
  gLastRunSeconds = 3725;
  Param_Set(202, 7);
  RunLog_ProgramEnd(30);
  EXPECT_EQ(LastMessage(), "a.nc Time 01:02:05,Pieces 7");
}

// ---- programs -------------------------------------------------------------------------------

TEST_F(RunLogTest, SelectionIsRefusedWhenBusyUnreadableOrTooLong) {
  WriteFile("/local/b.nc", "G0\n");
  const std::string longName = "/local/" + std::string(73, 'x');  // 80 characters
  WriteFile(longName, "G0\n");
  std::filesystem::create_directories(Host("/local/dir.nc"));
  struct Case {
    std::string path;
    int busy;
  };
  // Each case has one reason for refusal: b.nc is a good file but the machine is busy, and the
  // long name exists on disk but is too long.
  for (const Case& c : {Case{"/local/b.nc", 1}, Case{"/local/missing.nc", 0}, Case{"/local/dir.nc", 0},
                        Case{longName, 0}, Case{"", 0}}) {
    gFakeMachineBusy = c.busy;
    EXPECT_EQ(RunLog_SelectProgram(c.path.c_str()), 0) << c.path;
  }
  EXPECT_EQ(RunLog_SelectProgram(nullptr), 0);
  // A refusal must leave both the selected path and the stored one as they were.
  EXPECT_STREQ(gProgramPath, "/local/jobs/a.nc");
  EXPECT_TRUE(gFakeEepromStoredPath.empty());
}

TEST_F(RunLogTest, SelectionClosesTheJobOnlyForAnotherProgram) {
  WriteFile("/local/b.nc", "G0\n");
  Param_Set(202, 3);
  // A paused run with a pause request is left over from the old program, so the test can see the
  // selection clear both.
  Test_SetRunState(RunState::Paused);
  Test_SetPauseRequest(PauseRequest::Pause);
  ASSERT_EQ(RunLog_SelectProgram("/local/b.nc"), 1);
  EXPECT_EQ(gFakeEepromStoredPath, "/local/b.nc");
  EXPECT_EQ(FakeCalls_Count("MainScr_ClearFields"), 1);
  EXPECT_EQ(StartFileValue(), static_cast<uint32_t>(kWall)) << "a new job";
  EXPECT_STREQ(gProgramPath, "/local/b.nc");
  EXPECT_EQ(Param_Get(202), 0.0);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(LastMessage(), "Selected: /local/b.nc");

  // The same program again: no new job, yet the count, run state and line.
  FakeCalls_Reset();
  gFakeEepromStoredPath.clear();
  // With the start file gone, closing the job again would show, because it would create the file
  // anew.
  std::filesystem::remove(Host("/mnt/nand1-1/processing1"));
  Param_Set(202, 2);
  Test_SetRunState(RunState::Paused);
  const int before = gMsgCount.load();
  ASSERT_EQ(RunLog_SelectProgram("/local/b.nc"), 1);
  EXPECT_TRUE(gFakeEepromStoredPath.empty());
  EXPECT_EQ(FakeCalls_Count("MainScr_ClearFields"), 0);
  EXPECT_FALSE(Exists("/mnt/nand1-1/processing1"));
  EXPECT_EQ(Param_Get(202), 0.0);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gMsgCount.load(), before + 1);
}

TEST_F(RunLogTest, SelectingAUsbProgramNotesItsDisk) {
  WriteFile("/udisk-sdb1/c.nc", "G0\n");
  gUsbCount = 2;
  Fmt_CopyTo(gUsbMounts[0], USB_MOUNT_TEXT_SIZE, "/udisk-sda1");
  Fmt_CopyTo(gUsbMounts[1], USB_MOUNT_TEXT_SIZE, "/udisk-sdb1");
  ASSERT_EQ(RunLog_SelectProgram("/udisk-sdb1/c.nc"), 1);
  // The noted value is the index of the mount that the path lies under, here the second one.
  EXPECT_EQ(gUsbProgramDisk.load(), 1);
  // SetUp has no line for the disk count, so the test takes its disks away itself.
  gUsbCount = 0;
}

// A path that is no readable regular file runs nothing and says so by name:
// a missing file, a folder with a program's name, a path too long for the
// run's path words.
TEST_F(RunLogTest, AuxRunOfNoReadableFileRequestsNothingAndNamesThePath) {
  gLangTexts[TEXT_AUX_FILE_MISSING].text = gAuxMissingText;
  std::filesystem::create_directories(Host("/mnt/nand1-1/M3.nc"));
  // This path has 86 characters and its file exists and is written, so only the length can refuse
  // it.
  const std::string longPath = "/mnt/nand1-1/" + std::string(70, 'l') + ".nc";
  WriteFile(longPath, "M5\n");
  for (const std::string& path : {std::string("/mnt/nand1-1/missing.nc"), std::string("/mnt/nand1-1/M3.nc"),
                                  longPath}) {
    SCOPED_TRACE(path);
    // The running count before the call also gives the slot of the next message, which the last
    // check reads.
    const int before = gMsgCount.load();
    EXPECT_EQ(RunLog_RunAuxFile(path.c_str()), 0);
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_EQ(gAuxRun.load(), 0);
    EXPECT_STREQ(gAuxProgramPath, "");
    EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 0);
    ASSERT_EQ(gMsgCount.load(), before + 1);
    EXPECT_EQ(std::string(gMsgRing[static_cast<size_t>(before % MSG_RING_SIZE)].text), "no file: " + path);
  }
}

TEST_F(RunLogTest, AuxRunWaitsForTheActiveOneAndGivesUpOnAStop) {
  WriteFile("/mnt/nand1-1/pause.nc", "M5\n");

  gAuxRun = 1;
  int sleeps = 0;
  // The sleep hook plays the other thread. The active run ends during the third sleep, and 60,000
  // us in total means 20 ms for each wait.
  VirtualClock_SetSleepHook([&](int64_t) {
    if (++sleeps == 3) gAuxRun = 0;
  });
  EXPECT_EQ(RunLog_RunAuxFile("/mnt/nand1-1/pause.nc"), 1);
  EXPECT_EQ(VirtualClock_SleptUs(), 60'000);
  EXPECT_STREQ(gAuxProgramPath, "/mnt/nand1-1/pause.nc");
  EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 1);
  EXPECT_EQ(gAuxRun.load(), 1);
  EXPECT_EQ(gRunRequest.load(), 1);

  // gAuxRun is still 1 from the run just requested, so the next call has to wait again and meets
  // the stop during its first sleep.
  Run_ClearRequest();
  gAuxProgramPath[0] = '\0';
  VirtualClock_SetSleepHook([&](int64_t) { gStopRequest = 1; });
  EXPECT_EQ(RunLog_RunAuxFile("/mnt/nand1-1/pause.nc"), 0);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_STREQ(gAuxProgramPath, "");
  // The first hook captured a local counter and the second raises a stop, so no hook may stay
  // installed after its part of the test.
  VirtualClock_SetSleepHook(nullptr);

  // A stop that stands already: refused with its reason for the screen.
  gAuxRun = 0;
  // gStopRequest is still 1 from the hook. With no run active there is no wait, and the call is
  // refused at once with a text.
  gRefusedTexts.clear();
  EXPECT_EQ(RunLog_RunAuxFile("/mnt/nand1-1/pause.nc"), 0);
  EXPECT_EQ(gRefusedTexts, std::vector<int>{TEXT_RUN_REFUSED_STOPPED});
  EXPECT_EQ(gRunRequest.load(), 0);
}

// A macro run asks for mode 11 with its request, after the auxiliary run it
// waits for has ended: that run's end gives the manual mode back, and a mode
// 11 put in before the wait would be lost under it (the macro running in the
// manual mode) or, put back after a refusal, outlive every run.
TEST_F(RunLogTest, MacroRunTakesModeElevenWithItsRequest) {
  WriteFile("/mnt/nand1-1/M3.nc", "M3\n");
  // The mode to return to is MODE_STEP. When the old run ends in the second sleep, its end request
  // gives that mode back; the new macro must then take MODE_AUX_RUN again and keep MODE_STEP as
  // the mode for afterwards.
  gMachineModeAfterRun = MODE_STEP;
  gMachineMode = MODE_AUX_RUN;  // the macro before still runs
  gAuxRun = 1;
  int sleeps = 0;
  VirtualClock_SetSleepHook([&](int64_t) {
    // The end is requested once only, in the second sleep, as a real run would end once.
    if (++sleeps != 2) return;
    gAuxRun = 0;
    MachineState_Request(ModeRequest::RunEnded);  // as its end makes it
  });
  EXPECT_EQ(RunLog_RunMacro("/mnt/nand1-1/M3.nc"), 1);
  VirtualClock_SetSleepHook(nullptr);
  EXPECT_EQ(gMachineMode.load(), MODE_AUX_RUN);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_STEP);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(gAuxRun.load(), 1);
  EXPECT_STREQ(gAuxProgramPath, "/mnt/nand1-1/M3.nc");

  // Refused: no such file, a stop standing, a preview running (its mode
  // refuses the macro's). Nothing requested and the mode stands.
  struct Case {
    const char* what;
    const char* path;
    int mode, stop;
  };
  // Each case starts from a different mode, so a mode that was changed and not put back would
  // show.
  for (const Case& c : {Case{"missing", "/mnt/nand1-1/M4.nc", MODE_JOG, 0},
                        Case{"stopped", "/mnt/nand1-1/M3.nc", MODE_HANDWHEEL, 1},
                        Case{"preview", "/mnt/nand1-1/M3.nc", MODE_PREVIEW, 0}}) {
    SCOPED_TRACE(c.what);
    Run_ClearRequest();
    gAuxRun = 0;
    gAuxProgramPath[0] = '\0';
    gMachineMode = c.mode;
    gStopRequest = c.stop;
    EXPECT_EQ(RunLog_RunMacro(c.path), 0);
    EXPECT_EQ(gMachineMode.load(), c.mode);
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_EQ(gAuxRun.load(), 0);
    EXPECT_STREQ(gAuxProgramPath, "");
  }
  // An auxiliary run that is no macro keeps the mode.
  Run_ClearRequest();
  gAuxRun = 0;
  gStopRequest = 0;
  // Same file as the macro run above, so the different mode comes from the function called and not
  // from the path.
  gMachineMode = MODE_HANDWHEEL;
  EXPECT_EQ(RunLog_RunAuxFile("/mnt/nand1-1/M3.nc"), 1);
  EXPECT_EQ(gMachineMode.load(), MODE_HANDWHEEL);
}

// The result is 0 for present and -1 for absent. A folder and an empty file both count as present,
// so this check alone does not tell whether a path can be run; program selection refuses folders
// itself.
TEST_F(RunLogTest, FileExistence) {
  WriteFile("/local/b.nc", "");
  EXPECT_EQ(Util_FileExists("/local/b.nc"), 0);
  EXPECT_EQ(Util_FileExists("/local"), 0);
  EXPECT_EQ(Util_FileExists("/local/none.nc"), -1);
  EXPECT_EQ(Util_FileExists(nullptr), -1);
}

}  // namespace
