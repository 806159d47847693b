// The run entry: what one poll of the program-run thread prepares for a main
// or an auxiliary run, how a run ends, and the PosFile a preview leaves.
#include <cmath>
#include <filesystem>

#include "core/machine/msg_ring.h"
#include "tests/interp/run/run_fixture.h"
#include "tests/support/run_words.h"

namespace {

// Drives the run entry one poll at a time on the test's own thread. A case sets parameters, mode
// words and fake planner values, then RunMain or RunAux stores the text, raises the request and
// polls once, so the run has been handled when the call returns. Results are read from the
// recorded rows and calls, the alarms, the message ring, the parameters and the PosFile. Where a
// case needs state from inside a run, it installs gFakePipelineHook, which is called as a block
// reaches the fake pipeline.
class RunThreadTest : public RunTest {
 protected:
  // The modal state a run starts from, seen by its first block.
  struct StartState {
    std::array<int32_t, MODAL_G_GROUPS> g{};
    double f = 0;
    double h = 0;
    int repeatLimit = 0;
    int repeatCount = 0;
  };
  StartState CaptureStart(bool aux) {
    StartState s;
    // The hook writes to the local s by reference, so it has to be removed before this method
    // returns. X0 carries no G, F or H word, so the values seen are those the run start prepared.
    gFakePipelineHook = [&](const PipelineRow&) {
      s = StartState{gPrevModalG, gModalWords[WORD_F], gModalWords[WORD_H], gRepeatLimit, gRepeatCount};
      return 0;
    };
    aux ? RunAux("X0\n") : RunMain("X0\n");
    gFakePipelineHook = nullptr;
    return s;
  }

  static std::vector<double> Args(const std::string& name) { return FakeCalls_LastArgs(name); }

  std::vector<std::string> MsgTexts() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int count = Msg_Snapshot(ring);
    std::vector<std::string> out;
    // The count may exceed the ring size, so reading starts at the oldest entry still held: with
    // count = size + 2, i begins at 2 and the last two reads wrap to slots 0 and 1.
    for (int i = std::max(0, count - MSG_RING_SIZE); i < count; ++i) {
      out.push_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
    }
    return out;
  }
  // Compares whole messages, not substrings, so callers must build the full text, path included.
  bool MsgContains(const std::string& text) {
    for (const std::string& t : MsgTexts()) {
      if (t == text) return true;
    }
    return false;
  }

  // The planner's extents of a run, set while its first block runs.
  void MoveWithin(std::array<double, 3> min, std::array<double, 3> max) {
    // Captures by copy because the hook runs later, inside the run, when min and max no longer
    // exist. It stays installed until replaced or cleared.
    gFakePipelineHook = [=](const PipelineRow&) {
      for (size_t a = 0; a < 3; ++a) {
        gProgExtentMin[a] = min[a];
        gProgExtentMax[a] = max[a];
      }
      return 0;
    };
  }

  std::vector<double> PosFileDoubles(const std::string& path, uint32_t* word) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<double> out;
    // Any size other than POS_FILE_SIZE returns an empty vector and leaves the caller's word
    // untouched, so a comparison with expected values fails.
    if (bytes.size() != POS_FILE_SIZE) return out;
    std::memcpy(word, bytes.data(), 4);
    for (size_t i = 0; i < 7; ++i) {
      double v = 0;
      // The doubles follow a 4-byte word, at offsets 4, 12 and so on up to 52. Those are not
      // aligned for a double, hence memcpy.
      std::memcpy(&v, bytes.data() + 4 + 8 * i, 8);
      out.push_back(v);
    }
    return out;
  }
};

// ---- requests ------------------------------------------------------------------------

