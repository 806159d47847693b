// Program runs through the real parser, index, jumps, calls and executor:
// which blocks reach the pipeline, in which program and on which line, and
// what the executor does with stop, pause and pipeline results.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "core/periph/usb_disk.h"
#include "interp/exec/modal_groups.h"
#include "interp/parse/kept_texts.h"
#include "interp/parse/remembered_blocks.h"
#include "interp/run/run_file.h"
#include "tests/interp/run/run_fixture.h"
#include "tests/support/run_words.h"

// The variable store's fake answers reads through it (fake_macro_vars.cpp).
extern std::function<int32_t(int32_t, double*)> gFakeVarReadHook;

namespace {

std::string ReadSource(const char* relative) {
  std::ifstream in(std::string(CNC_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TraceCase {
  const char* name;
  const char* library;  // "" none
  const char* program;
  std::vector<PipelineRow> rows;
  std::vector<int> alarms;
};

class RunTraceTest : public RunTest {};

TEST_F(RunTraceTest, BlocksRunInProgramOrder) {
  const std::vector<TraceCase> cases = {
      {"call three times, then the block after the call", "",
       "G1 X1\nM98 P100 L3\nG1 X2\nM99\nO100\nG1 Y5\nM99\n",
       {Row(1, 0, "X1"), Row(6, 100, "Y5"), Row(6, 100, "Y5"), Row(6, 100, "Y5"), Row(3, 0, "X2")},
       {}},
      {"while loop", "", "#1=0\nWHILE [#1 LT 3] DO1\n#1=#1+1\nG1 X#1\nEND1\nG0 X0\n",
       {Row(4, 0, "X1"), Row(4, 0, "X2"), Row(4, 0, "X3"), Row(6, 0, "X0")},
       {}},
      {"goto forward and back, a false IF falls through", "",
       "G1 X1\nGOTO 10\nG1 X99\nN20 G1 X3\nGOTO 30\nN10 G1 X2\nGOTO 20\nN30 IF [1 EQ 2] GOTO 10\nG1 X4\n",
       {Row(1, 0, "X1"), Row(6, 0, "X2"), Row(4, 0, "X3"), Row(9, 0, "X4")},
       {}},
      {"missing label ends the run", "", "G1 X1\nGOTO 77\nG1 X2\n", {Row(1, 0, "X1")}, {ERR_GOTO_LABEL}},
      // Inside the library the captured block keeps the caller's line.
      {"library call", "O9001\nG1 Z1\nG1 Z2\nM99\n", "G1 X1\nM98 P9001\nG1 X2\n",
       {Row(1, 0, "X1"), Row(2, 9001, "Z1"), Row(2, 9001, "Z2"), Row(3, 0, "X2")},
       {}},
      {"call of a program that is not indexed goes on once", "", "G1 X1\nG65 P9999 X1\nG1 X2\n",
       {Row(1, 0, "X1"), Row(3, 0, "X2")},
       {ERR_PROGRAM_NOT_INDEXED}},
      {"a callee left in G28 returns to G0", "O9028\nM99\n", "G1 X1\nG28 X0\nX5\n",
       {Row(1, 0, "X1"), Row(2, 0, "X0", STMT_MACRO_BLOCK), Row(3, 0, "X5")},
       {}},
      {"recursion into a called program", "",
       "G1 X1\nM98 P100\nM99\nO100\nG1 Y1\nM98 P100\nG1 Y2\nM99\n",
       {Row(1, 0, "X1"), Row(5, 100, "Y1")},
       {ERR_RECURSIVE_CALL}},
      {"recursion into the start program", "", "G1 X1\nM98 P0\nG1 X2\n", {Row(1, 0, "X1")}, {ERR_RECURSIVE_CALL}},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (*c.library != '\0') Library("_t.nc", c.library);
    RunMain(c.program);
    EXPECT_EQ(gFakePipelineRows, c.rows);
    EXPECT_EQ(AlarmCodes(), c.alarms);
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_FALSE(GcLex_HasInput());
  }
}

TEST_F(RunTraceTest, RepeatCountAndLimitComeBackAfterTheCall) {
  std::vector<std::pair<int, int>> repeats;
  gFakePipelineHook = [&](const PipelineRow&) {
    repeats.emplace_back(gRepeatCount, gRepeatLimit);
    return 0;
  };
  RunMain("G1 X1\nM98 P100 L3\nG1 X2\nM99\nO100\nG1 Y5\nM99\n");
  EXPECT_EQ(repeats, (std::vector<std::pair<int, int>>{{1, 50000}, {1, 3}, {2, 3}, {3, 3}, {1, 50000}}));
}

TEST_F(RunTraceTest, MissingLabelIsReportedOnTheGotoLine) {
  const char* text = "G1 X1\nGOTO 77\nG1 X2\n";
  RunMain(text);
  ASSERT_EQ(gRaisedAlarms.size(), 1u);
  EXPECT_EQ(gRaisedAlarms[0].line, 1);  // 0-based: the GOTO's line
  EXPECT_EQ(gRaisedAlarms[0].offset, OffsetOfLine(text, 2));
  EXPECT_EQ(gRaisedAlarms[0].path, RUN_FILE);
}

// Display lines and the line count stop inside a library file and go on
// from the caller's line: the run file's lines keep their counts whether a
// call is made or not.
TEST_F(RunTraceTest, LibraryCallFreezesDisplayLines) {
  Library("_t.nc", "O9001\nG1 Z1\nG1 Z2\nGOTO 5\nN5 G1 Z3\nM99\n");
  std::vector<std::array<int, 3>> seen;  // display line, line count, from called file
  gFakePipelineHook = [&](const PipelineRow&) {
    seen.push_back({gDisplayLine.load(), gLineCount, gBlockState.fromCalledFile});
    return 0;
  };
  RunMain("G1 X1\nM98 P9001\nG1 X2\n");
  EXPECT_EQ(seen, (std::vector<std::array<int, 3>>{{1, 1, 0}, {2, 2, 1}, {2, 2, 1}, {2, 2, 1}, {3, 3, 0}}));
}

TEST_F(RunTraceTest, G65ArgumentsLandInTheCalleesLocals) {
  Library("_t.nc", "O9001\nM99\n");
  GcProg_SetLocal(9001, 3, 7.5);
  GcProg_SetLocal(9001, 1, -4);
  GcProg_SetLocal(9001, 11, 6);   // L's place: no argument
  GcProg_SetLocal(9001, 20, 8);   // no letter's place
  RunMain("G65 P9001 X1 Y2 R5\nG65 P9999 X1\n");
  EXPECT_EQ(GcProg_GetLocal(9001, 1), 1.0);
  EXPECT_EQ(GcProg_GetLocal(9001, 2), 2.0);
  EXPECT_EQ(GcProg_GetLocal(9001, 10), 5.0);
  EXPECT_EQ(GcProg_GetLocal(9001, 3), 0.0);  // not given: 0, not an earlier call's Z
  EXPECT_EQ(GcProg_GetLocal(9001, 11), 6.0);
  EXPECT_EQ(GcProg_GetLocal(9001, 20), 8.0);
  EXPECT_EQ(GcProg_Find(9999), nullptr);     // the unknown callee got no record
  EXPECT_EQ(AlarmCodes(), std::vector<int>{ERR_PROGRAM_NOT_INDEXED});
}

TEST_F(RunTraceTest, CalleeInG28LeavesTheCallerInG0) {
  Library("_t.nc", "O9028\nG1 Z1\nM99\n");
  std::vector<int> motion;
  gFakePipelineHook = [&](const PipelineRow&) {
    motion.push_back(gModalG[G_GROUP_MOTION]);
    return 0;
  };
  RunMain("G28 X0\nX5\n");
  EXPECT_EQ(motion, (std::vector<int>{28, 1, 0}));
}

// M47 below the limit runs O10047, whose return reads the run file again from
// byte 0 with one repetition more; at the limit the block is REPEAT_DONE and
// the run reads on.
TEST_F(RunTraceTest, M47RestartsTheRunFileUpToTheLimit) {
  WriteFile("/mnt/nand1-1/slib0.nc", ReadSource("data/nand/slib0.nc"));
  GcProg_IndexLibraries();
  const char* text = "G1 X1\nM47\nG1 X2\n";
  WriteFile(RUN_FILE, text);
  // A resumed run keeps the state it is given: a limit of 3 repetitions.
  gIndexRun = 1;
  gSelectedProg = gCurrentProg = 0;
  GcProg_IndexFile(RUN_FILE);
  Interp_InitModalGroupTables();
  gModalG = {-1, 1, 17, 90, -1, 94, 21, 40, 49, -1, 99, -1, 54};
  gBlockWordSet.fill(0);  // as a run's start leaves them: no word of an earlier test's block
  gSelectedProg = gCurrentProg = 0;
  gRepeatLimit = 3;
  gRepeatCount = 1;
  gLineCount = gDisplayLine = gBlockLine = gBlockOffset = gNextBlockOffset = 0;
  gCountDisplayLines = 1;
  gRunResume = 1;
  std::vector<int> counts;
  gFakePipelineHook = [&](const PipelineRow&) {
    counts.push_back(gRepeatCount);
    return 0;
  };
  GcProg_RunFile(RUN_FILE);
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(1, 0, "X1"), Row(1, 0, "X1"),
                                                         Row(3, 0, "X2")}));
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(AlarmCodes(), std::vector<int>{});
}

TEST_F(RunTraceTest, StarterLibraryEndsTheRunAtM2AndM30) {
  WriteFile("/mnt/nand1-1/slib0.nc", ReadSource("data/nand/slib0.nc"));
  GcProg_IndexLibraries();
  for (const char* end : {"M2", "M30"}) {
    SCOPED_TRACE(end);
    gFakePipelineRows.clear();
    RunMain(std::string("G1 X1\n") + end + "\nG1 X2\n");
    EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X1")});
    EXPECT_TRUE(gRaisedAlarms.empty());
    EXPECT_EQ(gRunRequest.load(), 0);
  }
}

// Removed once the run has begun (before that, the run's start indexes the
// library without it: alarm 2).
TEST_F(RunTraceTest, UnopenableCalleeFileIsError16AtTheCallLine) {
  Library("_gone.nc", "O9500\nG1 Z1\nM99\n");
  gFakePipelineHook = [&](const PipelineRow&) {
    std::remove(Host("/mnt/nand1-1/slib_gone.nc").c_str());
    return 0;
  };
  const char* text = "G1 X1\nM98 P9500\nG1 X2\n";
  RunMain(text);
  EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X1")});
  ASSERT_EQ(AlarmCodes(), std::vector<int>{ERR_OPEN_PROGRAM});
  EXPECT_EQ(gRaisedAlarms[0].line, 1);
  EXPECT_EQ(gRaisedAlarms[0].offset, OffsetOfLine(text, 2));
  EXPECT_EQ(gRaisedAlarms[0].path, RUN_FILE);
  EXPECT_FALSE(GcLex_HasInput());
}

// A parse that ends inside a library file leaves that file to the run's
// close (once: a second fclose would be caught by the sanitizer build).
TEST_F(RunTraceTest, ParseEndingInALibraryClosesItOnce) {
  Library("_t.nc", "O9001\nG1 Z1\nGOTO 99\nM99\n");
  RunMain("G1 X1\nM98 P9001\nG1 X2\n");
  EXPECT_EQ(AlarmCodes(), std::vector<int>{ERR_GOTO_LABEL});
  EXPECT_EQ(gRaisedAlarms[0].path, "/mnt/nand1-1/slib_t.nc");
  EXPECT_FALSE(GcLex_HasInput());
  RunMain("G1 X3\n");  // the scanner opens the next run cleanly
  EXPECT_EQ(gFakePipelineRows.back(), Row(1, 0, "X3"));
}

// ---- executor ---------------------------------------------------------------------

TEST_F(RunTraceTest, StopIsReportedOnceAndNothingFollows) {
  Library("_t.nc", "O9001\nG1 Z1\nM99\n");
  gFakePipelineHook = [](const PipelineRow&) {
    gStopRequest = 1;
    return 0;
  };
  RunMain("G1 X1\nM98 P9001\nG1 X2\n");
  EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X1")});
  EXPECT_EQ(AlarmCodes(), std::vector<int>{101});
  EXPECT_EQ(gSelectedProg, 0);  // the call after the stopped statement was not made
}

TEST_F(RunTraceTest, PauseWithAnEmptyQueueEndsQuietly) {
  gMachineModeAfterRun = 2;
  gFakePipelineHook = [](const PipelineRow&) {
    Test_SetPauseRequest(PauseRequest::AtBlockEnd);
    return 0;
  };
  RunMain("G1 X1\nG1 X2\n");
  EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X1")});
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_EQ(gBreakSlot.load(), 1);
  EXPECT_EQ(gMachineMode.load(), 2);
  EXPECT_EQ(gBlockState.line, 2);  // the block the resume starts with
}

TEST_F(RunTraceTest, PauseWaitsForQueuedMotionFirst) {
  FakeCalls_Script("Plan_SyncWait", {0, 101});
  for (int wait : {0, 101}) {
    SCOPED_TRACE(wait);
    gRaisedAlarms.clear();
    gFakePipelineRows.clear();
    gBreakSlot = 0;
    Test_SetPauseRequest(PauseRequest::None);
    gFakePipelineHook = [](const PipelineRow&) {
      SegQueue_Append();
      gRunPendingStart = 0;  // the planner took the first node
      Test_SetPauseRequest(PauseRequest::AtBlockEnd);
      return 0;
    };
    RunMain("G1 X1\nG1 X2\n");
    EXPECT_EQ(gFakePipelineRows.size(), 1u);
    EXPECT_EQ(gBreakSlot.load(), wait == 0 ? 1 : 0);
    EXPECT_EQ(AlarmCodes(), wait == 0 ? std::vector<int>{} : std::vector<int>{101});
  }
  EXPECT_EQ(FakeCalls_Count("Plan_SyncWait"), 2);
}

// Paused two calls deep in library files: the breakpoint is the block after
// the outer call in the run file.
TEST_F(RunTraceTest, PauseInANestedLibraryCallPointsBehindTheOuterCall) {
  Library("_t.nc", "O9100\nM98 P9101\nM99\nO9101\nG1 Z1\nG1 Z2\nM99\n");
  gFakePipelineHook = [](const PipelineRow& row) {
    if (row.prog != 9101) return 0;
    Interp_PointBreakPastBlock();  // as the request's write does before its wait
    Test_SetPauseRequest(PauseRequest::AtBlockEnd);
    return 0;
  };
  const char* text = "G1 X1\nM98 P9100\nG1 X2\n";
  RunMain(text);
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 9101, "Z1")}));
  EXPECT_EQ(gBlockState.offset, OffsetOfLine(text, 3));
  EXPECT_EQ(gBlockState.line, 3);
  // A resume by line starts at lineCount + 1 and skips blocks counted below
  // lineCount: the call on line 2 is skipped, "G1 X2" runs.
  EXPECT_EQ(gBlockState.lineCount, 3);
  EXPECT_EQ(gBreakSlot.load(), 1);
}

