// Single control ticks in virtual time against the simulated card: following
// the card's begun-node count through the queue, the executing node's words,
// the pause deceleration and hold, the end of a run with the work list, the
// handwheel selection and the handwheel-guided feed.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/control/jog_follow.h"
#include "core/control/status_poll.h"
#include "core/machine/msg_ring.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "interp/run/run_thread.h"
#include "platform/paths.h"
#include "tests/core/io_fixture.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/fake_work_list.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "tests/support/screen_hooks.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

char kPausedText[] = "paused";
char kNextText[] = "next of the list";
char kNoDiskText[] = "no USB disk";

// Each test sets the words the other threads would set, puts a card report in place and calls
// Status_ControlTick by hand, one call being one tick. No loop thread runs, so the checks after a
// tick see exactly what that tick did.
class ControlLoopTest : public IoCardTest {
 protected:
  // Tests with several cases call this again between cases, so a word that a tick changes and a
  // later case relies on must be put back here. The base set-up has to come first: Boot in
  // CardTest clears the parameter table and the planner record, which would wipe the queue
  // capacity and the parameters written below.
  void SetUp() override {
    IoCardTest::SetUp();
    Status_ResetPollState();
    FakeCalls_Reset();
    FakeWorkList_Reset();
    TestHooks_Control();
    gRaisedAlarms.clear();
    gFakePlanPara.queueCapacity = SEGMENT_QUEUE_CAPACITY;
    SegQueue_Clear();
    gExecNodeCount = 0;
    gWorkListRunning = 0;
    gPosFileUpdate = 0;
    gPosFileWanted = 0;
    gRunResume = 0;
    gUsbCount = 0;
    gFakeHandwheelRunActive = 0;
    gHandwheelFeedOn = 0;
    gHandwheelFeedCount = 0;
    gBreakSlot = 1;
    std::snprintf(gProgramPath, sizeof gProgramPath, "%s", "/mnt/nand1-1/part.nc");
    gRunFilePath[0] = '\0';
    gLangTexts[114].text = kPausedText;
    gLangTexts[112].text = kNextText;
    gLangTexts[956].text = kNoDiskText;
    // Parameters 61 and 85 are the feed and spindle speed shown while no program runs. Parameter
    // 226 is what a pause takes off the feed per tick, in thousandths: from 1000 in steps of 50
    // the hold is reached on tick 20.
    SetParams({{61, 1500}, {85, 1000}, {226, 50}});
  }
  void TearDown() override {
    SegQueue_Clear();
    IoCardTest::TearDown();
  }

  // Appends a ready node with the given feed and block words.
  static SegmentNode* Queue(double feed, int line, int workSet = 54, int h = 0, int toolMode = 49) {
    SegmentNode* n = SegQueue_Append();
    n->kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
    n->feed = feed;
    n->block.line = line;
    // The loop turns this work set into parameter 78 when the node executes: 55 gives 2, while 92
    // gives 0.
    n->block.modalG[12] = workSet;
    n->block.modalG[8] = toolMode;
    n->block.hNumber = h;
    // The values alternate so that a check on one axis cannot pass with its neighbour's value; the
    // pause test reads 0 for axis 1 and 1 for axis 2.
    n->axisSense = {1, 0, 1, 0, 1};
    // Ready is set last because the loop follows ready nodes only; the words above must be
    // complete by then.
    SegQueue_SetReady(n);
    return n;
  }

  // What the card reports: status word and begun-node count.
  static void Card(uint16_t status, uint32_t begun) {
    SimCard_Update([=](SimCardState& s) {
      Sim_ReadWord(s, -1, 0) = status;
      Sim_SetRead32(s, -1, 16, begun);
    });
  }

  // Call it after queueing the first node, because it marks the queue's head as the place the run
  // starts from. It also sets mode 8 and a mode after the run of 0, so a test that wants other
  // modes must write them afterwards.
  static void StartRun() {
    SegQueue_MarkHead();
    gProgramRunning = 1;
    gExecNodeCount = 0;
    gMachineMode = 8;
    gMachineModeAfterRun = 0;
    Test_SetRunState(RunState::Running);
  }