TEST_F(RunThreadTest, RequestDuringAStopIsDropped) {
  WriteFile(RUN_FILE, "G1 X1\n");
  SetPath(gProgramPath, RUN_FILE);
  Run_Request({});
  // Resume and auxiliary are set as well, to show that a stop clears all three request words and
  // not just the request itself.
  gRunResume = 1;
  gAuxRun = 1;
  gStopRequest = 1;
  EXPECT_EQ(Interp_RunThreadPoll(), 0);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(gRunResume.load(), 0);
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_TRUE(gFakePipelineRows.empty());
  EXPECT_TRUE(gFakeCalls.empty());
}

TEST_F(RunThreadTest, NoRequestNoRun) {
  EXPECT_EQ(Interp_RunThreadPoll(), 0);
  EXPECT_TRUE(gFakeCalls.empty());
}

struct StartCase {
  const char* name;
  int mode;       // gMachineMode of the request
  int resume;     // gRunResume
  double p90, p69, p292;
  std::vector<double> approach;  // Jog_MoveResume distances, empty: no call
  bool spindle;                  // Io_ApplySpindleCoolantClamp run-start call
};

// The Z distance is parameter 69 less parameter 292: 50 - 20 = 30, while 10 - 20 would be negative
// and is held at 0. With parameter 90 at 2 the call is still made, with all distances zero;
// preview and resume make no call.
TEST_F(RunThreadTest, FreshMainRunApproachesAndStartsTheSpindle) {
  const std::vector<StartCase> cases = {
      {"approach lifts Z", 8, 0, 1, 50, 20, {0, 0, 30, 0, 0}, true},
      {"never downwards", 8, 0, 1, 10, 20, {0, 0, 0, 0, 0}, true},
      {"parameter 90 truncates to 1", 8, 0, 1.7, 50, 20, {0, 0, 30, 0, 0}, true},
      {"parameter 90 other", 8, 0, 2, 50, 20, {0, 0, 0, 0, 0}, true},
      {"preview", 9, 0, 1, 50, 20, {}, false},
      {"resume", 8, 1, 1, 50, 20, {}, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so without this the call counts would add up from case to case.
    FakeCalls_Reset();
    Param_Set(90, c.p90);
    Param_Set(69, c.p69);
    Param_Set(292, c.p292);
    gMachineMode = c.mode;
    gRunResume = c.resume;
    gStartLine = 7;
    RunMain("G1 X1\n");
    EXPECT_EQ(FakeCalls_Count("Jog_MoveResume"), c.approach.empty() ? 0 : 1);
    if (!c.approach.empty()) {
      EXPECT_EQ(Args("Jog_MoveResume"), c.approach);
    }
    EXPECT_EQ(FakeCalls_Count("Io_ApplySpindleCoolantClamp"), c.spindle ? 1 : 0);
    if (c.spindle) {
      EXPECT_EQ(Args("Io_ApplySpindleCoolantClamp").back(), 1.0);
    }
    // A resume uses up the start line; fresh and preview runs leave it at 7.
    EXPECT_EQ(gStartLine.load(), c.resume ? 0 : 7);
    EXPECT_EQ(FakeCalls_Names({"Stream_SetFirstBatchFlag"}).size(), 1u);
  }
}

TEST_F(RunThreadTest, AuxiliaryRunNeverApproachesAndClearsTheStartLine) {
  gStartLine = 7;
  // With these values a fresh main run would lift Z by 50, as SetUp leaves parameter 292 at 0, so
  // the missing call is due to the auxiliary run alone.
  Param_Set(90, 1);
  Param_Set(69, 50);
  RunAux("G1 X1\n");
  EXPECT_EQ(FakeCalls_Count("Jog_MoveResume"), 0);
  EXPECT_EQ(FakeCalls_Count("Io_ApplySpindleCoolantClamp"), 0);
  EXPECT_EQ(gStartLine.load(), 0);
  EXPECT_EQ(gFakePipelineRows.size(), 1u);
}

// The index pass (which makes O7 known) runs for main runs by parameter 76
// and always for auxiliary runs.
TEST_F(RunThreadTest, IndexPassByParameter76OrAuxiliary) {
  struct Case {
    int p76;
    bool aux;
    bool indexed;
  };
  for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{3, false, true}, Case{0, true, true}}) {
    SCOPED_TRACE(c.p76 * 10 + c.aux);
    // Forgets O7 from the previous case; otherwise the lookup could succeed without a new index
    // pass.
    GcProg_Clear();
    gFakePlanPara.resumeMode = c.p76;
    c.aux ? RunAux("G1 X1\nO7\nG1 X2\nM99\n") : RunMain("G1 X1\nO7\nG1 X2\nM99\n");
    EXPECT_EQ(GcProg_Find(7) != nullptr, c.indexed);
    EXPECT_EQ(gIndexRun != 0, c.indexed);
  }
}

