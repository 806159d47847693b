// Whole program runs across the real threads (run harness, in virtual time):
// a program file is parsed on the program-run thread, planned, streamed,
// executed on the simulated card, followed by the control loop and ended by
// the card's end-of-program bit; a pause takes hold and runs "pause.nc"; a stop resets
// the machine to idle, also with the card held and the queue full.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/motion/axis_regs.h"
#include "interp/parse/lang_texts.h"
#include "planner/seg_queue.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_records.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_app_exit.h"
#include "tests/support/run_harness.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/part.nc";
// Lines in three axes, a G2 and a G3 arc, a dwell, coolant, the spindle on
// and off, ending at X12.345 Y-3.21 Z5.
constexpr const char* kProgramText =
    "G90 G17 G1 X10 Y5 Z-2 F3000\n"
    "G2 X15 Y10 I5 J0\n"
    "G3 X10 Y15 I0 J5\n"
    "G4 P200\n"
    "M8\n"
    "M3 S6000\n"
    "G1 X20 Y-5 Z3 F3000\n"
    "G1 X25 Y0 Z4\n"
    "M5\n"
    "G1 X12.345 Y-3.21 Z5\n";
constexpr std::array<int32_t, 3> kEndPulses{9876, -3210, 2000};
constexpr const char* kPosFile = "/mnt/nand1-1/.part.nc.pos";

char kPausedText[] = "paused";

class ProgramRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    gFakeExitCalls = 0;
    gLangTexts[114].text = kPausedText;
    ASSERT_EQ(harness_.Start(), "");
  }
  void TearDown() override {
    harness_.Stop();
    SegQueue_Clear();
    SandboxTest::TearDown();
  }

  static std::vector<uint8_t> Bytes(const std::string& targetPath) {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(Path_Map(targetPath).c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
  }

  static std::vector<std::string> Messages() {
    std::array<MsgEntry, MSG_RING_SIZE> ring;
    const int count = Msg_Snapshot(ring);
    std::vector<std::string> out;
    for (int i = std::max(0, count - MSG_RING_SIZE); i < count; ++i) out.push_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
    return out;
  }

  // A main run of a file with comments only, with or without the index pass
  // (parameter 76), ends on alarm 34.
  void ExpectNoBlockAlarm(double indexPass) {
    gParamTable[76].value = indexPass;
    Param_BuildPlanPara();
    WriteFile(kProgram, "%\n(comments only)\n%\n");
    gLastAlarm = -1;  // an earlier case's 34 must not pass for this run's
    RunHarness::StartMainRun(kProgram);
    EXPECT_TRUE(RunHarness::WaitUntil([] { return gLastAlarm.load() == ERR_NO_BLOCK_TO_RUN; }));
    EXPECT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
    gParamTable[76].value = 1;
    Param_BuildPlanPara();
  }

  RunHarness harness_;
};