  // The message count keeps growing while the ring wraps, so the newest entry is at (count - 1)
  // modulo the ring size. With no message yet the result is an empty string.
  static std::string LastMessage() {
    std::array<MsgEntry, MSG_RING_SIZE> ring;
    const int count = Msg_Snapshot(ring);
    if (count == 0) return "";
    return ring[static_cast<size_t>((count - 1) % MSG_RING_SIZE)].text;
  }

  // Looks at the last feed period written since the card's log was cleared, and is false when
  // there was none. To learn what one particular tick did, clear the log just before it.
  static bool Holding() { return !PairValues(24).empty() && PairValues(24).back() == CARD_HOLD_PERIOD; }

  // What the loop remembers from one tick to the next, such as the pause deceleration. SetUp does
  // not renew it, so it carries over between the cases of one test.
  ControlLoopState st_;
};

// Node 2 differs from its neighbours in feed, work set, H number and tool mode, so each value
// checked after the first tick can come from that node alone.
TEST_F(ControlLoopTest, FollowsSeveralNodesInOneTickAndShowsOnlyTheExecutingOne) {
  Queue(100, 1);
  Queue(200, 2, 92, 5, 44);
  Queue(300, 3, 55, 2, 43);
  SegmentNode* fourth = Queue(400, 4);
  StartRun();
  gParamTable[78].value = 7;

  // Two nodes have begun, so one tick walks from 0 to 2. Node 1 is passed over without being
  // shown, and node 2, the last one begun, supplies the displayed words.
  Card(1, 2);
  Status_ControlTick(st_);
  EXPECT_EQ(gExecNodeCount.load(), 2);
  EXPECT_EQ(gFeedShown.load(), 200);
  EXPECT_EQ(gParamTable[78].value.load(), 0.0) << "G92";
  EXPECT_EQ(gExecToolLenNumber.load(), 5);
  EXPECT_EQ(gExecToolLenMode.load(), 44);

  Card(1, 5);  // the card is three ahead, but only two nodes are left
  Status_ControlTick(st_);
  EXPECT_EQ(gExecNodeCount.load(), 4);
  EXPECT_EQ(SegQueue_Count(), 1) << "the last executed node stays queued";
  EXPECT_EQ(SegQueue_Head(), fourth);
  EXPECT_EQ(gFeedShown.load(), 200) << "count - 1 never matched: nothing shown";

  // A fresh queue for the usual case, where the last node begun is really there. Only node 3 has
  // work set 55 and H number 3, so the values below identify it.
  SetUp();
  for (int i = 1; i <= 4; ++i) Queue(i * 100.0, i, i == 3 ? 55 : 54, i, 43);
  StartRun();
  Card(1, 3);
  Status_ControlTick(st_);
  EXPECT_EQ(gExecNodeCount.load(), 3);
  EXPECT_EQ(SegQueue_Count(), 2) << "two predecessors removed";
  EXPECT_EQ(gFeedShown.load(), 300);
  EXPECT_EQ(gExecToolLenNumber.load(), 3);
  EXPECT_EQ(gParamTable[78].value.load(), 2.0) << "G55";
  // The snapshot is shared between threads and read under its mutex. Its links are null because it
  // is a copy: following them would lead into queue nodes that the loop removes.
  std::lock_guard lock(gSnapshotMutex);
  EXPECT_EQ(gExecSnapshot.block.line, 3);
  EXPECT_EQ(gExecSnapshot.next.load(), nullptr);
  EXPECT_EQ(gExecSnapshot.prev.load(), nullptr);
}

