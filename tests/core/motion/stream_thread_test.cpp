// Streaming passes in virtual time: special records, the synchronisation
// wait, stops and pauses during a run, and the resume of a paused program.
#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/machine/msg_ring.h"
#include "core/motion/seg_batch.h"
#include "core/motion/stream_thread.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/break_resume.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "tests/core/stream_fixture.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_jog.h"
#include "tests/support/run_words.h"

namespace {

// Queues nodes, runs a whole streaming pass inside one call and then reads the outcome from the
// history ring, the card's call log and the counters of the simulated records. The pass runs on
// the test's own thread, so whatever another thread would do meanwhile, such as polling the
// status, pausing or stopping, happens in a sleep hook that virtual time calls. Nodes, parameters
// and the hook therefore have to be in place before StreamRun. Tests that loop over cases call
// SetUp again for each one, because a pass leaves run words, queue and card changed.
class StreamThreadTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    gRaisedAlarms.clear();
    gFakeHandwheelRunActive = 0;
    gBreakSlot = 1;
    gProgramPath[0] = '\0';
    for (auto& a : gAxisCfgB) a = 0;
  }
  // Streams one run as the program-run thread starts it: run state 0,
  // gStreamGo set; one pass of the thread.
  static void StreamRun() {
    // A negative state means no run. Any other state is left alone, so a test can choose its own
    // beforehand.
    if (Run_State() < 0) Test_SetRunState(RunState::Running);
    gStreamGo = 1;
    Stream_ThreadPass();
  }
  // Unrolls the repeat counts, so index i is the i-th record still stored, however the ring merged
  // them. The walk starts at oldest and wraps by the slot count.
  static std::vector<CardSegment> History() {
    std::vector<CardSegment> out;
    for (int32_t i = 0; i < gSegHistory.entryCount; ++i) {
      const SegHistoryEntry& e = gSegHistory.entries[static_cast<size_t>((gSegHistory.oldest + i) % SEG_HISTORY_SLOTS)];
      for (uint32_t k = 0; k < e.repeat; ++k) out.push_back(e.record);
    }
    return out;
  }
  // Sizes of the consecutive record pushes (one entry per send).
  static std::vector<int> Sends() {
    // Any other card call between two pushes closes the current send, so {2} means that two
    // records went out back to back.
    std::vector<int> out;
    bool inSend = false;
    for (const SimIoctlEntry& e : SimCard_Log()) {
      if (e.request != MOTION_REQ_PUSH_RECORD) {
        inSend = false;
        continue;
      }
      if (!inSend) out.push_back(0);
      inSend = true;
      ++out.back();
    }
    return out;
  }
  // An axis is coupled when the independent bit is clear in the value last written to its register
  // 3.
  static bool Coupled(int a) { return (SimCard_WrittenReg(a, 3) & CFGB_INDEPENDENT) == 0; }
};

TEST_F(StreamThreadTest, OutputsNodeAloneGoesOutWithTheEndRecordInOneSend) {
  // Parameter 82 is the full-scale speed: 5000 / 20000 is a quarter, which the record carries as
  // 2500 of 10000.
  gParamTable[82].value = 20000;
  gSpindleSpeed = 1234;
  SegmentNode* n = AddSpecial(SEG_OUTPUTS, 0);
  n->outMask = 0x3 | OUTPUT_SPINDLE_BIT;
  n->outValues = 0x1;
  n->spindleSpeed = 5000;
  StreamRun();
  EXPECT_EQ(Sends(), (std::vector<int>{2}));
  const std::vector<CardSegment> h = History();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].flags, CSEG_FLAG_NO_MOTION | CSEG_FLAG_NODE_START);
  // The upper bits of control carry a node count, 1 here for the outputs node itself.
  EXPECT_EQ(h[0].control, CSEG_CTRL_OUTPUTS | (1 << CSEG_CTRL_NODES_SHIFT));
  EXPECT_EQ(h[0].counts[0], 0x1u);
  EXPECT_EQ(h[0].counts[1], 2500u) << "5000 of 20000 at 100 %";
  EXPECT_EQ(h[0].counts[2], 0x3u | OUTPUT_SPINDLE_BIT);
  EXPECT_EQ(h[1].kind, 0);
  EXPECT_EQ(h[1].flags, 0x10);
  EXPECT_EQ(h[1].control, 0x0001);
  // The run started the card and the words the control loop follows.
  EXPECT_EQ(gProgramRunning, 1);
  // The shown speed comes from gSpindleSpeed, not from the 5000 of the queued node.
  EXPECT_EQ(gSpindleSpeedShown, 1234);
  EXPECT_EQ(gStreamGo, 0);
  // The card executes only as virtual time passes, so its counters are read after this step.
  VirtualClock_Advance(1000);
  EXPECT_EQ(SimRecords_Stats().outputWord, 0x1u);
  EXPECT_TRUE(SimRecords_Stats().endReached);
  EXPECT_EQ(SimRecords_Stats().begunNodes, 1u);
}