TEST_F(RunThreadTest, FreshMainRunStartsFromTheDefaultModalState) {
  Param_Set(61, 1234);
  gFakePlanPara.startProg = 5;
  const StartState s = CaptureStart(false);
  // Indexed by modal group: index 8 holds the tool length mode (49) and index 12 the work set
  // (54), the two entries the auxiliary run test varies.
  EXPECT_EQ(s.g, (std::array<int32_t, MODAL_G_GROUPS>{-1, 1, 17, 90, -1, 94, 21, 40, 49, -1, 99, -1, 54}));
  EXPECT_EQ(s.f, 1234);
  EXPECT_EQ(s.repeatLimit, 50000);
  EXPECT_EQ(s.repeatCount, 1);
  EXPECT_EQ(gSelectedProg, 5);
  EXPECT_EQ(gFakePipelineRows.back().prog, 5);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(gAxisEnabled[static_cast<size_t>(a)].load(), 1);
}

TEST_F(RunThreadTest, AuxiliaryRunTakesWorkSetAndToolLengthOfTheMachine) {
  struct Case {
    double p78;
    int h;
    int hMode;
    int group12;
    int group8;
    double hWord;
  };
  // Parameter 78 picks the work set: 3 gives G56, 0 gives G92, and -1 and 9 fall back to G54. Tool
  // length 5 is taken over with its mode 44, whereas numbers 0 and 17 end in mode 49 with H 0.
  const std::vector<Case> cases = {
      {-1, 0, 49, 54, 49, 0}, {0, 0, 49, 92, 49, 0}, {3, 0, 49, 56, 49, 0}, {9, 0, 49, 54, 49, 0},
      {1, 5, 44, 54, 44, 5},  {1, 0, 44, 54, 49, 0}, {1, 17, 43, 54, 49, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p78 * 100 + c.h);
    Param_Set(78, c.p78);
    gExecToolLenNumber = c.h;
    gExecToolLenMode = c.hMode;
    const StartState s = CaptureStart(true);
    EXPECT_EQ(s.g[12], c.group12);
    EXPECT_EQ(s.g[8], c.group8);
    EXPECT_EQ(s.h, c.hWord);
  }
}

// ---- end of a run ---------------------------------------------------------------------

TEST_F(RunThreadTest, RunWithoutMotionEndsItselfAndRestoresTheMode) {
  // The fake pipeline only records rows and queues no segment, so no motion is left to wait for
  // and the poll itself ends the run.
  gMachineModeAfterRun = 2;
  gMachineMode = 8;
  RunMain("G1 X1\n");
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gMachineMode.load(), 2);

  gMachineMode = 11;
  RunAux("G1 X1\n");
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_EQ(gMachineMode.load(), 2);
  EXPECT_EQ(gRunRequest.load(), 0);
}