TEST_F(ControlLoopTest, NothingIsFollowedWhileTheInterpolatorStandsOrNodesAreNotReady) {
  Queue(100, 1);
  // Appended but deliberately not marked ready, as a node still being filled would be.
  SegmentNode* n = SegQueue_Append();
  StartRun();
  Card(0, 2);
  Status_ControlTick(st_);
  EXPECT_EQ(gExecNodeCount.load(), 0);
  Card(1, 2);
  Status_ControlTick(st_);
  EXPECT_EQ(gExecNodeCount.load(), 1) << "stops at the node that is not ready";
  SegQueue_SetReady(n);
  Status_ControlTick(st_);
  EXPECT_EQ(gExecNodeCount.load(), 2);

  // With no program running the display falls back to parameters 61 and 85 instead of an executed
  // node's values.
  gProgramRunning = 0;
  Status_ControlTick(st_);
  EXPECT_EQ(gFeedShown.load(), 1500);
  EXPECT_EQ(gSpindleSpeedShown.load(), 1000);
}

// The node is built by hand because Queue makes only line nodes. Parameter 82 scales the analog
// value: 6000 of 24000 is a quarter, and the card receives 750.
TEST_F(ControlLoopTest, SpindleValueOfAnExecutedOutputsNode) {
  SetParams({{82, 24000}});
  SegmentNode* n = SegQueue_Append();
  n->specialFlags = SEG_SPECIAL;
  n->outputFlags = SEG_OUTPUTS;
  n->outMask = static_cast<int32_t>(IO_SPINDLE_VALUE_BIT);
  n->spindleSpeed = 6000;
  SegQueue_SetReady(n);
  StartRun();
  Card(1, 1);
  Status_ControlTick(st_);
  EXPECT_EQ(SimCard_SpindleAnalog(), 750u);
  EXPECT_EQ(gSpindleSpeedShown.load(), 6000);
  EXPECT_EQ(gSpindleSpeed.load(), 6000.0);
}

TEST_F(ControlLoopTest, ListingOfTheRunFileForTheExecutingBlock) {
  const std::string dir = Test_MakeTempDir();
  const std::string file = dir + "/prog.nc";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("G1 X1\nG1 X2\nG1 X3\n", f);
  std::fclose(f);
  std::snprintf(gRunFilePath, sizeof gRunFilePath, "%s", file.c_str());
  SegmentNode* n = Queue(100, 2);
  // Byte offset of the second line: "G1 X1" and its newline take 6 bytes. The listing is found
  // through this offset in the run file.
  n->block.offset = 6;
  StartRun();
  Card(1, 1);
  const int before = gFakeFieldTextCalls.load();
  Status_ControlTick(st_);
  EXPECT_EQ(gFakeFieldTextCalls.load(), before + 1);
  ListingLines lines;
  int32_t row = 0;
  GcProg_CopyListing(lines, row);
  // The row counts from 1, with 0 meaning no row is marked, hence the row - 1 in the lookup below.
  EXPECT_NE(row, 0);
  EXPECT_NE(std::string(lines[static_cast<size_t>(row - 1)].data()).find("G1 X2"), std::string::npos);
  gAuxRun = 1;  // auxiliary runs show no listing
  Queue(100, 3);
  Card(1, 2);
  Status_ControlTick(st_);
  EXPECT_EQ(gFakeFieldTextCalls.load(), before + 1);
  Test_RemoveTree(dir);
}