TEST_F(StreamThreadTest, DwellAndMotionWaitPeriodsBecomeMillisecondRecords) {
  SegmentNode* d = AddSpecial(0, SEG_DWELL);
  d->steps = 500;
  SegmentNode* l = AddLine({0.01, 0, 0, 0, 0}, 600);
  // The wait follows the line as a record of its own. It has no node start, because it belongs to
  // a node already counted; the order is dwell, line, wait, end.
  l->waitPeriods = 3;
  AddSpecial(0, 0x30);  // a wait nibble that sends nothing: counted on the end record
  StreamRun();
  const std::vector<CardSegment> h = History();
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].control & CSEG_CTRL_DWELL, CSEG_CTRL_DWELL);
  EXPECT_EQ(h[0].total, 500u);
  // One count at this period lasts a millisecond, so total is the dwell time in milliseconds.
  EXPECT_EQ(h[0].period, 50000u);
  EXPECT_EQ(h[2].flags, CSEG_FLAG_NO_MOTION);
  EXPECT_EQ(h[2].control, CSEG_CTRL_DWELL);
  EXPECT_EQ(h[2].total, 3u);
  EXPECT_EQ(h[3].control & CSEG_CTRL_END, CSEG_CTRL_END);
  EXPECT_EQ(CardSeg_NodeCount(h[3]), 1);
}

TEST_F(StreamThreadTest, SyncRecordGoesAloneAndAxesCoupleOnlyOnceIdle) {
  for (int a = 0; a < AXIS_MAX; ++a) Card_SetAxisIndependent(a, 1);  // moved independently before
  AddSpecial(0, SEG_WAIT_IDLE);
  AddLine({0.02, 0, 0, 0, 0}, 600);
  // Control loop stand-in: Y and Z report busy for the first 100 ms.
  const int64_t start = Clock_MonoUs();
  int64_t lastTick = start;
  bool coupledWhileBusy = false;
  VirtualClock_SetSleepHook([&](int64_t now) {
    // The hook runs on every sleep, however short, so this keeps status and tick to one update per
    // 10 ms of virtual time.
    if (now - lastTick < 10000) return;
    lastTick = now;
    const bool busy = now - start < 100000;
    gCardStatus = busy ? 0x0Cu : 0u;
    gControlTick = 1;
    // Axis 0 is checked as well, although it is idle: no axis may couple while another one still
    // moves.
    if (busy && (Coupled(1) || Coupled(0))) coupledWhileBusy = true;
  });
  StreamRun();
  EXPECT_FALSE(coupledWhileBusy);
  for (int a = 0; a < AXIS_MAX; ++a) EXPECT_TRUE(Coupled(a)) << a;
  const std::vector<int> sends = Sends();
  ASSERT_GE(sends.size(), 2u);
  EXPECT_EQ(sends[0], 1) << "the synchronisation record is sent alone";
  EXPECT_EQ(History().at(0).control & CSEG_CTRL_WAIT_MASK, CSEG_CTRL_WAIT_SYNC);
  // The line needs only a few milliseconds, so a pass this long shows that it waited for the busy
  // axes.
  EXPECT_GE(Clock_MonoUs() - start, 100000);
}