// A hold at a block's end points its breakpoint past the block before its
// wait: in the run file at the next block, as that block's own capture sets
// it, and inside a library call behind the run file's call. Pointed twice
// (the request's write, then the executor's pause at the next statement)
// it stays where the first put it: the line count must not run on past the
// block after the call.
TEST_F(RunTraceTest, AHoldPointsItsBreakpointPastTheBlockOnce) {
  Library("_t.nc", "O9100\nG1 Z1\nG1 Z2\nM99\n");
  struct Seen {
    int32_t line, offset, lineCount;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> pointed, captured;
  gFakePipelineHook = [&](const PipelineRow& row) {
    captured.push_back({gBlockState.line, gBlockState.offset, gBlockState.lineCount});
    if ((row.prog == 0 && row.line == 1) || (row.prog == 9100 && row.words == "Z1")) {
      Interp_PointBreakPastBlock();
      Interp_PointBreakPastBlock();
      pointed.push_back({gBlockState.line, gBlockState.offset, gBlockState.lineCount});
    }
    return 0;
  };
  const char* text = "G1 X1\nM98 P9100\nG1 X2\n";
  RunMain(text);
  ASSERT_EQ(pointed.size(), 2u);
  ASSERT_EQ(captured.size(), 4u);
  EXPECT_EQ(pointed[0], (Seen{2, OffsetOfLine(text, 2), 2}));
  EXPECT_EQ(pointed[1], (Seen{3, OffsetOfLine(text, 3), 3}));
  EXPECT_EQ(captured[3], pointed[1]) << "G1 X2's own capture";
}

TEST_F(RunTraceTest, PausedRunStateEndsMainRunsOnly) {
  gFakePipelineHook = [](const PipelineRow&) {
    Test_SetRunState(RunState::Paused);
    return 0;
  };
  RunMain("G1 X1\nG1 X2\n");
  EXPECT_EQ(gFakePipelineRows.size(), 1u);
  EXPECT_TRUE(gRaisedAlarms.empty());

  gFakePipelineRows.clear();
  RunAux("G1 X1\nG1 X2\n");
  EXPECT_EQ(gFakePipelineRows.size(), 2u);
}

TEST_F(RunTraceTest, PipelineErrorIsReportedOnTheBlockLine) {
  gFakePipelineHook = [](const PipelineRow& row) { return row.line == 2 ? 53 : 0; };
  const char* text = "G1 X1\nG1 X2\nG1 X3\n";
  RunMain(text);
  EXPECT_EQ(gFakePipelineRows.size(), 2u);
  ASSERT_EQ(AlarmCodes(), std::vector<int>{53});
  EXPECT_EQ(gRaisedAlarms[0].line, 1);
  EXPECT_EQ(gRaisedAlarms[0].offset, OffsetOfLine(text, 2));
}

}  // namespace