// A sandbox with or without the pause program "/mnt/nand1-1/pause.nc".
class PauseProgramRoot {
 public:
  explicit PauseProgramRoot(bool present) : dir_(Test_MakeTempDir()) {
    // The directory exists in both cases, so with present false it is the file alone that cannot
    // be found.
    std::filesystem::create_directories(dir_ + "/mnt/nand1-1");
    if (present) std::ofstream(dir_ + "/mnt/nand1-1/pause.nc") << "(moves nothing)\n";
    Path_SetRoot(dir_);
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests do not
  // inherit a root that has been deleted.
  ~PauseProgramRoot() {
    Path_SetRoot("");
    Test_RemoveTree(dir_);
  }

 private:
  std::string dir_;
};

TEST_F(ControlLoopTest, PauseDeceleratesHoldsAndTakesHoldOnceTheParseEnded) {
  PauseProgramRoot root(true);
  Queue(100, 7);
  Queue(100, 8);
  StartRun();
  Card(1, 1);
  Status_ControlTick(st_);
  ASSERT_EQ(gExecNodeCount.load(), 1);

  Test_SetPauseRequest(PauseRequest::Pause);
  Run_Request({});  // the parse still runs
  // Tick 1 must give 95 percent of the feed and tick 19 still 5 percent. The log is cleared in
  // each round so that the period checked is the one written by that tick.
  for (int tick = 1; tick <= 19; ++tick) {
    SimCard_ClearLog();
    Status_ControlTick(st_);
    ASSERT_FALSE(Holding()) << tick;
    EXPECT_EQ(PairValues(24).back(), Card_PeriodOfPercent((1000 - 50 * tick) / 10.0)) << tick;
  }
  EXPECT_EQ(Run_State(), 1.0);
  EXPECT_EQ(gRunAbort.load(), 1);
  SimCard_ClearLog();
  Status_ControlTick(st_);
  EXPECT_TRUE(Holding()) << "tick 20: 1000 - 20 x 50 = 0";
  for (int tick = 0; tick < 5; ++tick) {
    SimCard_ClearLog();
    Status_ControlTick(st_);
    EXPECT_TRUE(Holding());
    EXPECT_EQ(gProgramRunning.load(), 1) << "no hold taken while the run is requested";
  }
  EXPECT_EQ(FakeCalls_Count("Break_Save"), 0);
  EXPECT_EQ(FakeCalls_Count("RunLog_Timer"), 0) << "the cut time runs until the hold";

  // The parse has ended, which was the last condition for the hold. The next tick takes it in one
  // go: it saves the breakpoint, stops the cut timer, restores the full feed period and requests
  // the pause program.
  Run_ClearRequest();
  SimCard_ClearLog();
  Status_ControlTick(st_);
  EXPECT_EQ(gProgramRunning.load(), 0);
  EXPECT_EQ(gRunAbort.load(), 0);
  EXPECT_EQ(PairValues(24).back(), CARD_FULL_PERIOD);
  EXPECT_EQ(WritesTo({58}), (std::vector<RegWrite>{{58, 1}, {58, 0}}));
  EXPECT_EQ(FakeCalls_LastArgs("Break_Save"), (std::vector<double>{1, 7}));
  EXPECT_EQ(FakeCalls_LastArgs("RunLog_Timer"), (std::vector<double>{0})) << "the cut time stands while held";
  EXPECT_EQ(LastMessage(), "part.nc paused");
  EXPECT_STREQ(gAuxProgramPath, "/mnt/nand1-1/pause.nc");
  EXPECT_EQ(gAuxRun.load(), 1);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 1);
  EXPECT_EQ(gLastAxisDir[1].load(), 0);
  EXPECT_EQ(gLastAxisDir[2].load(), 1);
}

// A program stop's parse ends quietly behind its request and flushes the
// run's end record; on a loaded host the card executed it before the loop
// first saw the request, and the run ended with the hold dropped. The hold
// is taken; an end with no stop pending, or in the pause program, still ends.
TEST_F(ControlLoopTest, ProgramStopIsHeldThoughTheCardReachedTheRunsEnd) {
  PauseProgramRoot root(true);
  Queue(100, 7);
  StartRun();
  Test_SetPauseRequest(PauseRequest::AtBlockEnd);
  Run_Request({});  // the parse still runs
  // Bits 0 and 9 together: the card has run the only node and already reports the end, while the
  // parse is still requested. The next tick must neither end the run nor take the hold yet.
  Card(1 | (1u << 9), 1);
  Status_ControlTick(st_);
  EXPECT_EQ(gProgramRunning.load(), 1);
  EXPECT_EQ(Run_State(), 1.0);
  Run_ClearRequest();
  // The deceleration needs 20 ticks at 50 per tick; the limit of 25 keeps a hold that never comes
  // from looping forever.
  for (int tick = 0; tick < 25 && gProgramRunning.load() != 0; ++tick) Status_ControlTick(st_);
  EXPECT_EQ(gProgramRunning.load(), 0);
  EXPECT_EQ(Run_State(), 1.0) << "held, not ended";
  EXPECT_EQ(FakeCalls_Count("Break_Save"), 1);
  EXPECT_EQ(LastMessage(), "part.nc paused");
  EXPECT_EQ(gAuxRun.load(), 1) << "the pause program runs";

  // The pause program's own end ends it, the request still standing.
  gProgramRunning = 1;
  Status_ControlTick(st_);
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_EQ(gProgramRunning.load(), 0);
}