TEST_F(StreamThreadTest, PauseDuringTheSyncWaitStopsTheAxesAndLeavesThemIndependent) {
  // With this set, the axis in gSpindleAxis is left out of both the stop and the coupling, so axis
  // 4 has to be missing from the stop commands below.
  gParamTable[79].value = 1;  // spindle as axis 4: neither stopped nor coupled
  gSpindleAxis = 4;
  for (int a = 0; a < AXIS_MAX; ++a) Card_SetAxisIndependent(a, 1);
  AddSpecial(0, SEG_WAIT_IDLE);
  AddLine({0.02, 0, 0, 0, 0}, 600);
  const int64_t start = Clock_MonoUs();
  int64_t lastTick = start, pausedAt = -1;
  VirtualClock_SetSleepHook([&](int64_t now) {
    if (now - lastTick < 10000) return;
    lastTick = now;
    if (pausedAt < 0 && now - start >= 50000) {  // the control loop acts on a pause
      Test_SetRunState(RunState::Paused);
      gRunAbort = 1;
      pausedAt = now;
    }
    // Bits 1 to 4 are the busy bits of axes 0 to 3. They stay set until 60 ms after the pause, as
    // if the axes were slowing down.
    gCardStatus = pausedAt < 0 || now - pausedAt < 60000 ? 0x1Eu : 0u;
    gControlTick = 1;
  });
  SimCard_ClearLog();
  StreamRun();
  std::vector<int> decelStopped;
  for (const SimIoctlEntry& e : SimCard_Log()) {
    // Value 4 in register 23 is the decelerating stop, collected per axis in the order it was
    // written.
    if (e.request == MOTION_REQ_WRITE_REG && e.reg == 23 && e.value == 4) decelStopped.push_back(e.axis);
  }
  EXPECT_EQ(decelStopped, (std::vector<int>{0, 1, 2, 3}));
  // The axes were never idle before the pause, so the coupling step was not reached and they stay
  // as they were set above.
  for (int a = 0; a < AXIS_MAX; ++a) EXPECT_FALSE(Coupled(a)) << a;
  EXPECT_GE(Clock_MonoUs() - pausedAt, 60000) << "waited for each axis to stop";
  for (const CardSegment& r : History()) EXPECT_EQ(r.control & CSEG_CTRL_END, 0) << "an aborted run has no end";
  // The pass consumes both words itself; a leftover gRunAbort would still be set when the next run
  // starts.
  EXPECT_EQ(gRunAbort, 0);
  EXPECT_EQ(gStreamGo, 0);
}

TEST_F(StreamThreadTest, StopWhileWaitingForAReadyNodeSendsNothingMore) {
  // 0.035 is 35 pulses and a period carries 10, so the 5 left over join the last record instead of
  // forming a short one.
  AddLine({0.035, 0, 0, 0, 0}, 600);              // 10, 10 and a stretched 15
  AddLine({0.03, 0, 0, 0, 0}, 600, 180, false);  // never planned
  int sleeps = 0;
  size_t pushesAtStop = 0;
  VirtualClock_SetSleepHook([&](int64_t) {
    // By the twentieth sleep the first line is out and the pass is waiting on the second.
    if (++sleeps == 20) {
      gStopRequest = 1;
      pushesAtStop = SimCard_RecordsReceived();
    }
  });
  Test_SetRunState(RunState::Running);
  StreamRun();
  EXPECT_EQ(pushesAtStop, 3u) << "staged records went out while waiting";
  EXPECT_EQ(SimCard_RecordsReceived(), 3u);
  // A stop ends the run altogether, with state -1, where a pause would keep it resumable.
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gProgramRunning, 0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
}