TEST_F(ProgramRunTest, ProgramRunsToItsEndPointAndEndsOnTheEndOfProgramBit) {
  WriteFile(kProgram, kProgramText);
  // A preview run first: its extent file is what the real run must write.
  RunHarness::StartMainRun(kProgram, ModeRequest::PreviewRun);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gRunRequest.load() == 0 && gMachineMode.load() == 0; }));
  const std::vector<uint8_t> preview = Bytes(kPosFile);
  ASSERT_EQ(preview.size(), 60u);
  ASSERT_EQ(std::remove(Path_Map(kPosFile).c_str()), 0);

  const int32_t seqBefore = gSegmentQueue.nextSeq;

  // Spindle speed while M3 runs, seen by the test as the screens see it.
  std::atomic<bool> sawSpindle{false};
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([&] {
    if (gSpindleText.Is("M3") && SimCard_SpindleAnalog() == 750 && SysVar_Get(1616) == 6000.0) sawSpindle = true;
    return gProgramRunning.load() != 0;
  }));
  ASSERT_TRUE(RunHarness::WaitUntil([&] {
    if (gSpindleText.Is("M3") && SimCard_SpindleAnalog() == 750 && SysVar_Get(1616) == 6000.0) sawSpindle = true;
    return RunHarness::RunEnded();
  }));
  EXPECT_TRUE(sawSpindle.load()) << "M3 S6000 with P82 = 24000: value 750, #1616 6000, text M3";
  EXPECT_TRUE(RunHarness::WaitUntil([] { return gSpindleText.Is("M5") && SysVar_Get(1616) == 0.0; },
                                    std::chrono::seconds(2)));

  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gProgramRunning.load(), 0);
  EXPECT_EQ(gMachineMode.load(), 0) << "mode restored";
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
  EXPECT_NEAR(gParamTable[380].value.load(), 12.345, 1e-9);
  EXPECT_NEAR(gParamTable[381].value.load(), -3.21, 1e-9);
  EXPECT_NEAR(gParamTable[382].value.load(), 5.0, 1e-9);

  const int32_t queued = gSegmentQueue.nextSeq - seqBefore;
  EXPECT_EQ(gExecNodeCount.load(), queued);
  EXPECT_EQ(static_cast<int32_t>(RunHarness::CardBegunNodes()), queued);
  EXPECT_EQ(SegQueue_Count(), 1) << "the last executed node stays queued";
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE - 1);

  // The dwell record stands alone, and the M8 outputs record lies between
  // moves.
  const std::vector<CardSegment> records = SimRecords_Executed();
  int dwell = -1, coolant = -1;
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    const CardSegment& r = records[static_cast<size_t>(i)];
    if ((r.control & CSEG_CTRL_DWELL) && r.total == 200 && r.period == CARD_DWELL_TICKS) dwell = i;
    if ((r.control & CSEG_CTRL_OUTPUTS) && (r.counts[2] & (1u << 2))) coolant = i;
  }
  ASSERT_GE(dwell, 0) << "dwell record: total 200, period 50000";
  for (uint32_t c : records[static_cast<size_t>(dwell)].counts) EXPECT_EQ(c, 0u) << "no axis moves across the dwell";
  ASSERT_GT(coolant, 0);
  auto moving = [](const CardSegment& r) {
    if (r.control & (CSEG_CTRL_OUTPUTS | CSEG_CTRL_DWELL | CSEG_CTRL_END)) return false;
    for (uint32_t c : r.counts) if (c != 0) return true;
    return false;
  };
  bool before = false, after = false;
  for (int i = 0; i < coolant; ++i) before = before || moving(records[static_cast<size_t>(i)]);
  for (size_t i = static_cast<size_t>(coolant) + 1; i < records.size(); ++i) after = after || moving(records[i]);
  EXPECT_TRUE(before && after) << "M8 between its neighbouring moves";
  EXPECT_TRUE(gCoolantText.Is("M8"));
  EXPECT_EQ(gFakeExitCalls.load(), 0);
  // The program-run thread writes it at its next poll, off the control loop.
  EXPECT_TRUE(RunHarness::WaitUntil([&] { return Bytes(kPosFile).size() == preview.size(); }, std::chrono::seconds(5)));
  EXPECT_EQ(Bytes(kPosFile), preview) << "mode 8 writes the extent file of the preview, byte for byte";
}

// Program feed periods written to 24/25 since the log was cleared.
std::vector<uint32_t> FeedPeriods() {
  std::vector<uint32_t> out;
  const auto log = SimCard_Log();
  for (size_t i = 0; i + 1 < log.size(); ++i) {
    const auto& lo = log[i];
    const auto& hi = log[i + 1];
    if (lo.request == MOTION_REQ_WRITE_REG && lo.reg == 24 && hi.request == MOTION_REQ_WRITE_REG && hi.reg == 25) {
      out.push_back((hi.value << 16) | lo.value);
    }
  }
  return out;
}