// ---- expressions of replayed loop lines ---------------------------------------------

// A random expression over numbers, locals, variables read through the
// variable store, functions, the four operators and comparisons: division by
// zero, failed reads and values that are not finite (a root of a negative
// number, an overflow, a read giving infinity) included.
std::string RandomExpr(std::mt19937& rng, int depth) {
  static const char* kNumbers[] = {"0", "1", "2.5", ".5", "3.", "1000", "360", "0.001", "99999999999999999999"};
  static const char* kFunctions[] = {"SIN", "COS", "TAN", "SQRT", "ABS", "FIX", "FUP"};
  static const char* kOperators[] = {" + ", " - ", " * ", " / ", " EQ ", " NE ", " GT ", " LT ", " GE ", " LE "};
  switch (depth <= 0 ? rng() % 3 : rng() % 9) {
    case 0: return kNumbers[rng() % 9];
    case 1: return "#" + std::to_string(1 + rng() % 6);         // locals
    case 2: return "#" + std::to_string(100 + rng() % 4 * 10);  // through the variable store
    case 3: return "-" + RandomExpr(rng, depth - 1);
    case 4: return std::string(kFunctions[rng() % 7]) + "[" + RandomExpr(rng, depth - 1) + "]";
    case 5: return "ATAN[" + RandomExpr(rng, depth - 1) + "," + RandomExpr(rng, depth - 1) + "]";
    case 6: return "#[" + RandomExpr(rng, depth - 1) + "]";
    case 7: return "[" + RandomExpr(rng, depth - 1) + "]";
    default: {
      const char* op = kOperators[rng() % 3 == 0 ? rng() % 10 : rng() % 4];
      return RandomExpr(rng, depth - 1) + op + RandomExpr(rng, depth - 1);
    }
  }
}

// A loop of a few passes, whose lines are replayed from its second pass on,
// with a call and a conditional jump inside.
std::string RandomLoopProgram(std::mt19937& rng) {
  auto e = [&] { return RandomExpr(rng, 1 + static_cast<int>(rng() % 4)); };
  std::string text = "#1 = 0\n#2 = " + e() + "\n#6 = 2\n";
  text += "WHILE [#1 LT " + std::to_string(2 + rng() % 5) + "] DO1\n";
  text += "#3 = " + e() + "\n";
  text += "#4 = #3 * 0.5 - " + e() + "\n";
  text += "G1 X" + e() + " Y-" + e() + " F[" + e() + "]\n";
  text += "IF [" + e() + "] GOTO 10\n";
  text += "#5 = " + e() + "\n";
  text += "N10 G65 P100 A" + e() + "\n";
  text += "#1 = #1 + 1\n";
  text += "END1\n";
  text += "M99\nO100\n#2 = #1 + " + e() + "\nM99\n";
  return text;
}

// Everything the run did, values in full: blocks with their words, variable
// reads and writes, errors with their places, the locals at the end.
std::string RunOutcome() {
  std::ostringstream out;
  out.precision(17);
  for (const PipelineRow& r : gFakePipelineRows) out << "block " << r.line << " " << r.prog << "\n";
  for (const FakeCall& c : gFakeCalls) {
    if (c.name != "MacroVar_Read" && c.name != "MacroVar_Write" && c.name != "word") continue;
    out << c.name << " " << c.text;
    for (double a : c.args) out << " " << a;
    out << "\n";
  }
  for (const RaisedAlarm& a : gRaisedAlarms) {
    out << "error " << a.code << " line " << a.line << " @" << a.offset << "\n";
  }
  for (int n = 0; n < 7; ++n) out << "#" << n << "=" << GcProg_GetLocal(0, n) << " ";
  return out.str();
}

// Runs `rounds` programs of `make` twice, each statement parsed anew and
// from its recording, and fails on the first program whose two runs differ
// in anything (blocks and their words in full, variable reads and writes,
// errors with their places, the locals). Variable 130 fails to read (error
// 14) and 120 reads infinity now and then. Returns the recorded run's
// compiled-expression and stored-statement runs.
class ReplayTraceTest : public RunTraceTest {
 protected:
  struct Runs {
    int64_t compiled = 0;
    int64_t stored = 0;
  };
  template <class Make>
  Runs CompareBothWays(std::mt19937& rng, int rounds, Make make) {
    int reads = 0;
    auto read = [&](int32_t n, double* v) -> int32_t {
      ++reads;
      if (n == 130) return ERR_VAR_READ;  // a failed read: error 14, the value 0
      *v = n == 120 && reads % 5 == 0 ? std::numeric_limits<double>::infinity() : n * 0.25 + reads % 7;
      return 0;
    };
    // The words of each block in full, not as the trace prints them.
    auto words = [](const PipelineRow&) {
      char text[64];
      for (int w = 0; w < WORD_COUNT; ++w) {
        if (gBlockWordSet[static_cast<size_t>(w)] == 0) continue;
        std::snprintf(text, sizeof text, "%d=%.17g", w, gBlockWords[static_cast<size_t>(w)]);
        FakeCalls_RecordText("word", text);
      }
      return 0;
    };
    Runs runs;
    for (int round = 0; round < rounds; ++round) {
      const std::string program = make(rng);
      std::string outcomes[2];
      WriteFile(RUN_FILE, program);
      for (int compiled = 0; compiled < 2; ++compiled) {
        FakeCalls_Reset();
        gFakePipelineRows.clear();
        gRaisedAlarms.clear();
        GcProg_Clear();
        gFakeVarReadHook = read;
        gFakePipelineHook = words;
        GcParse_SetCompiledExpressions(compiled == 1);
        reads = 0;
        const int64_t before = GcParse_CompiledExpressionRuns();
        const int64_t storedBefore = GcParse_StoredStatementRuns();
        RequestMain(RUN_FILE);
        if (compiled == 1) runs.compiled += GcParse_CompiledExpressionRuns() - before;
        if (compiled == 1) runs.stored += GcParse_StoredStatementRuns() - storedBefore;
        outcomes[compiled] = RunOutcome();
      }
      GcParse_SetCompiledExpressions(true);
      if (outcomes[1] != outcomes[0]) {
        ADD_FAILURE() << "round " << round << ", program:\n" << program << "\nparsed:\n" << outcomes[0]
                      << "\nrecorded:\n" << outcomes[1];
        break;
      }
    }
    gFakeVarReadHook = nullptr;
    gFakePipelineHook = nullptr;
    return runs;
  }
};

TEST_F(ReplayTraceTest, ReplayedExpressionsRunAsTheirParse) {
  std::mt19937 rng(4711);
  const Runs runs = CompareBothWays(rng, 400, RandomLoopProgram);
  EXPECT_GT(runs.compiled, 1000);  // the recordings did run
  EXPECT_GT(runs.stored, 1000);    // and statements stored with them
}

// A loop's expressions are recorded once and run from their recordings on
// every later pass: none keeps being recorded anew (two that shared a slot
// of the recordings' table once took turns and were parsed on every pass).
// The loop is the interpreter benchmark's macro loop on locals; its rows
// stay even, so the GOTO skips one line and a pass has twelve expressions.
// A run of twice the passes runs twelve recordings more for each pass more.
TEST_F(RunTraceTest, LoopExpressionsRunRecordedOnEveryPass) {
  constexpr int kExpressionsPerPass = 12;
  auto compiledRuns = [&](int passes) {
    WriteFile(RUN_FILE, "#1 = 0\n"
                        "WHILE [#1 LT " + std::to_string(passes) + "] DO1\n"
                        "#2 = FIX[#1 / 1000]\n"
                        "#3 = [#1 - #2 * 1000] * 0.02\n"
                        "IF [#2 / 2 EQ FIX[#2 / 2]] GOTO 10\n"
                        "#3 = 20 - #3\n"
                        "N10 #4 = SIN[#3 * 18] * 0.5 * COS[#2 * 0.9] - 1\n"
                        "G1 X#3 Y[#2 * 0.1] Z#4 F[900 + ABS[#4] * 100]\n"
                        "#1 = #1 + 1\n"
                        "END1\n");
    gFakePipelineRows.clear();
    GcProg_Clear();
    const int64_t before = GcParse_CompiledExpressionRuns();
    RequestMain(RUN_FILE);
    EXPECT_EQ(gFakePipelineRows.size(), static_cast<size_t>(passes));
    return GcParse_CompiledExpressionRuns() - before;
  };
  const int64_t few = compiledRuns(100);
  const int64_t more = compiledRuns(200);
  EXPECT_EQ(more - few, int64_t{kExpressionsPerPass} * 100) << few << " in 100 passes, " << more << " in 200";
}