TEST_F(ControlLoopTest, HoldWithoutItsPauseProgramStaysHeldAndNamesTheFile) {
  PauseProgramRoot root(false);
  Queue(100, 7);
  Queue(100, 8);
  StartRun();
  // Set after StartRun, which writes 0 here. It differs from the running mode 8, so the check
  // below can tell that the mode was really changed.
  gMachineModeAfterRun = MODE_JOG;
  Card(1, 1);
  Status_ControlTick(st_);
  Test_SetPauseRequest(PauseRequest::Pause);
  for (int tick = 1; tick <= 25 && gProgramRunning.load() != 0; ++tick) Status_ControlTick(st_);
  EXPECT_EQ(gProgramRunning.load(), 0);
  EXPECT_EQ(FakeCalls_LastArgs("Break_Save"), (std::vector<double>{1, 7}));
  // No auxiliary run of the missing file: the run stays paused, in the
  // mode the pause program's end would leave, so cycle start resumes it.
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(Run_State(), 1.0);
  EXPECT_EQ(Run_PauseRequest(), 1.0);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  // A rfind from position 0 that returns 0 is a test for the prefix. Only the path is fixed; the
  // text after it is left open.
  EXPECT_EQ(LastMessage().rfind("/mnt/nand1-1/pause.nc: ", 0), 0u) << LastMessage();
  EXPECT_TRUE(gRaisedAlarms.empty());
}

TEST_F(ControlLoopTest, PauseWithoutStepsNeverHoldsAndAnIdleRequestDoesNothing) {
  // With a step of 0 the feed stays at 1000, and a negative step never brings it down to 0. 100
  // ticks are five times what the normal step of 50 needs.
  for (double step : {0.0, -5.0}) {
    SetUp();
    Queue(100, 1);
    StartRun();
    gParamTable[226].value = step;
    Test_SetPauseRequest(PauseRequest::Pause);
    // Removes the pending parse as a reason for not holding, so only the step can be what prevents
    // it.
    Run_ClearRequest();
    for (int tick = 0; tick < 100; ++tick) Status_ControlTick(st_);
    EXPECT_FALSE(Holding()) << step;
    EXPECT_EQ(gProgramRunning.load(), 1) << step;
  }

  SetUp();
  Test_SetPauseRequest(PauseRequest::Pause);  // left over on an idle machine
  Status_ControlTick(st_);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gRunAbort.load(), 0);
  EXPECT_TRUE(WritesTo({54}).empty());
  EXPECT_FALSE(Holding());
}

TEST_F(ControlLoopTest, PauseDecelerationStartsFreshAfterAStop) {
  Queue(100, 1);
  StartRun();
  Test_SetRunState(RunState::Paused);  // already paused: no deceleration was started in this loop
  Test_SetPauseRequest(PauseRequest::Pause);
  Status_ControlTick(st_);
  // The value -1 means that no deceleration is under way. It differs from 0, which is a
  // deceleration that has reached the hold.
  EXPECT_EQ(st_.pauseDecel, -1);
  EXPECT_FALSE(Holding());

  Test_SetRunState(RunState::Running);
  for (int tick = 0; tick < 3; ++tick) Status_ControlTick(st_);
  // Three ticks of 50 from 1000. The stop below has to discard this value, or the next pause would
  // begin at 85 percent instead of full feed.
  EXPECT_EQ(st_.pauseDecel, 850);
  gStopRequest = 1;
  Run_Request({});  // the stop is still pending: no idle reset yet
  Status_ControlTick(st_);
  EXPECT_EQ(st_.pauseDecel, -1);
}