TEST_F(ProgramRunTest, PauseHoldsTheFeedAndRunsThePauseProgramOnceTheParseEnded) {
  WriteFile(kProgram, kProgramText);
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gCardExecCount.load() >= 2; }));
  SimCard_ClearLog();
  Test_SetPauseRequest(PauseRequest::Pause);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return Run_State() == 1.0; }));
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gStreamGo.load() == 0; })) << "the streaming walk ends";

  // The pause takes hold once the parse has ended (the ring line comes after
  // the breakpoint); no end record reaches the card before; the pause program
  // then runs as an auxiliary run and ends.
  bool endSeen = false;
  auto logged = [] {
    const auto msgs = Messages();
    return std::find(msgs.begin(), msgs.end(), "part.nc paused") != msgs.end();
  };
  ASSERT_TRUE(RunHarness::WaitUntil([&] {
    endSeen = endSeen || SimRecords_Stats().endReached;
    return logged();
  }));
  EXPECT_FALSE(endSeen) << "bit 9 never comes for the paused run";
  // The hold logs its line before it requests the pause program: the idle
  // words read the same before that request as after the pause program's
  // end. So the pause program is seen running first (it lasts at least a
  // control tick, the polls are a millisecond apart), then ended; its end
  // (gAuxRun := 0 on the control thread, after its request there) orders
  // the request's path before the test's read.
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gAuxRun.load() == 1; })) << "the pause program runs";
  ASSERT_TRUE(RunHarness::WaitUntil(
      [] { return gAuxRun.load() == 0 && gRunRequest.load() == 0 && gProgramRunning.load() == 0; }));
  const std::vector<uint32_t> periods = FeedPeriods();
  size_t hold = 0;
  while (hold < periods.size() && periods[hold] != CARD_HOLD_PERIOD) ++hold;
  ASSERT_LT(hold, periods.size()) << "the feed comes to a hold";
  ASSERT_GT(hold, 1u);
  for (size_t i = 1; i < hold; ++i) EXPECT_GT(periods[i], periods[i - 1]) << "steps down, tick by tick";

  EXPECT_EQ(Run_State(), 1.0) << "the main run stays paused";
  int32_t line = 0;
  {
    std::lock_guard lock(gSnapshotMutex);
    line = gExecSnapshot.block.line;
  }
  EXPECT_EQ(FakeCalls_LastArgs("Break_Save"), (std::vector<double>{1, static_cast<double>(line)}));
  EXPECT_EQ(FakeCalls_Count("Break_Save"), 1);
  EXPECT_STREQ(gAuxProgramPath, HARNESS_PAUSE_PROGRAM);
  EXPECT_TRUE(gCoolantText.Is("M9")) << "pause.nc ran";

  // Standing still: two polls apart, the same positions.
  const auto at = RunHarness::CardPositions();
  RunHarness::Sleep(std::chrono::milliseconds(30));
  EXPECT_EQ(RunHarness::CardPositions(), at);
  EXPECT_NE(at, kEndPulses);
}

TEST_F(ProgramRunTest, StopResetsToIdleAndTheProgramRunsAgain) {
  WriteFile(kProgram, kProgramText);
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gCardExecCount.load() >= 2; }));
  gStopRequest = 1;
  ASSERT_TRUE(RunHarness::WaitUntil([] { return RunHarness::RunEnded() && gStopRequest.load() == 0; }));
  EXPECT_FALSE(SimRecords_Stats().running) << "the interpolator is stopped";
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(gAxisEnabled[static_cast<size_t>(a)].load(), 1);
    EXPECT_NE(SimCard_WrittenReg(a, 3) & 0x4, 0u) << "axis " << a << " independent";
  }
  EXPECT_EQ(gFakeExitCalls.load(), 0);

  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
}

TEST_F(ProgramRunTest, StopWhileTheCardHoldsAndThePlannerWaitsOnTheFullQueue) {
  std::string text = "G90 G1 F6000\n";
  for (int i = 0; i < 3100; ++i) text += "X" + std::to_string((i % 50) * 0.1 + 0.1) + " Y" + std::to_string(i % 7) + "\n";
  WriteFile("/mnt/nand1-1/long.nc", text);
  gFeedOverride = 0;  // the card holds from the run's start
  RunHarness::StartMainRun("/mnt/nand1-1/long.nc");
  ASSERT_TRUE(RunHarness::WaitUntil([] { return SegQueue_IsFull(); })) << SegQueue_Count();
  gStopRequest = 1;
  ASSERT_TRUE(RunHarness::WaitUntil([] { return RunHarness::RunEnded() && gStopRequest.load() == 0; },
                                    std::chrono::seconds(10)));
  EXPECT_EQ(gFakeExitCalls.load(), 0) << "the stop completed before the poll gave up";

  gFeedOverride = 100;
  WriteFile(kProgram, kProgramText);
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
}

// A cycle's R level and bottom belong to the run that gave them: the next
// run's cycle without them is refused before it moves (it once rapided to
// the R of the earlier run). The same file's first run drills.
TEST_F(ProgramRunTest, ACycleOfTheNextRunKnowsNoLevelOfTheRunBefore) {
  std::ifstream cycles(std::string(CNC_SOURCE_DIR) + "/data/nand/slib_cycles.nc");
  std::stringstream text;
  text << cycles.rdbuf();
  RunHarness::IndexLibrary(text.str());
  WriteFile(kProgram, "G90 G0 X0 Y0 Z5\nG81 X10 Z-2 R1 F3000\nG80\nG0 Z5\n");
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  ASSERT_EQ(gLastAlarm.load(), -1);
  const std::array<int32_t, 3> drilled = RunHarness::CardPositions();
  EXPECT_EQ(drilled, (std::array<int32_t, 3>{kEndPulses[0] * 10000 / 12345, 0, kEndPulses[2]})) << "at X10 Z5";

  WriteFile(kProgram, "G81 X30 F3000\nG80\nG0 X0\n");
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gLastAlarm.load() == ERR_CYCLE_NO_R; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), drilled) << "nothing moved";
}