// A loop like RandomLoopProgram's whose statements carry sequence numbers
// and block-delete slashes, which a GOTO jumps to, and which change on every
// pass the values they read: each statement after its label runs from its
// stored words as it does without them.
std::string RandomLabelledLoopProgram(std::mt19937& rng) {
  auto e = [&] { return RandomExpr(rng, 1 + static_cast<int>(rng() % 4)); };
  std::string text = "#1 = 0\n#2 = " + e() + "\n#6 = 2\n";
  text += "N5 WHILE [#1 LT " + std::to_string(2 + rng() % 5) + "] DO1\n";
  text += "N6 #3 = #3 * 0.5 + " + e() + "\n";
  text += "/#4 = #4 - #3 * " + e() + "\n";
  text += "N7 G1 X" + e() + " Y[#4 + " + e() + "]\n";
  text += "/IF [" + e() + "] GOTO 10\n";
  text += "N9 #5 = #5 + " + e() + "\n";
  text += "N10 #[#6 + 100] = #[#6 + 100] + " + e() + "\n";
  text += "N11 GOTO [" + std::to_string(rng() % 2 == 0 ? 12 : 13) + " + #1 * 0]\n";
  text += "N12 #2 = #2 + 1\n";
  text += "N13 #1 = #1 + 1\n";
  text += "N14 END1\n";
  text += "G1 X#2 Y#5\n";
  return text;
}

TEST_F(ReplayTraceTest, LabelledStatementsRunStoredAsTheirParse) {
  std::mt19937 rng(2718);
  EXPECT_GT(CompareBothWays(rng, 300, RandomLabelledLoopProgram).stored, 1000);
}

// The benchmark's macro loop with a sequence number on every line: from its
// third pass on no statement is parsed (each runs from its stored words),
// and an error in a stored statement names its own line: the division by
// zero of the fifth pass, and the sixth's, in line 5.
TEST_F(RunTraceTest, LabelledLoopStatementsAreParsedOnTheFirstPassesOnly) {
  auto run = [&](int passes) {
    const std::string text = "N1 #1 = 0\n"
                             "N2 WHILE [#1 LT " + std::to_string(passes) + "] DO1\n"
                             "N3 #2 = FIX[#1 / 1000]\n"
                             "N4 #3 = [#1 - #2 * 1000] * 0.02\n"
                             "N5 #5 = 1 / [[#1 - 4] * [#1 - 5]]\n"
                             "N6 IF [#2 / 2 EQ FIX[#2 / 2]] GOTO 10\n"
                             "N7 #3 = 20 - #3\n"
                             "N10 #4 = SIN[#3 * 18] * 0.5 * COS[#2 * 0.9] - 1\n"
                             "/G1 X#3 Y[#2 * 0.1] Z#4 F[900 + ABS[#4] * 100]\n"
                             "N12 #1 = #1 + 1\n"
                             "N13 END1\n"
                             "G0 X0\n";
    gFakePipelineRows.clear();
    gRaisedAlarms.clear();
    GcProg_Clear();
    const int64_t parsed = GcParse_ParsedStatements();
    RunMain(text);
    EXPECT_EQ(gFakePipelineRows.size(), static_cast<size_t>(passes) + 1);
    EXPECT_EQ(AlarmCodes(), std::vector<int>(2, ERR_DIV_ZERO));
    for (const RaisedAlarm& a : gRaisedAlarms) {
      EXPECT_EQ(a.line, 4);
      EXPECT_EQ(a.offset, OffsetOfLine(text, 5));
    }
    return GcParse_ParsedStatements() - parsed;
  };
  const int64_t few = run(10);
  EXPECT_EQ(run(20), few);
}

// A loop of nearly as many expressions as the recordings' sets hold:
// recordings that meet in a set replace each other in their ways on every
// pass, and a statement stored with an expression's way must not run what
// the way holds now. Each block reads nine variables of its own, so another
// block's expression gives other values; every block reaches the pipeline
// with the words its parse gives it.
TEST_F(RunTraceTest, StoredStatementsRunTheirOwnExpressionsWhenWaysAreReplaced) {
  constexpr int kLines = 12;
  constexpr char kLetters[] = "XYZIJKRQF";
  std::string text;
  for (int v = 1; v <= 45; ++v) text += "#" + std::to_string(v) + " = " + std::to_string(v * 7) + "\n";
  text += "#20 = 0\nWHILE [#20 LT 5] DO1\n";
  for (int i = 0; i < kLines; ++i) {
    text += "G1";
    for (int k = 0; k < 9; ++k) text += std::string(" ") + kLetters[k] + "#" + std::to_string((i * 9 + k) % 45 + 1);
    text += "\n";
  }
  text += "#1 = #1 + 1\n";
  text += "#20 = #20 + 1\nEND1\nG0 X0\n";
  std::vector<PipelineRow> rows[2];
  int64_t storedRuns = 0;
  for (int compiled = 0; compiled < 2; ++compiled) {
    GcParse_SetCompiledExpressions(compiled == 1);
    gFakePipelineRows.clear();
    GcProg_Clear();
    const int64_t stored = GcParse_StoredStatementRuns();
    RunMain(text);
    storedRuns = GcParse_StoredStatementRuns() - stored;
    rows[compiled] = gFakePipelineRows;
    EXPECT_TRUE(gRaisedAlarms.empty());
  }
  GcParse_SetCompiledExpressions(true);
  EXPECT_GT(storedRuns, 2 * kLines);
  ASSERT_EQ(rows[0].size(), 5u * kLines + 1u);
  EXPECT_EQ(rows[1], rows[0]);
}

// A loop's blocks are scanned on its first pass only: every later pass
// replays them, so a run of more passes scans no token more. Loops of many
// lines fill the remembered sets, and every way of a set is looked in: a
// block recorded in a way that no look reaches is scanned anew on every pass,
// which costs only speed and shows nowhere else.
TEST_F(RunTraceTest, LoopBlocksReplayAndEveryRememberedWayIsLookedIn) {
  auto loop = [&](int lines, int passes) {
    std::string text = "#1 = 0\nWHILE [#1 LT " + std::to_string(passes) + "] DO1\n";
    for (int i = 0; i < lines; ++i) text += "#2 = #2 + " + std::to_string(i + 1) + "\n";
    text += "#1 = #1 + 1\nEND1\nG1 X#2\n";
    gFakePipelineRows.clear();
    GcProg_Clear();
    const LexMemoryCounts before = GcLex_MemoryCounts();
    RunMain(text);
    EXPECT_EQ(gFakePipelineRows.size(), 1u);
    LexMemoryCounts after = GcLex_MemoryCounts();
    after.scanned -= before.scanned;
    after.replays -= before.replays;
    for (size_t w = 0; w < LEX_REMEMBERED_WAYS; ++w) after.foundInWay[w] -= before.foundInWay[w];
    return after;
  };
  const LexMemoryCounts few = loop(8, 10);
  const LexMemoryCounts more = loop(8, 20);
  EXPECT_EQ(more.scanned, few.scanned);
  // The nine lines of the loop body with WHILE and END, on each pass more.
  EXPECT_EQ(more.replays - few.replays, 11u * 10u);
  std::array<uint64_t, LEX_REMEMBERED_WAYS> found{};
  for (int lines = 20; lines <= 60; lines += 4) {
    const LexMemoryCounts c = loop(lines, 4);
    for (size_t w = 0; w < LEX_REMEMBERED_WAYS; ++w) found[w] += c.foundInWay[w];
  }
  for (size_t w = 0; w < LEX_REMEMBERED_WAYS; ++w) EXPECT_GT(found[w], 0u) << "way " << w;
}