// A run that queued motion is ended by the control loop; the run thread only
// plans out the rest of the queue.
TEST_F(RunThreadTest, RunWithMotionFlushesThePlannerAndLeavesTheEndToTheControlLoop) {
  gMachineModeAfterRun = 2;
  // Imitates a block that queues one segment, which the recording pipeline does not do by itself.
  gFakePipelineHook = [](const PipelineRow&) {
    SegQueue_Append();
    gRunPendingStart = 0;
    return 0;
  };
  RunMain("G1 X1\n");
  EXPECT_EQ(Args("Plan_Advance"), std::vector<double>{1});
  // State 0 instead of -1, and mode 8 instead of 2, show that the run is still open although its
  // request has been taken.
  EXPECT_EQ(Run_State(), 0.0);
  EXPECT_EQ(gMachineMode.load(), 8);
  EXPECT_EQ(gRunRequest.load(), 0);
}

TEST_F(RunThreadTest, MissingProgramIsError16AndRestoresEverything) {
  for (int mode : {8, 9}) {
    SCOPED_TRACE(mode);
    gRaisedAlarms.clear();
    gMachineMode = mode;
    gMachineModeAfterRun = 1;
    // The previous pass ended with state -1 and a restored mode, so both are set again before the
    // next request.
    Test_SetRunState(RunState::Running);
    gRunResume = 0;
    SetPath(gProgramPath, "/mnt/nand1-1/missing.nc");
    Run_Request({});
    Interp_RunThreadPoll();
    ASSERT_EQ(gRaisedAlarms.size(), 1u);
    EXPECT_EQ(gRaisedAlarms[0].code, ERR_OPEN_PROGRAM);
    EXPECT_EQ(gRaisedAlarms[0].line, -1);
    EXPECT_EQ(gRaisedAlarms[0].offset, -1);
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_EQ(gRunResume.load(), 0);
    EXPECT_EQ(gMachineMode.load(), 1);
    EXPECT_EQ(Run_State(), -1.0);
    // Matters for mode 9, where a successful preview could leave a file and a message.
    EXPECT_FALSE(Exists(GcProg_PosFilePath("/mnt/nand1-1/missing.nc")));
    EXPECT_FALSE(MsgContains(std::string("/mnt/nand1-1/missing.nc") + PREVIEW_TEXT));
  }
}

TEST_F(RunThreadTest, HeldCompensationMovesAreLoggedAtTheEnd) {
  gFakePipelineHook = [](const PipelineRow&) {
    gCompRingCount = 2;
    return 0;
  };
  RunMain("G1 X1\n");
  EXPECT_TRUE(MsgContains("cutter compensation: 2 held moves not run"));
}

// ---- PosFile ------------------------------------------------------------------------

TEST_F(RunThreadTest, PreviewWritesThePosFile) {
  struct Case {
    double zeroZ;  // parameter 307 + 342
    double height;
  };
  // The zero is (11, 22, zeroZ) and the lowest point (-1, -4, -2), so the first case expects 7,
  // 12, 7, 12, 26, 7, 3. In the second, zero minus lowest Z is 0 and the height falls back to 3.
  for (const Case c : {Case{5, 7}, Case{-2, 3}}) {
    SCOPED_TRACE(c.zeroZ);
    Param_Set(305, 10);
    Param_Set(340, 1);
    Param_Set(306, 20);
    Param_Set(341, 2);
    Param_Set(307, c.zeroZ);
    Param_Set(342, 0);
    gPosFileWord = 0xA5A5A5A5u;
    gMachineMode = 9;
    gMachineModeAfterRun = 0;
    MoveWithin({-1, -4, -2}, {6, 8, 1});
    RunMain("G1 X1\n");
    uint32_t word = 0;
    const std::vector<double> v = PosFileDoubles(GcProg_PosFilePath(RUN_FILE), &word);
    // X 7 wide, Y 12, Z 3; the Z zero 5 lies 7 above the lowest point -2 (at
    // -2 it does not: the Z extent 3 is used).
    const std::vector<double> expected = {7, 12, c.height, 11 - -1, 22 - -4, c.zeroZ - -2, 3};
    EXPECT_EQ(v, expected);
    EXPECT_EQ(word, 0xA5A5A5A5u);
    // File order differs from parameter order: the third double belongs to 257 and the last one,
    // the Z extent, to 256.
    const int params[] = {254, 255, 257, 258, 259, 260, 256};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Param_Get(params[i]), expected[i]) << params[i];
    EXPECT_TRUE(MsgContains(std::string(RUN_FILE) + PREVIEW_TEXT));
    EXPECT_EQ(gMachineMode.load(), 0);
    EXPECT_EQ(Run_State(), -1.0);
  }
  // The program's directory is dropped; its file name is kept between a leading dot and .pos.
  EXPECT_EQ(GcProg_PosFilePath("/udisk/a/part.nc"), "/mnt/nand1-1/.part.nc.pos");
}