// The extent file is requested only when the mode is 8 and an update is wanted. The cases vary one
// or the other, and the last one ends an auxiliary run, which has to leave the run state at 0.
TEST_F(ControlLoopTest, EndOfRunRestoresModeAndRequestsTheExtentFileInMode8Only) {
  struct Case {
    int mode, update, aux;
    int files;
  };
  for (const Case c : {Case{8, 1, 0, 1}, Case{8, 0, 0, 0}, Case{9, 1, 0, 0}, Case{11, 1, 1, 0}}) {
    SetUp();
    Queue(100, 1);
    StartRun();
    gMachineMode = c.mode;
    gMachineModeAfterRun = 1;
    gPosFileUpdate = c.update;
    gAuxRun = c.aux;
    Card(1 | (1u << 9), 1);
    Status_ControlTick(st_);
    EXPECT_EQ(gExecNodeCount.load(), 1) << "the last nodes are followed first";
    EXPECT_EQ(FakeCalls_Count("GcProg_RequestPosFile"), c.files) << c.mode;
    EXPECT_EQ(gProgramRunning.load(), 0);
    EXPECT_EQ(gAuxRun.load(), 0);
    EXPECT_EQ(gMachineMode.load(), 1);
    EXPECT_EQ(Run_State(), c.aux ? 0.0 : -1.0) << "an auxiliary run leaves the run state";
    EXPECT_EQ(SimCard_WrittenReg(-1, 0), 0u);
    for (int a = 0; a < 5; ++a) EXPECT_NE(SimCard_WrittenReg(a, 3) & CFGB_INDEPENDENT, 0u);
    // The card still reports the end bit, but the program no longer counts as running, so a second
    // tick must not request the file again.
    Status_ControlTick(st_);
    EXPECT_EQ(FakeCalls_Count("GcProg_RequestPosFile"), c.files) << "once per run";
  }
}

// A run that ends while handwheel-guided running is on leaves handwheel
// mode for continuous jog, chosen (the screens hear it); any other end
// returns to the manual mode as it stands.
TEST_F(ControlLoopTest, EndOfAGuidedRunInHandwheelModeChoosesContinuousJog) {
  // Static, so the listener can reach it without a capture and it still exists if the listener is
  // called after this test has returned.
  static int chosen = 0;
  MachineState_OnModeChange([](const ModeChange& c) { chosen += c.manualChosen ? 1 : 0; });
  for (const int guided : {1, 0}) {
    SCOPED_TRACE(guided);
    SetUp();
    Queue(100, 1);
    StartRun();
    gMachineModeAfterRun = MODE_HANDWHEEL;
    gFakeHandwheelRunActive = guided;
    // Cleared directly before the tick, so that only mode changes made by the tick itself are
    // counted.
    chosen = 0;
    Card(1 | (1u << 9), 1);
    Status_ControlTick(st_);
    EXPECT_EQ(gProgramRunning.load(), 0);
    EXPECT_EQ(gMachineMode.load(), guided ? MODE_JOG : MODE_HANDWHEEL);
    EXPECT_EQ(gMachineModeAfterRun.load(), guided ? MODE_JOG : MODE_HANDWHEEL);
    EXPECT_EQ(chosen, guided);
  }
}