// A library program's blocks are scanned at its first call and their
// statements parsed at its first two; from then on every call replays them
// from the recorded tokens and runs each statement from its stored words
// (words, assignments, IF GOTO, GOTO, WHILE, END; the comment line and M99
// replayed too): no token scanned, no statement parsed, each one run stored.
TEST_F(RunTraceTest, LibraryCallsRunFromStoredWordsAfterTheFirstCalls) {
  Library("_t.nc", "O9001\n"
                   "(a cycle's header comment)\n"
                   "#20 = 0\n"
                   "#21 = 1.5\n"
                   "WHILE [#20 LT 2] DO1\n"
                   "IF [#20 EQ 1] GOTO 7\n"
                   "G91 G1 X#21 Y[#21 * 2]\n"
                   "N7\n"
                   "#20 = #20 + 1\n"
                   "END1\n"
                   "GOTO 8\n"
                   "G1 Z99\n"
                   "N8\n"
                   "G90 G1 Z-#21\n"
                   "M99\n");
  constexpr int kStatementsPerCall = 14;  // WHILE three times, IF, #20 += 1 and END twice
  struct Counts {
    uint64_t scanned;
    int64_t parsed;
    int64_t stored;
  };
  std::vector<Counts> atCallEnd;
  gFakePipelineHook = [&](const PipelineRow& row) {
    if (row.words.find('Z') != std::string::npos) {
      atCallEnd.push_back({GcLex_MemoryCounts().scanned, GcParse_ParsedStatements(), GcParse_StoredStatementRuns()});
    }
    return 0;
  };
  RunMain("G1 X1\nM98 P9001 L12\nG1 X0\n");
  gFakePipelineHook = nullptr;
  EXPECT_TRUE(gRaisedAlarms.empty());
  ASSERT_EQ(atCallEnd.size(), 12u);
  EXPECT_EQ(gFakePipelineRows[1], Row(2, 9001, "X1.5 Y3"));
  EXPECT_EQ(gFakePipelineRows[2], Row(2, 9001, "Z-1.5"));
  for (size_t call = 1; call < atCallEnd.size(); ++call) {
    SCOPED_TRACE("call " + std::to_string(call + 1));
    const Counts& a = atCallEnd[call - 1];
    const Counts& b = atCallEnd[call];
    // The first call's M99 line, read after its Z block, is the last token
    // scanned; the second call's blocks are parsed once more (their first
    // replay compiles their values), the loop's already in the first call.
    EXPECT_EQ(b.scanned - a.scanned, call == 1 ? 2u : 0u);
    if (call >= 2) {
      EXPECT_EQ(b.parsed - a.parsed, 0);
      EXPECT_EQ(b.stored - a.stored, kStatementsPerCall);
    }
  }
}

// ---- library calls read from kept texts ------------------------------------------

namespace {

// A small expression over numbers, locals and stored variables: no division,
// so a run ends where its program says, not at a division by zero.
std::string CallExpr(std::mt19937& rng, int depth = 2) {
  static const char* kNumbers[] = {"0", "1", "2.5", ".5", "3.", "-4", "0.001"};
  switch (depth <= 0 ? rng() % 3 : rng() % 5) {
    case 0: return kNumbers[rng() % 7];
    case 1: return "#" + std::to_string(1 + rng() % 6);
    case 2: return "#" + std::to_string(100 + rng() % 3 * 10);
    case 3: return "[" + CallExpr(rng, depth - 1) + "]";
    default: return CallExpr(rng, depth - 1) + (rng() % 2 == 0 ? " + " : " * ") + CallExpr(rng, depth - 1);
  }
}

// Programs in calling order: each calls only programs after it (and, now
// and then, one before it on purpose: error 18), so every run ends. The
// start program (0) and 100, 101 are in the run file, the others in two
// library files.
const std::vector<int> kCallOrder = {0, 100, 9001, 9002, 101, 9003, 9004, 9081};

// The lines of program kCallOrder[at]: moves, assignments, comments of every
// kind (multi-line ones too), calls with repeats and arguments, a loop, a
// jump forward, and in the start program a G81 series that calls O9081.
std::string CallBody(std::mt19937& rng, size_t at) {
  std::string text;
  int calls = 0;
  bool loop = false;
  auto target = [&]() -> std::string {
    if (rng() % 25 == 0) return "9999";  // not indexed: error 2, the run goes on
    if (rng() % 30 == 0 && at > 0) return std::to_string(kCallOrder[rng() % at]);  // running: error 18
    if (at + 1 >= kCallOrder.size()) return "9999";
    return std::to_string(kCallOrder[at + 1 + rng() % (kCallOrder.size() - at - 1)]);
  };
  auto call = [&]() -> std::string {
    ++calls;
    switch (rng() % 3) {
      case 0: return "M98 P" + target() + "\n";
      case 1: return "M98 P" + target() + " L2\n";
      default: return "G65 P" + target() + " X" + CallExpr(rng) + " Y" + CallExpr(rng) + "\n";
    }
  };
  const int statements = 3 + static_cast<int>(rng() % 7);
  bool jump = false;
  for (int i = 0; i < statements; ++i) {
    switch (rng() % 11) {
      case 0: text += "G1 X" + CallExpr(rng) + " Y" + CallExpr(rng) + "\n"; break;
      case 1: text += "#" + std::to_string(1 + rng() % 6) + " = " + CallExpr(rng) + "\n"; break;
      case 2: text += "#" + std::to_string(100 + rng() % 3 * 10) + " = " + CallExpr(rng) + "\n"; break;
      case 3: text += "(note " + std::to_string(i) + ")\n"; break;
      case 4: text += "G0 Z" + CallExpr(rng) + " (up\nand over)\n"; break;
      case 5: text += rng() % 2 == 0 ? "; a remark\n" : "\n\nG1 X1 /* aside */\n"; break;
      case 6:
      case 7:
        if (calls < (at == 0 ? 4 : 2)) text += call();
        break;
      case 8:
        if (loop) break;
        loop = true;
        text += "#7 = 0\nWHILE [#7 LT 2] DO1\nG1 Z#7\n";
        if (calls < 2 && rng() % 2 == 0) text += call();
        text += "#7 = #7 + 1\nEND1\n";
        break;
      case 9:
        if (jump) break;
        jump = true;
        text += "IF [" + CallExpr(rng) + " GT 1] GOTO " + (rng() % 20 == 0 ? "77" : "50") + "\n";
        break;
      default:
        if (at == 0) text += "G81 X" + CallExpr(rng) + " Y1 Z-1 R1\nX2 Y3\nG80\n";
        // Now and then a run file past the scanner's 16 KiB buffer: calls
        // leave it and come back where the buffer no longer starts at 0.
        if (at == 0 && rng() % 4 == 0) text += "(" + std::string(17000 + rng() % 9000, '-') + ")\n";
        break;
    }
  }
  if (jump) text += "N50 G0 X" + CallExpr(rng) + "\n";
  return text;
}

struct CallProgram {
  std::string run;
  std::string libraries[2];
};

CallProgram RandomCallProgram(std::mt19937& rng) {
  CallProgram p;
  p.run = CallBody(rng, 0) + "M99\n";
  for (size_t at = 1; at < kCallOrder.size(); ++at) {
    const int number = kCallOrder[at];
    std::string text = "O" + std::to_string(number) + "\n" + (rng() % 2 == 0 ? "(what it does)\n" : "") +
                       CallBody(rng, at) + "M99\n";
    if (number < 9000) {
      p.run += text;
    } else {
      std::string& file = p.libraries[rng() % 2];
      file += (rng() % 3 == 0 ? "(between programs\nover two lines)\n" : "") + text;
    }
  }
  return p;
}

// Where every block stood and what the run left: the block's place as a
// pause would keep it, the scanner's counters, the file it was read from,
// variable writes, errors with their places, and the locals at the end.
std::string CallOutcome() {
  std::ostringstream out;
  out.precision(17);
  for (const PipelineRow& r : gFakePipelineRows) out << "block " << r.kind << " " << r.prog << " " << r.words << "\n";
  for (const FakeCall& c : gFakeCalls) {
    if (c.name != "place" && c.name != "MacroVar_Write") continue;
    out << c.name << " " << c.text;
    for (double a : c.args) out << " " << a;
    out << "\n";
  }
  for (const RaisedAlarm& a : gRaisedAlarms) out << "error " << a.code << " line " << a.line << " @" << a.offset << " " << a.path << "\n";
  out << "break slot " << gBreakSlot.load() << " at " << gBlockState.line << " @" << gBlockState.offset << " count "
      << gBlockState.lineCount << "\n";
  for (int p : kCallOrder) {
    for (int n = 0; n < 8; ++n) out << GcProg_GetLocal(p, n) << " ";
  }
  return out.str();
}

}  // namespace