// The control loop only asks at the end of a real run; the next poll of the
// program-run thread writes the file, once.
TEST_F(RunThreadTest, RequestedPosFileIsWrittenByTheNextPoll) {
  for (size_t a = 0; a < 3; ++a) {
    gProgExtentMin[a] = -1;
    gProgExtentMax[a] = 2;
  }
  GcProg_RequestPosFile("/local/part.nc");
  EXPECT_FALSE(Exists(GcProg_PosFilePath("/local/part.nc")));
  EXPECT_EQ(Interp_RunThreadPoll(), 0);
  uint32_t word = 0;
  // The X width is 2 - -1 = 3. at() throws on the empty vector of a missing file, so the test
  // fails instead of reading out of bounds.
  EXPECT_EQ(PosFileDoubles(GcProg_PosFilePath("/local/part.nc"), &word).at(0), 3);
  // Removing the file lets the second poll prove that the request was used up: a repeated write
  // would bring it back.
  std::filesystem::remove(Host(GcProg_PosFilePath("/local/part.nc")));
  Interp_RunThreadPoll();
  EXPECT_FALSE(Exists(GcProg_PosFilePath("/local/part.nc")));
}

TEST_F(RunThreadTest, PreviewThatMovedNothingWritesNoFile) {
  // No hook sets extents here, so 42 must survive the preview.
  Param_Set(254, 42);
  gMachineMode = 9;
  RunMain("G1 X1\n");
  EXPECT_FALSE(Exists(GcProg_PosFilePath(RUN_FILE)));
  EXPECT_EQ(Param_Get(254), 42);
  EXPECT_EQ(Run_State(), -1.0);
}

TEST_F(RunThreadTest, MainRunReadsThePosFileBack) {
  gMachineMode = 9;
  gPosFileWord = 77;
  MoveWithin({0, 0, 0}, {1, 2, 3});
  RunMain("G1 X1\n");
  // Overwrites what the preview left in memory, so the values checked below can only come from the
  // file.
  for (int p = 254; p <= 260; ++p) Param_Set(p, -9);
  gPosFileWord = 0;
  gMachineMode = 8;
  gPosFileWanted = 1;
  gFakePipelineHook = nullptr;
  FakeCalls_Reset();
  RunMain("G1 X1\n");
  EXPECT_EQ(Param_Get(254), 1);
  EXPECT_EQ(Param_Get(255), 2);
  EXPECT_EQ(Param_Get(256), 3);
  EXPECT_EQ(gPosFileWord.load(), 77u);
  EXPECT_EQ(FakeCalls_Count("SimView_Init"), 1);

  // A short file counts as missing: carried word 0, parameters kept.
  WriteBytes(GcProg_PosFilePath(RUN_FILE), std::vector<uint8_t>(59, 0xFF));
  // 59 bytes is one short of 4 + 7 * 8 = 60. Had the 0xFF bytes been accepted, the word would be
  // 0xFFFFFFFF and parameter 254 a NaN.
  EXPECT_EQ(GcProg_ReadPosFile(RUN_FILE), 0);
  EXPECT_EQ(gPosFileWord.load(), 0u);
  EXPECT_EQ(Param_Get(254), 1);
}

}  // namespace