// The list's next program starts only where the run thread could open it:
// without its USB disk the list stops with a message, and a program that is
// not there (or may not be read) is the run thread's open alarm; neither
// logs "started".
TEST_F(ControlLoopTest, WorkListStartsTheNextProgramUnlessItsUsbDiskOrFileIsMissing) {
  struct Case {
    int disks;
    bool present;
  };
  // In the first case the file is there although no disk is counted, which shows that the refusal
  // comes from the disk count and not from a failed open.
  for (const Case c : {Case{0, true}, Case{1, true}, Case{1, false}}) {
    SCOPED_TRACE(testing::Message() << c.disks << " disks, file " << c.present);
    SetUp();
    const std::string dir = Test_MakeTempDir();
    std::filesystem::create_directories(dir + "/udisk-sda1");
    if (c.present) std::ofstream(dir + "/udisk-sda1/next.nc") << "G0 X1\n";
    Path_SetRoot(dir);
    Queue(100, 1);
    StartRun();
    gWorkListRunning = 1;
    gUsbCount = c.disks;
    const int linesBefore = gMsgCount.load();
    FakeWorkList_Queue("/udisk-sda1/next.nc");
    Card(1 | (1u << 9), 1);
    Status_ControlTick(st_);
    // The root is put back and the tree removed before the checks, so a failing ASSERT leaves
    // nothing behind. Nothing below opens the program again.
    Path_SetRoot("");
    Test_RemoveTree(dir);
    // The list is asked once, with mode 1, the call that counts a finished run. The path it
    // returns is taken over even when the program is then refused.
    EXPECT_EQ(FakeWorkList_Modes(), std::vector<int>{1});
    EXPECT_STREQ(gProgramPath, "/udisk-sda1/next.nc");
    if (c.disks == 0 || !c.present) {
      EXPECT_EQ(gRunRequest.load(), 0);
      EXPECT_EQ(Run_State(), -1.0);
      EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 0);
    }
    if (c.disks == 0) {
      EXPECT_EQ(LastMessage(), "next.nc no USB disk");
      EXPECT_TRUE(gRaisedAlarms.empty());
    } else if (!c.present) {
      EXPECT_EQ(gMsgCount.load(), linesBefore) << "no line of the refused program";
      ASSERT_EQ(gRaisedAlarms.size(), 1u);
      EXPECT_EQ(gRaisedAlarms[0].code, ERR_OPEN_PROGRAM);
    } else {
      EXPECT_EQ(gRunRequest.load(), 1);
      EXPECT_EQ(Run_State(), 0.0);
      EXPECT_EQ(gMachineMode.load(), 8);
      EXPECT_EQ(gPosFileUpdate.load(), 1);
      EXPECT_EQ(gPosFileWanted.load(), 1);
      EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 1);
      EXPECT_EQ(LastMessage(), "next.nc next of the list");
      EXPECT_TRUE(gRaisedAlarms.empty());
    }
  }
}

TEST_F(ControlLoopTest, HandwheelSelectionTable) {
  struct Case {
    uint32_t select;
    int axes, step, axis;
  };
  // A selected line reads 0, so 0xFF means no selection: step 0 and axis -1. Bits 1 and 2 choose
  // step 1 and 2, with 2 winning when both are low. Bits 3 to 7 choose axes 0 to 4; of two low
  // bits the lower axis wins, and an axis beyond the axis count gives -1, as 0x80 does with 4
  // axes.
  const Case cases[] = {
      {0xFF, 5, 0, -1},          {0xFF & ~0x04u, 5, 2, -1}, {0xFF & ~0x02u, 5, 1, -1},
      {0xFF & ~0x06u, 5, 2, -1}, {0xFF & ~0x08u, 5, 0, 0},  {0xFF & ~0x30u, 3, 0, 1},
      {0xFF & ~0x40u, 4, 0, 3},  {0xFF & ~0x80u, 5, 0, 4},  {0xFF & ~0x80u, 4, 0, -1},
  };
  for (const Case& c : cases) {
    // Neither value is a possible result, so an output that the function left unwritten would fail
    // the check.
    int step = -9, axis = -9;
    Status_HandwheelSelection(c.select, c.axes, step, axis);
    EXPECT_EQ(step, c.step) << std::hex << c.select;
    EXPECT_EQ(axis, c.axis) << std::hex << c.select;
  }
  // The feed target depends on how far the wheel turned: 0.006 up to 3 counts, 1.0 from 12 counts,
  // and a straight line between. For 7 counts that is 4 of the 9 steps, about 0.448.
  for (auto [d, target] : {std::pair{0, 0.006}, {2, 0.006}, {3, 0.006}, {12, 1.0}, {13, 1.0}, {40, 1.0}}) {
    EXPECT_NEAR(Status_GuidedFeedTarget(d), target, 1e-12) << d;
  }
  EXPECT_NEAR(Status_GuidedFeedTarget(7), 4 * 0.994 / 9 + 0.006, 1e-12);
}