// Calls into the library read its text from memory and come back into the
// run file without opening anything: the runs must be the runs the scanner
// made when every call and return opened its file anew. Each program runs
// twice (the second run with the texts and their remembered blocks kept
// from the first), with and without kept texts, and a third of them pause
// at a block (the breakpoint's place).
TEST_F(RunTraceTest, KeptLibraryTextsRunAsFilesOpenedAtEveryCall) {
  std::mt19937 rng(1877);
  int pausedInLibrary = 0;
  int pastTheBuffer = 0;
  int64_t storedRuns = 0;
  for (int round = 0; round < 300; ++round) {
    const CallProgram program = RandomCallProgram(rng);
    pastTheBuffer += program.run.size() > 16384 ? 1 : 0;
    const int pauseAt = rng() % 3 == 0 ? static_cast<int>(rng() % 40) : -1;
    WriteFile(RUN_FILE, program.run);
    WriteFile("/mnt/nand1-1/slib_a.nc", program.libraries[0]);
    WriteFile("/mnt/nand1-1/slib_b.nc", program.libraries[1]);
    std::string outcomes[2][2];
    for (int kept = 0; kept < 2; ++kept) {
      GcLex_SetKeptTexts(kept == 1);
      GcProg_Clear();
      GcProg_IndexLibraries();
      for (int run = 0; run < 2; ++run) {
        FakeCalls_Reset();
        gFakePipelineRows.clear();
        gRaisedAlarms.clear();
        gBreakSlot = 0;
        Test_SetPauseRequest(PauseRequest::None);
        Test_SetRunState(RunState::Running);
        gFakePipelineHook = [&](const PipelineRow&) {
          char place[160];
          std::snprintf(place, sizeof place, "%d @%d count %d called %d display %d next %d %s", gBlockState.line,
                        gBlockState.offset, gBlockState.lineCount, gBlockState.fromCalledFile, gDisplayLine.load(),
                        gNextBlockOffset, gLexFilePath);
          FakeCalls_RecordText("place", place);
          if (static_cast<int>(gFakePipelineRows.size()) == pauseAt + 1) {
            Test_SetPauseRequest(PauseRequest::AtBlockEnd);
            if (gBlockState.fromCalledFile == 1) ++pausedInLibrary;
          }
          return 0;
        };
        const int64_t storedBefore = GcParse_StoredStatementRuns();
        RequestMain(RUN_FILE);
        if (kept == 1) storedRuns += GcParse_StoredStatementRuns() - storedBefore;
        outcomes[kept][run] = CallOutcome();
        EXPECT_FALSE(GcLex_HasInput());
      }
    }
    GcLex_SetKeptTexts(true);
    ASSERT_EQ(outcomes[1][0], outcomes[0][0]) << "round " << round << ", run file:\n"
                                              << program.run << "\nslib_a.nc:\n"
                                              << program.libraries[0] << "\nslib_b.nc:\n"
                                              << program.libraries[1];
    ASSERT_EQ(outcomes[1][1], outcomes[0][1]) << "round " << round << " (second run)";
  }
  gFakePipelineHook = nullptr;
  Test_SetPauseRequest(PauseRequest::None);
  EXPECT_GT(pausedInLibrary, 10);  // pauses inside called files did happen
  EXPECT_GT(pastTheBuffer, 10);    // and run files longer than the buffer
  EXPECT_GT(storedRuns, 1000);     // and statements ran from their stored words
}

// A call and a return open nothing: the run file is opened by the index and
// the execute pass, the library file read once in the run to see that it
// is unchanged. A file changed on disk (the same length, in place) is read
// anew by the next run; a file removed during a run is error 16 on the
// calling line, as when every call opened its file.
TEST_F(RunTraceTest, LibraryCallsOpenNoFileAndSeeTheFileChange) {
  const std::string library = "O9001\nG1 Z[0.5 + 0.5]\nM99\n";
  Library("_t.nc", library);
  Library("_x.nc", "O9002\nG1 Z1\nGOTO 7\n");  // damaged: left out, and its text not kept
  EXPECT_EQ(GcLex_KeptBytes(), library.size());
  std::string text;
  for (int i = 0; i < 200; ++i) text += "G1 X" + std::to_string(i) + "\nM98 P9001\n";
  WriteFile(RUN_FILE, text);
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "opened at every call");
    GcLex_SetKeptTexts(kept);
    WriteFile("/mnt/nand1-1/slib_t.nc", library);
    GcProg_Clear();
    GcProg_IndexLibraries();
    gFakePipelineRows.clear();
    gRaisedAlarms.clear();
    const uint64_t opens = GcLex_FileOpens();
    const int64_t compiled = GcParse_CompiledExpressionRuns();
    RequestMain(RUN_FILE);
    ASSERT_EQ(gFakePipelineRows.size(), 400u);
    EXPECT_EQ(gFakePipelineRows[399], Row(400, 9001, "Z1"));
    EXPECT_EQ(GcLex_FileOpens() - opens, kept ? 3u : 2u + 400u);
    // Kept, the macro's block is replayed from its recording at every call
    // and its expression runs compiled; opened anew, both are scanned and
    // parsed at every call.
    const int64_t compiledRuns = GcParse_CompiledExpressionRuns() - compiled;
    EXPECT_EQ(compiledRuns >= 199, kept) << compiledRuns;
    EXPECT_EQ(compiledRuns == 0, !kept) << compiledRuns;

    WriteFile("/mnt/nand1-1/slib_t.nc", "O9001\nG1 Z[3.5 + 3.5]\nM99\n");
    gFakePipelineRows.clear();
    RequestMain(RUN_FILE);
    ASSERT_EQ(gFakePipelineRows.size(), 400u);
    EXPECT_EQ(gFakePipelineRows[1], Row(2, 9001, "Z7"));
    EXPECT_TRUE(gRaisedAlarms.empty());

    gFakePipelineRows.clear();
    gFakePipelineHook = [&](const PipelineRow&) {
      std::filesystem::remove(Host("/mnt/nand1-1/slib_t.nc"));
      return 0;
    };
    RequestMain(RUN_FILE);
    gFakePipelineHook = nullptr;
    EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X0")});
    ASSERT_EQ(AlarmCodes(), std::vector<int>{ERR_OPEN_PROGRAM});
    EXPECT_EQ(gRaisedAlarms[0].line, 1);
    EXPECT_EQ(gRaisedAlarms[0].offset, OffsetOfLine(text, 2));
    EXPECT_EQ(gRaisedAlarms[0].path, RUN_FILE);
    EXPECT_FALSE(GcLex_HasInput());
    gRaisedAlarms.clear();
  }
  GcLex_SetKeptTexts(true);
}

// ---- the library follows its files -------------------------------------------

namespace {

std::vector<LibraryProblem> sFollowProblems;
void NoteFollowProblem(const LibraryProblem& p) { sFollowProblems.push_back(p); }

// A builder's file: O7000 sits before O7001, so every edit of O7000 moves
// O7001's text.
constexpr const char* kBuilderFile = "O7000\nG0 Y33\nM99\nO7001\nG0 X7\nM99\n";
constexpr const char* kCallerText = "G1 X1\nM98 P7001\nG1 X2\n";

}  // namespace