TEST_F(StreamThreadTest, StopRaisedBeforeTheStartKeepsTheCardStopped) {
  AddLine({0.03, 0, 0, 0, 0}, 600);
  // Set before the pass begins, so the start itself has to look at the request before it touches
  // the card.
  gStopRequest = 1;  // an alarm of a block parsed ahead of the motion
  Card_SetControlBit2(1);
  StreamRun();
  // Control bit 2 has the value 4, and it must still be the last value written to register 0.
  EXPECT_EQ(SimCard_WrittenReg(0, 0), 4u) << "the start lifted the stop bit";
  EXPECT_EQ(SimCard_RecordsReceived(), 0u);
  EXPECT_EQ(gProgramRunning, 0);
}

TEST_F(StreamThreadTest, AbortInTheFifoWaitDropsTheStagedRecords) {
  // Each dwell lasts a second, so the FIFO hardly drains and the pass is still waiting for room
  // when the abort comes.
  for (int i = 0; i < 460; ++i) {
    CardSegment r;
    r.flags = CSEG_FLAG_NO_MOTION;
    r.control = CSEG_CTRL_DWELL;
    r.total = 1000;
    r.period = 50000;
    Card_WriteSegments(&r, 1);  // a full FIFO of one-second dwells
  }
  AddLine({0.03, 0, 0, 0, 0}, 600);
  int sleeps = 0;
  VirtualClock_SetSleepHook([&](int64_t) {
    if (++sleeps == 30) gRunAbort = 1;
  });
  StreamRun();
  EXPECT_EQ(SimCard_RecordsReceived(), 460u) << "nothing of the paused run reached the card";
  // Records left in the batch would otherwise go out ahead of the next run's own.
  EXPECT_EQ(gSegBatch.count, 0);
  EXPECT_EQ(gRunAbort, 0);
}

TEST_F(StreamThreadTest, RunStartSetsFeedPeriodsByOverridesOrHoldsForTheHandwheel) {
  struct Case {
    int handwheel;
    const char* aux;
    int feed;
    uint32_t program;
    uint32_t axes;
  };
  // The period grows as the override falls: 25000000 at 100 % becomes 50000000 at 50 %. The axis
  // period does not follow the feed override, and 0xFFFFFFFF stands for hold.
  const Case cases[] = {
      {0, nullptr, 50, 50000000, 25000000},
      {0, nullptr, 0, 0xFFFFFFFF, 25000000},  // override 0 holds, no division
      {1, nullptr, 100, 0xFFFFFFFF, 0xFFFFFFFF},
      {1, "/mnt/nand1-1/pause.nc", 100, 12345, 12345},  // left as they were
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    SetUp();
    gFakeHandwheelRunActive = c.handwheel;
    gFeedOverride = c.feed;
    gAuxRun = c.aux != nullptr;
    Fmt_CopyTo(gAuxProgramPath, sizeof gAuxProgramPath, c.aux ? c.aux : "");
    // A recognisable starting value shows whether the run start wrote the periods or left them.
    Card_SetFeedPeriod(12345);
    Card_SetAllFeedPeriods(12345);
    AddSpecial(0, 0);
    StreamRun();
    EXPECT_EQ(gProgramFeedPeriod.load(), c.program);
    EXPECT_EQ(gAxisFeedPeriod.load(), c.axes);
  }
}