// What the cycles do besides moving, on the card as it runs them: where the
// spindle changes (output 1 clockwise, output 2 counter-clockwise, M19
// orients by stopping it) and where the tool stands still for its dwell P.
// Tapping reverses at the bottom after the dwell and again at R; G74 the
// other way round; G86 and G88 stop the spindle at the bottom and start it
// again at the return level the way it ran (clockwise here); G76 and G87
// orient before each shift and start the spindle after it; G89 dwells and
// keeps the spindle. A stay of 300 ms or more is a dwell (no switching
// delays in this parameter set).
TEST_F(ProgramRunTest, CyclesSwitchTheSpindleAndDwellWhereTheirRulesSay) {
  std::string library;
  for (const char* name : {"slib_cycles.nc", "slib_mcodes.nc"}) {
    std::ifstream in(std::string(CNC_SOURCE_DIR) + "/data/nand/" + name);
    std::stringstream text;
    text << in.rdbuf();
    library += text.str() + "\n";
  }
  RunHarness::IndexLibrary(library);
  gLastAlarm = -1;
  WriteFile(kProgram,
            "G90 G0 X0 Y0 Z5\n"
            "S1000 M3\n"
            "G98 G84 X10 Z-2 R1 P0.5 F3000\n"
            "G80 M4\n"
            "G74 X20 Z-2 R1 P0.5\n"
            "G80 M3\n"
            "G86 X30 Z-2 R1\n"
            "G88 X40 P0.5\n"
            "G89 X45\n"
            "G76 X50 Q0.5\n"
            "G87 X60 Z-1 R-4\n"
            "G80 G0 X70\n"
            "M5\n");
  RunHarness::StartMainRun(kProgram);
  std::vector<std::string> events;
  auto at = [](const std::array<int32_t, 3>& p) {
    char text[48];
    std::snprintf(text, sizeof text, "X%.1f Z%.1f", p[0] / 800.0, p[2] / 400.0);
    return std::string(text);
  };
  uint32_t spindle = SimIo_OutputWord() & 3u;
  std::array<int32_t, 3> still = RunHarness::CardPositions();
  int64_t stillSince = Clock_MonoUs();
  ASSERT_TRUE(RunHarness::WaitUntil(
      [&] {
        const std::array<int32_t, 3> p = RunHarness::CardPositions();
        const uint32_t w = SimIo_OutputWord() & 3u;
        if (w != spindle) {
          spindle = w;
          events.push_back(std::string(w == 1 ? "cw " : w == 2 ? "ccw " : w == 0 ? "off " : "both ") + at(p));
        }
        if (p != still) {
          if (Clock_MonoUs() - stillSince >= 300000) events.push_back("dwell " + at(still));
          still = p;
          stillSince = Clock_MonoUs();
        }
        return RunHarness::RunEnded();
      },
      std::chrono::seconds(120)));
  ASSERT_EQ(gLastAlarm.load(), -1);
  const std::vector<std::string> expected = {
      "cw X0.0 Z5.0",                                                       // S1000 M3
      "ccw X10.0 Z-2.0", "dwell X10.0 Z-2.0", "cw X10.0 Z1.0",              // G84
      "ccw X10.0 Z5.0",                                                     // M4
      "cw X20.0 Z-2.0", "dwell X20.0 Z-2.0", "ccw X20.0 Z1.0",              // G74
      "cw X20.0 Z5.0",                                                      // M3
      "off X30.0 Z-2.0", "cw X30.0 Z5.0",                                   // G86
      "off X40.0 Z-2.0", "dwell X40.0 Z-2.0", "cw X40.0 Z5.0",              // G88
      "dwell X45.0 Z-2.0",                                                  // G89
      "off X50.0 Z-2.0", "dwell X50.0 Z-2.0", "cw X50.0 Z5.0",              // G76
      "off X60.0 Z5.0", "cw X60.0 Z-4.0", "off X60.0 Z-1.0", "dwell X60.0 Z-1.0", "cw X60.0 Z5.0",  // G87
      "off X70.0 Z5.0",                                                     // M5
  };
  EXPECT_EQ(events, expected);
}

// A file with no block to run is an alarm, never a run that did nothing:
// with the index pass (the start program chosen before the parse) and
// without (parameter 76 = 0, found after it).
TEST_F(ProgramRunTest, AFileWithNoBlockIsAnAlarmWithTheIndexPass) { ExpectNoBlockAlarm(1); }
TEST_F(ProgramRunTest, AFileWithNoBlockIsAnAlarmWithoutTheIndexPass) { ExpectNoBlockAlarm(0); }

}  // namespace