// Edits made while the controller runs, between its start-up index and a
// run: the run's start indexes the library again, so a call runs its own
// program's text or is refused as a program the library no longer holds.
// Both ways a library file is read (kept in memory, opened at every call).
TEST_F(RunTraceTest, LibraryEditedBetweenRunsIsIndexedAgain) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written after the index ("" removes)
    std::vector<PipelineRow> rows;
    std::vector<int> alarms;
    std::vector<LibraryFault> faults;  // what the run's start names
  };
  // Every edit changes the file's size: two writes within one tick of the
  // file clock would leave its times as they were, and the run would then
  // refuse the call with alarm 36 (the kept text's bytes differ) instead.
  // Alarm 2 skips the call (the real alarm stops the machine).
  const std::vector<PipelineRow> kSkipped = {Row(1, 0, "X1"), Row(3, 0, "X2")};
  const std::vector<Case> cases = {
      {"line added inside O7000",
       {{"_b.nc", "O7000\nG0 Y33\nG0 Y34 (added)\nM99\nO7001\nG0 X7\nM99\n"}},
       {Row(1, 0, "X1"), Row(2, 7001, "X7"), Row(3, 0, "X2")},
       {},
       {}},
      {"comment line added at the top", {{"_b.nc", std::string("(builder's cycles)\n") + kBuilderFile}},
       {Row(1, 0, "X1"), Row(2, 7001, "X7"), Row(3, 0, "X2")}, {}, {}},
      {"O7001 renumbered", {{"_b.nc", "O7000\nG0 Y33\nM99\nO17001\nG0 X7\nM99\n"}}, kSkipped,
       {ERR_PROGRAM_NOT_INDEXED}, {}},
      {"O7001 removed", {{"_b.nc", "O7000\nG0 Y33\nM99\n"}}, kSkipped, {ERR_PROGRAM_NOT_INDEXED}, {}},
      {"file cut inside O7001", {{"_b.nc", "O7000\nG0 Y33\nM99\nO7001\nG0 X7\n"}}, kSkipped,
       {ERR_PROGRAM_NOT_INDEXED}, {LibraryFault::Unclosed}},
      {"file removed", {{"_b.nc", ""}}, kSkipped, {ERR_PROGRAM_NOT_INDEXED}, {}},
      {"O7001 moved to a new file", {{"_b.nc", "O7000\nG0 Y33\nM99\n"}, {"_c.nc", "O7001\nG0 X7.5\nM99\n"}},
       {Row(1, 0, "X1"), Row(2, 7001, "X7.5"), Row(3, 0, "X2")}, {}, {}},
      {"a file before it takes O7001", {{"_a.nc", "O7001\nG0 X8\nM99\n"}},
       {Row(1, 0, "X1"), Row(2, 7001, "X8"), Row(3, 0, "X2")}, {}, {LibraryFault::Duplicate}},
  };
  GcProg_SetLibraryReport(NoteFollowProblem);
  for (const bool kept : {true, false}) {
    GcLex_SetKeptTexts(kept);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kept ? ", kept" : ", opened at every call"));
      for (const char* name : {"_a.nc", "_c.nc"}) std::filesystem::remove(Host(std::string("/mnt/nand1-1/slib") + name));
      GcProg_Clear();
      Library("_b.nc", kBuilderFile);
      RunMain(kCallerText);  // runs the indexed text, and keeps it
      ASSERT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 7001, "X7"), Row(3, 0, "X2")}));
      for (const auto& [name, text] : c.files) {
        const std::string path = "/mnt/nand1-1/slib" + name;
        if (text.empty()) {
          std::filesystem::remove(Host(path));
        } else {
          WriteFile(path, text);
        }
      }
      gFakePipelineRows.clear();
      gRaisedAlarms.clear();
      gStopRequest = 0;
      sFollowProblems.clear();
      RunMain(kCallerText);
      EXPECT_EQ(gFakePipelineRows, c.rows);
      EXPECT_EQ(AlarmCodes(), c.alarms);
      if (!c.alarms.empty()) {
        EXPECT_EQ(gRaisedAlarms[0].offset, OffsetOfLine(kCallerText, 2));
      }
      std::vector<LibraryFault> faults;
      for (const LibraryProblem& p : sFollowProblems) faults.push_back(p.fault);
      EXPECT_EQ(faults, c.faults);
      EXPECT_FALSE(GcLex_HasInput());
      gFakePipelineRows.clear();
      gRaisedAlarms.clear();
      gStopRequest = 0;
    }
  }
  GcLex_SetKeptTexts(true);
  GcProg_SetLibraryReport(nullptr);
  std::filesystem::remove(Host("/mnt/nand1-1/slib_a.nc"));
  std::filesystem::remove(Host("/mnt/nand1-1/slib_c.nc"));
}

// Parameter 76 = 0: no index pass before a run, the library follows its
// files all the same.
TEST_F(RunTraceTest, LibraryIsFollowedWithoutTheRunFilesIndexPass) {
  Library("_b.nc", kBuilderFile);
  gFakePlanPara.resumeMode = 0;
  RunMain(kCallerText);
  WriteFile("/mnt/nand1-1/slib_b.nc", "O7000\nG0 Y33\nG0 Y34\nM99\nO7001\nG0 X7.5\nM99\n");
  gFakePipelineRows.clear();
  RunMain(kCallerText);
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 7001, "X7.5"), Row(3, 0, "X2")}));
  EXPECT_TRUE(gRaisedAlarms.empty());
}

// Edits while a run goes on. A kept text stays what the run's first call
// read: a later edit changes nothing until the next run. An edit before
// that first call (after the run's index) is refused at the call with alarm
// 36 naming the program and its file: nothing of it runs.
TEST_F(RunTraceTest, LibraryEditedDuringARunRunsOneVersionOrIsRefused) {
  const std::string edited = "O7000\nG0 Y33\nG0 Y34\nM99\nO7001\nG0 X7.5\nM99\n";
  const char* text = "G1 X1\nM98 P7001\nM98 P7001\nG1 X2\n";
  Library("_b.nc", kBuilderFile);
  gFakePipelineHook = [&](const PipelineRow& row) {
    if (row.words == "X7") WriteFile("/mnt/nand1-1/slib_b.nc", edited);
    return 0;
  };
  RunMain(text);
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 7001, "X7"), Row(3, 7001, "X7"),
                                                         Row(4, 0, "X2")}));
  EXPECT_TRUE(gRaisedAlarms.empty());
  gFakePipelineRows.clear();
  gFakePipelineHook = nullptr;
  RunMain(text);  // the next run indexes the edit
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 7001, "X7.5"), Row(3, 7001, "X7.5"),
                                                         Row(4, 0, "X2")}));

  Library("_b.nc", kBuilderFile);
  gFakePipelineRows.clear();
  gFakePipelineHook = [&](const PipelineRow& row) {
    if (row.words == "X1") WriteFile("/mnt/nand1-1/slib_b.nc", edited);
    return 0;
  };
  RunMain(text);
  gFakePipelineHook = nullptr;
  EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X1")});
  ASSERT_EQ(AlarmCodes(), std::vector<int>{ERR_FILE_CHANGED});
  EXPECT_EQ(gRaisedAlarms[0].detail, "O7001 of slib_b.nc");
  EXPECT_EQ(gRaisedAlarms[0].offset, OffsetOfLine(text, 2));
  EXPECT_EQ(gRaisedAlarms[0].path, RUN_FILE);
  EXPECT_FALSE(GcLex_HasInput());
}

// A file too long to keep is read from disk at every call, so an edit in
// the middle of a run is met by the next read of it: between two calls
// (the second refused at its call line) or inside the running program's
// own text (refused as the read finds it, without a line: the file's lines
// are no longer the ones that ran). Nothing read after the edit runs.
TEST_F(RunTraceTest, LongLibraryFileEditedDuringARunIsRefused) {
  const std::string filler = "(" + std::string(1000, 'x') + ")\n";
  std::string library = "O7000\nG0 Y33\nM99\nO7001\nG0 X7\n";
  for (int i = 0; i < 40; ++i) library += filler;  // past the scanner's buffer
  library += "G0 X9\nM99\n";
  while (library.size() <= LEX_KEPT_TEXT_LIMIT) library += filler;
  const std::string edited = "(edited)\n" + library;
  const char* text = "G1 X1\nM98 P7001\nG1 X2\nM98 P7001\nG1 X3\n";
  struct Case {
    const char* editAt;
    std::vector<PipelineRow> rows;
    int line;  // of the alarm, from 0; -1 none
  };
  for (const Case& c : {Case{"X2", {Row(1, 0, "X1"), Row(2, 7001, "X7"), Row(2, 7001, "X9"), Row(3, 0, "X2")}, 3},
                        Case{"X7", {Row(1, 0, "X1"), Row(2, 7001, "X7")}, -1}}) {
    SCOPED_TRACE(c.editAt);
    Library("_big.nc", library);
    ASSERT_EQ(GcLex_KeptBytes(), 0u);
    gFakePipelineRows.clear();
    gRaisedAlarms.clear();
    gStopRequest = 0;
    gFakePipelineHook = [&](const PipelineRow& row) {
      if (row.words == c.editAt) WriteFile("/mnt/nand1-1/slib_big.nc", edited);
      return 0;
    };
    RunMain(text);
    gFakePipelineHook = nullptr;
    EXPECT_EQ(gFakePipelineRows, c.rows);
    ASSERT_EQ(AlarmCodes(), std::vector<int>{ERR_FILE_CHANGED});
    EXPECT_EQ(gRaisedAlarms[0].detail, "O7001 of slib_big.nc");
    EXPECT_EQ(gRaisedAlarms[0].line, c.line);
    EXPECT_FALSE(GcLex_HasInput());
  }
  gStopRequest = 0;
  gRaisedAlarms.clear();
  gFakePipelineRows.clear();
  RunMain(text);  // the next run indexes the edit
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 7001, "X7"), Row(2, 7001, "X9"),
                                                         Row(3, 0, "X2"), Row(4, 7001, "X7"), Row(4, 7001, "X9"),
                                                         Row(5, 0, "X3")}));
  EXPECT_TRUE(gRaisedAlarms.empty());
}