TEST_F(StreamThreadTest, ResumeLiftsLogsAndReportsABreakpointFailure) {
  // Static storage, because gLangTexts keeps the pointers after the test has returned.
  static char t113[] = "resumed", t127[] = "resumed after power fail", t128[] = "resumed at breakpoint";
  gLangTexts[113].text = t113;
  gLangTexts[127].text = t127;
  gLangTexts[128].text = t128;
  struct Case {
    double p90, p69, p292;
    int slot;
    int breakResult;
    double lift;
    const char* text;
  };
  // The lift is parameter 69 minus parameter 292, when parameter 90 is on and the difference is
  // positive: 5 - 2 gives 3, while 1 - 2 gives none. The slot picks the text: 0 for power fail, 1
  // for a plain resume, 3 for a breakpoint.
  const Case cases[] = {
      {0, 5, 2, 1, 0, 0, "resumed"},
      {1, 5, 2, 0, 0, 3, "resumed after power fail"},
      {1, 1, 2, 3, 25, 0, "resumed at breakpoint"},  // 69 below 292: no lift
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    gRaisedAlarms.clear();
    gParamTable[90].value = c.p90;
    gParamTable[69].value = c.p69;
    gParamTable[292].value = c.p292;
    gBreakSlot = c.slot;
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/mnt/nand1-1/jobs/part.nc");
    FakeCalls_Script("Break_Resume", {c.breakResult});
    Test_SetRunState(RunState::Paused);
    // State Paused with no request pending is what tells the idle pass to resume.
    Test_SetPauseRequest(PauseRequest::None);
    gStreamFirstBatch = 0;
    gRunAbort = 1;
    std::array<MsgEntry, MSG_RING_SIZE> ring;
    const int before = Msg_Snapshot(ring);
    Stream_ThreadPass();  // idle: the operator released the pause
    EXPECT_EQ(Run_State(), 0.0);
    EXPECT_EQ(gStreamFirstBatch, 1);
    EXPECT_EQ(gRunAbort, 0);
    // The order matters: the move back to the position comes before the break data is resumed.
    EXPECT_EQ(FakeCalls_Names({"Jog_MoveResume", "Break_Resume"}),
              (std::vector<std::string>{"Jog_MoveResume", "Break_Resume"}));
    // The lift applies to the third axis only.
    EXPECT_EQ(FakeCalls_LastArgs("Jog_MoveResume"), (std::vector<double>{0, 0, c.lift, 0, 0}));
    EXPECT_EQ(FakeCalls_LastArgs("Break_Resume"), (std::vector<double>{static_cast<double>(c.slot)}));
    const int count = Msg_Snapshot(ring);
    // A resume that failed is not logged as one.
    bool logged = false;
    // Only messages added since the first snapshot are searched. The count keeps running past the
    // ring size, hence the modulo.
    for (int i = before; i < count; ++i)
      logged = logged || std::string(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text) == "part.nc " + std::string(c.text);
    EXPECT_EQ(logged, c.breakResult == 0);
    if (c.breakResult != 0) {
      ASSERT_EQ(gRaisedAlarms.size(), 1u);
      // The result of Break_Resume is passed on as the alarm code, with -1 because no program line
      // is to blame.
      EXPECT_EQ(gRaisedAlarms[0].code, 25);
      EXPECT_EQ(gRaisedAlarms[0].line, -1);
    } else {
      EXPECT_TRUE(gRaisedAlarms.empty());
    }
  }
  // Held pause, an auxiliary run or no pause: nothing resumes.
  SetUp();
  Test_SetRunState(RunState::Paused);
  // While the request is still held the pass changes nothing, and the state stays 1.
  Test_SetPauseRequest(PauseRequest::Pause);
  Stream_ThreadPass();
  EXPECT_EQ(Run_State(), 1.0);
  EXPECT_EQ(FakeCalls_Count("Break_Resume"), 0);
}

TEST_F(StreamThreadTest, StopInIdleResetsTheRunWordsAndProgramActiveFollowsThem) {
  gProgramRunning = 1;
  Test_SetRunState(RunState::Running);
  EXPECT_EQ(Stream_ProgramActive(), 1);
  gAuxRun = 1;
  // An auxiliary run does not count as the program being active, even with gProgramRunning set.
  EXPECT_EQ(Stream_ProgramActive(), 0);
  gAuxRun = 0;
  gStopRequest = 1;
  gRunAbort = 1;
  Test_SetPauseRequest(PauseRequest::Pause);
  // gStreamGo is not set, so this is the idle branch handling the stop, not a run.
  Stream_ThreadPass();
  EXPECT_EQ(gProgramRunning, 0);
  EXPECT_EQ(gRunAbort, 0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(Stream_ProgramActive(), 0);
}

}  // namespace