TEST_F(ControlLoopTest, HandwheelModeFollowsTheSelectedAxisWithItsScale) {
  gParamTable[172].value = 2;
  gMachineMode = 2;
  SimIo_SetHandwheelSelect(0xFF & ~0x02u & ~0x10u);  // step 1, axis Y
  gHandwheelReset = 0;
  Status_ControlTick(st_);
  // The expected scale is 5000: the fixture's 1000 pulses per unit, times 2 from parameter 172,
  // times 2.5 for the selected step.
  EXPECT_EQ(FakeCalls_LastArgs("Jog_HandwheelFollow"), (std::vector<double>{1, 1000 * 2 * 2.5}));
  EXPECT_EQ(gHandwheelReset.load(), 1) << "entering handwheel mode starts the follow afresh";
  EXPECT_EQ(gHandwheelAxis.load(), 1);
  EXPECT_EQ(gHandwheelStep.load(), 1);
  gHandwheelReset = 0;
  Status_ControlTick(st_);
  EXPECT_EQ(gHandwheelReset.load(), 0) << "same selection, same mode";
  gMachineMode = 0;
  Status_ControlTick(st_);
  // Still the two calls from the ticks in handwheel mode; the tick in mode 0 added none.
  EXPECT_EQ(FakeCalls_Count("Jog_HandwheelFollow"), 2);
}

TEST_F(ControlLoopTest, HandwheelGuidedFeedStartsOnABackwardTurnAndHoldsWhenTheWheelStops) {
  // Fractions of full feed per tick: parameter 180 limits the rise and parameter 179 the fall.
  SetParams({{179, 0.3}, {180, 0.25}});
  gFakeHandwheelRunActive = 1;
  Card(1, 0);
  // Sets the wheel's running total, not a movement; the loop works from the change between ticks.
  // The cast lets a negative total wrap into the unsigned 32-bit register.
  auto wheel = [](int count) { SimCard_Update([=](SimCardState& s) { Sim_SetRead32(s, -1, 8, static_cast<uint32_t>(count)); }); };
  int count = 0;
  for (int tick = 0; tick < 6; ++tick) {  // five moving ticks, then a net backward turn switches it on
    wheel(--count);
    Status_ControlTick(st_);
  }
  ASSERT_EQ(gHandwheelFeedOn.load(), 1);
  std::vector<uint32_t> periods;
  for (int tick = 0; tick < 5; ++tick) {
    count += 12;  // fast: target 1.0
    wheel(count);
    SimCard_ClearLog();
    Status_ControlTick(st_);
    periods.push_back(PairValues(24).back());
  }
  // 0.02 -> 0.27 -> 0.52 -> 0.77 -> 1.02 (one more step: 0.87 is still below
  // the target) -> 1.0 (within 0.1 of the target: straight to it)
  const std::vector<uint32_t> expected{Card_PeriodOfPercent(27), Card_PeriodOfPercent(52), Card_PeriodOfPercent(77),
                                       Card_PeriodOfPercent(102), CARD_FULL_PERIOD};
  // The tolerance allows for rounding when a fraction of the feed is converted to a whole period.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(periods[i], expected[i], 2.0) << i;
  // The wheel's total no longer changes, so the feed falls to 0.7, 0.4 and 0.1, and the fourth
  // tick takes it below the minimum of 0.006. There guided feed switches itself off and leaves the
  // hold period in place.
  for (int tick = 0; tick < 4; ++tick) Status_ControlTick(st_);  // stopped: 1.0 - 4 x 0.3 < 0.006
  EXPECT_EQ(gHandwheelFeedOn.load(), 0);
  EXPECT_EQ(gHandwheelFeedPeriod.load(), CARD_HOLD_PERIOD);
  EXPECT_EQ(PairValues(12, 0).back(), CARD_HOLD_PERIOD) << "the axis feed periods hold as well";
}

}  // namespace