// The run file is indexed at the run's start: an edit of it during the run
// moves its programs from under the offsets a call jumps to. The read
// after the edit stops the run (line-less alarm 36 naming the program and
// the file) and nothing of the new text runs.
TEST_F(RunTraceTest, RunFileEditedDuringTheRunIsRefused) {
  std::string text = "G1 X1\nM98 P100\nG1 X2\nM99\n";
  for (int i = 0; i < 40; ++i) text += "(" + std::string(1000, 'x') + ")\n";  // past the scanner's buffer
  text += "O100\nG1 X9\nM99\n";
  RunMain(text);
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(46, 100, "X9"), Row(3, 0, "X2")}));
  EXPECT_TRUE(gRaisedAlarms.empty());
  gFakePipelineRows.clear();
  gFakePipelineHook = [&](const PipelineRow& row) {
    if (row.words == "X1") WriteFile(RUN_FILE, "(edited)\n" + text);
    return 0;
  };
  RequestMain(RUN_FILE);
  gFakePipelineHook = nullptr;
  EXPECT_EQ(gFakePipelineRows, std::vector<PipelineRow>{Row(1, 0, "X1")});
  ASSERT_EQ(AlarmCodes(), std::vector<int>{ERR_FILE_CHANGED});
  EXPECT_EQ(gRaisedAlarms[0].detail, "O100 of run.nc");
  EXPECT_EQ(gRaisedAlarms[0].line, -1);
  EXPECT_FALSE(GcLex_HasInput());
}

// A library file too long to keep in memory is read from the file at every
// call, as all were before: the program still runs, and the file does not
// count against the texts kept.
TEST_F(RunTraceTest, LibraryFileTooLongToKeepIsReadAtEveryCall) {
  std::string library = "O9001\nG1 Z1\nM99\n";
  const std::string filler = "(" + std::string(1000, 'x') + ")\n";
  while (library.size() <= LEX_KEPT_TEXT_LIMIT) library += filler;
  library += "O9002\nG1 Z2\nM99\n";
  Library("_big.nc", library);
  EXPECT_EQ(GcLex_KeptBytes(), 0u);
  const uint64_t opens = GcLex_FileOpens();
  RunMain("M98 P9002\nM98 P9001\nG1 X1\n");
  EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 9002, "Z2"), Row(2, 9001, "Z1"), Row(3, 0, "X1")}));
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_GE(GcLex_FileOpens() - opens, 4u);  // each call opens the library file
}

// A program on a USB disk pulled while a library program runs: the return
// opens the program anew, as it did before calls kept the file open, and
// the file gone is error 16 on the calling line.
TEST_F(RunTraceTest, ReturnToAProgramOnAPulledDiskOpensItAnew) {
  Library("_t.nc", "O9001\nG1 Z1\nG1 Z2\nM99\n");
  const char* program = "/udisk-sda1/run.nc";
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "opened at every call");
    GcLex_SetKeptTexts(kept);
    WriteFile(program, "G1 X1\nM98 P9001\nG1 X2\n");
    gUsbProgramDisk = 0;
    gFakePipelineRows.clear();
    gRaisedAlarms.clear();
    gFakePipelineHook = [&](const PipelineRow& row) {
      if (row.words == "Z1") {
        gUsbProgramDisk = -1;
        std::filesystem::remove(Host(program));
      }
      return 0;
    };
    RequestMain(program);
    EXPECT_EQ(gFakePipelineRows, (std::vector<PipelineRow>{Row(1, 0, "X1"), Row(2, 9001, "Z1"), Row(2, 9001, "Z2")}));
    ASSERT_EQ(AlarmCodes(), std::vector<int>{ERR_OPEN_PROGRAM});
    EXPECT_EQ(gRaisedAlarms[0].line, 1);
    EXPECT_FALSE(GcLex_HasInput());
  }
  gFakePipelineHook = nullptr;
  gUsbProgramDisk = 0;
  GcLex_SetKeptTexts(true);
}

// ---- plain blocks run from their words -------------------------------------------

namespace {

// A random run file of plain blocks and near misses: words of every letter
// and case with blanks and signs, G codes of each group (two of one group,
// G53 with G0 or G1, codes out of range, a canned cycle and G28 that call
// the library, a T word), program headers whose text is not run, comments,
// expressions, labels, lines cut by CR, and numbers past the double range.
std::string RandomPlainProgram(std::mt19937& rng, size_t lines) {
  static const std::vector<std::string> kPieces = {
      "G1", "G0", " X1.5", "X-2", "Y.5", "Z5.", "Y 3", "X - 4", "F800", "g1", "x1", "S1000", "P2", "L3", "H1",
      "D2", "Q.1", "R10", "I-1", "J0", "K2", "A90", "B-5", "C0.001", "M3", "M5", "G91", "G90", "G2", "G3", "G17",
      "G18", "G40", "G54", "G55", "Z-0.0031", "X19.98", "F1200", "X007", "Y-.25", "X12.", "m8", "M9", "G4",
      // near misses and other statements
      "G0 G1", "G1 G1", "G53", "G53 G0", "G53 G1", "G999", "G81", "G81 R1 Z-1", "G80", "G28", "T1", "M30",
      "N10", "n20", "O200", "O0", "%", "(c)", "(a\nb)", ";c", "/*x*/", "#1=2", "X#1", "X[1+2]", "X1.2.3", "X.",
      "X", "E5", "X1-2", "X--1", "X+1", "X-.5", "/", "12", "X99999999999999999999.5", "X1e5", "\r",
      "X" + std::string(320, '9')};
  static const std::vector<std::string> kEnds = {"\n", "\n", "\n", "\r\n", "\r", "\n\n", "\n  ", " \n\t\n"};
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    const size_t pieces = 1 + rng() % 5;
    for (size_t k = 0; k < pieces; ++k) text += rng() % 4 != 0 ? kPieces[rng() % 44] : kPieces[rng() % kPieces.size()];
    text += kEnds[rng() % kEnds.size()];
  }
  return text;
}

}  // namespace

// The execute pass runs plain blocks from the words the scanner reads
// whole; every block must reach the pipeline as its tokens would bring it:
// the same words to the last bit, the same modal codes, place, line
// counters, errors with their places, calls and statement count.
TEST_F(RunTraceTest, PlainBlocksRunAsTheirTokensWould) {
  Library("_t.nc", "O9028\nG1 Z1\nM99\nO9081\nG1 Z2\nM99\nO20000\nM99\n");
  auto block = [](const PipelineRow&) {
    std::string text;
    char part[64];
    for (int w = 0; w < WORD_COUNT; ++w) {
      if (gBlockWordSet[static_cast<size_t>(w)] == 0) continue;
      std::snprintf(part, sizeof part, " %d=%.17g", w, gBlockWords[static_cast<size_t>(w)]);
      text += part;
    }
    text += " G";
    for (int32_t g : gModalG) text += " " + std::to_string(g);
    std::snprintf(part, sizeof part, " line %d @%d count %d next %d shown %d", gBlockState.line, gBlockState.offset,
                  gBlockState.lineCount, gNextBlockOffset, gDisplayLine.load());
    FakeCalls_RecordText("block", text + part);
    return 0;
  };
  std::mt19937 rng(1216);
  int64_t plainRuns = 0;
  // A run ends at its first refused block (a word given twice, a G4
  // without its P): 700 rounds run well over a thousand plain blocks.
  for (int round = 0; round < 700; ++round) {
    // Some programs outgrow the scanner's 16 KiB buffer; every other round
    // reads the library from its file instead of its kept text.
    const std::string program = RandomPlainProgram(rng, round % 100 == 0 ? 2500 : 1 + rng() % 40);
    GcLex_SetKeptTexts(round % 2 == 0);
    WriteFile(RUN_FILE, program);
    std::string outcomes[2];
    for (int plain = 0; plain < 2; ++plain) {
      GcParse_SetPlainBlocks(plain == 1);
      FakeCalls_Reset();
      gFakePipelineRows.clear();
      gRaisedAlarms.clear();
      gFakePipelineHook = block;
      const int64_t before = GcParse_PlainBlockRuns();
      RequestMain(RUN_FILE);
      if (plain == 1) plainRuns += GcParse_PlainBlockRuns() - before;
      std::ostringstream out;
      for (const PipelineRow& r : gFakePipelineRows) out << r.kind << " " << r.line << " " << r.prog << "\n";
      for (const FakeCall& c : gFakeCalls) out << c.name << " " << c.text << "\n";
      for (const RaisedAlarm& a : gRaisedAlarms) {
        out << "error " << a.code << " line " << a.line << " @" << a.offset << " " << a.path << " " << a.detail << "\n";
      }
      out << "statements " << GcParse_RunStatements() << " lines " << gLineCount;
      outcomes[plain] = out.str();
    }
    GcParse_SetPlainBlocks(true);
    ASSERT_EQ(outcomes[1], outcomes[0]) << "round " << round << ", program:\n" << program;
  }
  GcLex_SetKeptTexts(true);
  gFakePipelineHook = nullptr;
  EXPECT_GT(plainRuns, 1000);  // the plain blocks did run from their words
}
