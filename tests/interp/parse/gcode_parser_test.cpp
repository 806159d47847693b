// Parser: expressions, the grammar's syntax errors, the execute pass's
// statement dispatch and macro calls, the index pass, and robustness against
// hostile programs; plus the executor's group tables and word store that the
// word actions use. Neighbours are recording fakes that write the shared call log.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "interp/exec/executor.h"
#include "interp/exec/modal_groups.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/parser.h"
#include "interp/run/run_thread.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/fake_prog_index.h"
#include "tests/interp/parse/gcode_fixture.h"

extern std::function<int(StatementKind)> gFakeExecHook;
extern std::function<void(const std::string&, int)> gFakeJumpHook;
extern std::function<int32_t(int32_t, double*)> gFakeVarReadHook;

namespace {

using Log = std::vector<std::string>;

// The shared call log in short form: "exec 4", "call 20000 1 1", "label 100 10 5 1".
Log Calls() {
  static const std::map<std::string, std::string> shortNames = {
      {"Interp_ExecStatement", "exec"}, {"GcProg_Goto", "goto"},        {"GcProg_WhileJump", "while"},
      {"GcProg_EndJump", "end"},        {"GcProg_Call", "call"},        {"GcProg_PassArgs", "args"},
      {"GcProg_Return", "return"},      {"GcProg_AddProgram", "prog"},  {"GcProg_AddLabel", "label"},
      {"GcProg_PushFrame", "frame"},    {"GcProg_SetLocal", "local"},   {"MacroVar_Read", "read"}};
  Log out;
  for (const FakeCall& c : gFakeCalls) {
    auto it = shortNames.find(c.name);
    std::string line = it != shortNames.end() ? it->second : c.name;
    for (double a : c.args) line += " " + std::to_string(static_cast<long long>(a));
    out.push_back(line);
  }
  return out;
}

class ParserTest : public GcodeTest {
 protected:
  void SetUp() override {
    GcodeTest::SetUp();
    FakeCalls_Reset();
    gFakeIndexedPrograms.clear();
    gFakeLocals.clear();
    gFakeCallers.clear();
    gFakeJumpHook = nullptr;
    gFakeVarReadHook = nullptr;
    gFakeExecHook = [this](StatementKind kind) { return Exec(kind); };
    gFakePlanPara = PlanPara{};
    gIndexRun = 0;
    gRepeatCount = 1;
    gRepeatLimit = 50000;
    Interp_InitModalGroupTables();
    gModalG.fill(-1);
    gBlockM.fill(-1);
    gBlockWordSet.fill(0);
    gBlockWords.fill(0);
    gG65ArgSet.fill(0);
    for (auto& r : gPlanRotary) r = 0;
    for (int n : {443, 444}) gParamTable[static_cast<size_t>(n)].value = 0.0;
  }

  // What the real executor does that later blocks see: the block's words and
  // non-modal codes are cleared after a statement that did not end the parse.
  int Exec(StatementKind kind) {
    if (kind == STMT_ASSIGN) assigned.push_back(gAssignValue);
    if (kind == STMT_BLOCK || kind == STMT_MACRO_BLOCK) words.push_back(gBlockWords);
    int result = execResult;
    if (result == 0 || result == -1) {
      gBlockWordSet.fill(0);
      gBlockM.fill(-1);
      gModalG[0] = -1;
    }
    return result;
  }

  int Run(std::string_view text, int pass = 1, int program = 0) {
    Open(text);
    gPassFlag = pass;
    gCurrentProg = program;
    gSelectedProg = program;
    return GcParse_Parse();
  }

  // Value of an expression, through an assignment to a common variable.
  double Eval(const std::string& expr) {
    assigned.clear();
    Run("#100=" + expr + "\n");
    EXPECT_EQ(assigned.size(), 1u) << expr;
    return assigned.empty() ? NAN : assigned.back();
  }

  std::vector<double> assigned;
  std::vector<std::array<double, WORD_COUNT>> words;
  int execResult = 0;
};

// ---- expressions ---------------------------------------------------------------

struct ExprCase {
  const char* expr;
  double value;
  std::vector<int> alarms;
};

TEST_F(ParserTest, ExpressionTable) {
  const std::vector<ExprCase> cases = {
      {"1 EQ 2+3", 0, {}},  // comparisons bind loosest
      {"-2*3", -6, {}},     // unary minus binds tightest
      {"2--3", 5, {}},
      {"1 LT 2 EQ 1", 1, {}},  // comparisons: one level, left to right
      {"10-4-3", 3, {}},
      {"8/4/2", 1, {}},
      {"2+3*4", 14, {}},
      {"[2+3]*4", 20, {}},
      {"2 == 2", 1, {}},
      {"2 NE 2", 0, {}},
      {"3 GE 3", 1, {}},
      {"3 GT 3", 0, {}},
      {"3 LE 2", 0, {}},
      {"SIN[30]", 0.5, {}},  // degrees
      {"COS[60]", 0.5, {}},
      {"TAN[45]", 1, {}},
      {"ATAN[1,-1]", 135, {}},
      {"SQRT[16]", 4, {}},
      {"ABS[-2.5]", 2.5, {}},
      {"FIX[-2.5]", -2, {}},
      {"FUP[-2.5]", -3, {}},
      {"FUP[2]", 2, {}},  // a whole number stays
      {"FUP[0]", 0, {}},
      {"1/0", 0, {10}},   // error 10, the parse goes on
      {"1/0+2", 2, {10}},
      {"4294967296", 4294967296.0, {}},  // exact, not wrapped through %d
  };
  for (const ExprCase& c : cases) {
    gRaisedAlarms.clear();
    EXPECT_NEAR(Eval(c.expr), c.value, 1e-12) << c.expr;
    EXPECT_EQ(AlarmCodes(), c.alarms) << c.expr;
  }
}

TEST_F(ParserTest, VariablesReadLocalsBelow50AndTheStoreAbove) {
  gFakeLocals[0] = std::vector<double>(50, 0.0);
  gFakeLocals[0][1] = 7;
  gFakeVarReadHook = [](int32_t n, double* v) {
    *v = n == 100 ? 2.5 : 99;
    return n == 2600 ? 9 : (n == 200 ? -1 : 0);
  };
  EXPECT_EQ(Eval("#1"), 7);
  EXPECT_EQ(Eval("#[0.5+0.6]"), 7);  // truncated index
  EXPECT_EQ(Eval("#100*2"), 5);
  EXPECT_EQ(Eval("#[49+1]"), 99);    // 50.0 and up: the store
  EXPECT_EQ(Eval("#200"), 0);        // a skipped read gives 0.0 silently
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_EQ(Eval("#2600+1"), 1);  // failed read: error 14, 0.0
  EXPECT_EQ(Eval("#[-1]+1"), 1);  // no negative locals: error 14, 0.0
  EXPECT_EQ(AlarmCodes(), (std::vector<int>{14, 14}));
}

// A read that waits for the machine and meets a stop (the M0 program's read
// of #1630 in the read-ahead of a run the operator stopped) or a hold taking
// effect ends the parse where it stands: no error 14, nothing after it runs.
TEST_F(ParserTest, AReadThatMeetsAStopOrAHoldEndsTheParseWithoutAnError) {
  for (const int result : {static_cast<int>(ALARM_STOPPED), static_cast<int>(STEP_QUIET_END)}) {
    for (const char* program : {"#1=5\nIF [#1630 NE 0] GOTO 1\n#2=7\nN1\n", "#1=5\n#3=#[1600+30]+1\n#2=7\n"}) {
      SCOPED_TRACE(std::to_string(result) + ": " + program);
      FakeCalls_Reset();
      gRaisedAlarms.clear();
      assigned.clear();
      gFakeVarReadHook = [result](int32_t n, double* v) {
        *v = 0;
        return n == 1630 ? result : 0;
      };
      EXPECT_EQ(Run(program), 0);
      EXPECT_EQ(assigned, std::vector<double>{5}) << "a statement after the read ran";
      const std::vector<int> reported = result == ALARM_STOPPED ? std::vector<int>{ALARM_STOPPED} : std::vector<int>{};
      EXPECT_EQ(AlarmCodes(), reported);
      for (const FakeCall& c : gFakeCalls) EXPECT_NE(c.name, "GcProg_Goto");
    }
  }
}

TEST_F(ParserTest, IfGotoJumpsOnlyWhenTheTruncatedConditionIsNotZero) {
  Run("IF [0.5] GOTO 5\nIF [1] GOTO 5+1\nGOTO 7\n");
  EXPECT_EQ(Calls(), (Log{"goto -1", "exec 7", "goto 6", "exec 7", "goto 7", "exec 7"}));
}

// A target no label has is error 5 and the parse ends: GOTO -1 is no
// "no jump", GOTO 99999999999 no jump to N2147483647. A false condition
// reads no target.
TEST_F(ParserTest, GotoTargetsOutsideTheLabelsEndTheParse) {
  for (const char* text : {"#1=-1\nGOTO #1\nX1\n", "GOTO 99999999999\nX1\n", "IF [1] GOTO 2147483648\nX1\n"}) {
    SCOPED_TRACE(text);
    FakeCalls_Reset();
    gRaisedAlarms.clear();
    Run(text);
    EXPECT_EQ(AlarmCodes(), (std::vector<int>{5}));
    for (const FakeCall& c : gFakeCalls) EXPECT_NE(c.name, "GcProg_Goto");
  }
  FakeCalls_Reset();
  gRaisedAlarms.clear();
  Run("IF [0] GOTO -1\nGOTO 2147483647\n");
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_EQ(Calls(), (Log{"goto -1", "exec 7", "goto 2147483647", "exec 7"}));
}

// ---- syntax ------------------------------------------------------------------

struct SyntaxCase {
  const char* text;
  int line;    // of the faulty block, from 0
  int offset;  // of the faulty block
  Log log;     // what ran before the error
};

TEST_F(ParserTest, SyntaxErrorsAtTheBlocksLineEndTheParse) {
  const std::vector<SyntaxCase> cases = {
      {"G0\nG1 #1=2\nX1\n", 1, 3, {"exec 3"}},  // an assignment stands alone
      {"G0\n#1=2 X1\nX1\n", 1, 3, {"exec 3"}},
      {"G0\nN1.5\n", 1, 3, {"exec 3"}},         // N takes a plain integer
      {"G0\nM98 P#1\n", 1, 3, {"exec 3"}},      // and so does P of a call
      // Numbers past 2147483647 are refused, not saturated to it.
      {"G0\nM98 P2147483648\n", 1, 3, {"exec 3"}},
      {"G0\nM98 P1 L2147483648\n", 1, 3, {"exec 3"}},
      {"G0\nO99999999999\nX1\n", 1, 3, {"exec 3"}},
      {"G0\nN99999999999 X1\n", 1, 3, {"exec 3"}},
      {"G0\nX1 Y\n", 1, 3, {"exec 3"}},
      {"G0\n\nN10 M99\n", 2, 4, {"exec 3"}},     // M99 stands alone
      {"G0\nWHILE [1] DO 1", 1, 3, {"exec 3"}},  // no WHILE at the end of input
      {"G0\nO100", 1, 3, {"exec 3"}},           // no header at the end of input
      {"", 0, 0, {}},                           // a program has a line
  };
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.text);
    FakeCalls_Reset();
    gRaisedAlarms.clear();
    EXPECT_EQ(Run(c.text), 1);
    ASSERT_EQ(AlarmCodes(), (std::vector<int>{7}));
    EXPECT_EQ(gRaisedAlarms[0].line, c.line);
    EXPECT_EQ(gRaisedAlarms[0].offset, c.offset);
    EXPECT_EQ(Calls(), c.log);
  }
}

TEST_F(ParserTest, EndOfInputClosesTheLastStatement) {
  EXPECT_EQ(Run("G0\nN5"), 0);
  EXPECT_EQ(Run("%"), 0);
  EXPECT_EQ(Run("%\n(only a comment)\nM98 P1 L2 X3"), 0);
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_EQ(Calls(), (Log{"exec 3", "exec 5", "exec 11", "args 1", "call 1 2 1"}));
  EXPECT_EQ(gG65ArgSet[WORD_X], 1);
  EXPECT_EQ(gG65Args[WORD_X], 3);
}

// ---- execute pass: dispatch --------------------------------------------------------

struct DispatchCase {
  const char* text;
  int execResult;
  Log log;
  std::vector<int> alarms;
};

TEST_F(ParserTest, DispatchTable) {
  const std::vector<DispatchCase> cases = {
      {"T5 M6", 0, {"exec 4", "call 20000 1 1"}, {20}},  // two macro requests; the T macro wins
      {"G1 X10 M30", 0, {"exec 16", "call 10030 1 1"}, {}},
      {"G81 X1 Y1 Z-2 R1\nX5", 0, {"exec 4", "call 9081 1 1", "exec 4", "call 9081 1 1"}, {}},
      {"M6", 0, {"exec 13", "call 10006 1 1"}, {}},
      {"M19", 0, {"exec 13", "call 10019 1 1"}, {}},
      {"M3 S100", 0, {"exec 3"}, {}},
      {"M8 G81 X1", 0, {"exec 4", "call 9081 1 1"}, {}},  // the coolant code runs, then the cycle
      {"G4 P1", 0, {"exec 3"}, {}},      // non-modal codes run as blocks
      {"G1 X1", 0, {"exec 3"}, {}},
      {"M47", 0, {"exec 14", "call 10047 1 1"}, {}},
      {"T5", -1, {"exec 4"}, {}},  // -1 holds back the T and cycle macros ...
      {"G81 X1", -1, {"exec 4"}, {}},
      {"M6", -1, {"exec 13", "call 10006 1 1"}, {}},  // ... not the M macros
      {"M30", -1, {"exec 16", "call 10030 1 1"}, {}},
      {"M98 P7", -1, {"exec 10", "call 7 1 1"}, {}},
      {"T5", 101, {"exec 4"}, {}},  // a parse ended by the executor calls nothing
      {"M6", 101, {"exec 13"}, {}},
      {"M30", 101, {"exec 16"}, {}},
      {"M47", 101, {"exec 14"}, {}},
      {"M98 P7 X1", 101, {"exec 11"}, {}},
      // The last codes of the tables. M9999 written out scans as M99 and 99:
      // only a value reaches it.
      {"G199 X1", 0, {"exec 4", "call 9199 1 1"}, {}},
      {"M[9999]", 0, {"exec 13", "call 19999 1 1"}, {}},
      {"M[10000]", 0, {}, {12}},
      {"G200 X1", 0, {}, {13}},  // out of the tables: the block is refused, the parse ends
      {"G-1", 0, {}, {13}},
      {"M10000", 0, {}, {12}},
      {"M-1", 0, {}, {12}},
      {"G10", 0, {}, {51}},
      {"G92.1\nX1", 0, {}, {51}},  // a fraction is no code of the tables, not its whole part
      {"G1.0 G17.0 X1", 0, {"exec 3"}, {}},
      {"G90 G91.1 X1", 0, {"exec 3"}, {}},  // what the dialect does: nothing, and no clash
      {"M3.5 S1", 0, {}, {51}},
      {"T1.5", 0, {}, {51}},
      {"G43 H-1", 0, {}, {51}},
      {"N5", 0, {"exec 5"}, {}},
      {"WHILE [0] DO 1\nWHILE [2] DO 2\nEND 1", 0, {"while 100003", "exec 8", "while -1", "exec 8", "end 100002", "exec 9"}, {}},
      {"M98 P100\nM98 P100 3\nG65 P100 L0", 0, {"exec 10", "call 100 1 1", "exec 10", "call 100 3 1", "exec 10", "call 100 1 1"}, {}},
      {"#1=5\n#500=2", 0, {"local 0 1 5", "exec 6", "exec 6"}, {}},
      {"#[-1]=5\nX1", 0, {}, {9}},  // no negative locals: the parse ends
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.text);
    FakeCalls_Reset();
    gRaisedAlarms.clear();
    gModalG.fill(-1);
    gBlockM.fill(-1);
    gBlockWordSet.fill(0);
    execResult = c.execResult;
    Run(c.text);
    EXPECT_EQ(Calls(), c.log);
    EXPECT_EQ(AlarmCodes(), c.alarms);
  }
}

TEST_F(ParserTest, WordsReachTheirSlotsAndGroups) {
  Run("G1 G17 G91 G43 H2 X1.5 P3 L4 M3 M8\n");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0][WORD_X], 1.5);
  EXPECT_EQ(words[0][WORD_P], 3);
  EXPECT_EQ(words[0][WORD_L], 4);
  EXPECT_EQ(words[0][WORD_H], 2);
  EXPECT_EQ(gModalG[1], 1);
  EXPECT_EQ(gModalG[2], 17);
  EXPECT_EQ(gModalG[3], 91);
  EXPECT_EQ(gModalG[8], 43);
}

// A word given twice refuses its block whole (error 7 on its line), whether
// the block is read whole as plain words or from its tokens, and whichever
// slot the word has: nothing of it runs.
TEST_F(ParserTest, AWordGivenTwiceRefusesItsBlock) {
  for (const char* text : {"G0\nX10. X20.\n", "G0\nX10. X[20]\n", "G0\nG1 Y-1 Z2 Y3\n", "G0\ni1 J2 I3\n",
                           "G0\nF100 X1 F200\n", "G0\nH1 H2\n", "G0\nP1 X2 P3\n"}) {
    SCOPED_TRACE(text);
    gRaisedAlarms.clear();
    words.clear();
    Run(text);
    ASSERT_EQ(gRaisedAlarms.size(), 1u);
    EXPECT_EQ(gRaisedAlarms[0].code, ERR_SYNTAX);
    EXPECT_EQ(gRaisedAlarms[0].line, 1);
    EXPECT_EQ(words.size(), 1u);  // the G0 block alone
  }
}

// M47 runs the program up to 50000 times: the run that is the 49999th
// repeats once more, the 50000th ends.
TEST_F(ParserTest, RepeatLimitReachedEndsTheRepeat) {
  gRepeatCount = 49999;
  Run("M47\n");
  EXPECT_EQ(Calls(), (Log{"exec 14", "call 10047 1 1"}));
  FakeCalls_Reset();
  gRepeatCount = 50000;
  Run("M47\n");
  EXPECT_EQ(Calls(), (Log{"exec 15"}));
}

TEST_F(ParserTest, OtherProgramsStatementsAreSkippedUnevaluated) {
  gSelectedProg = 5;
  Open("#1=1/0\nX[SQRT[-1]]\nM98 P1\nM99\nGOTO 3\n");
  gPassFlag = 1;
  gCurrentProg = 0;
  GcParse_Parse();
  EXPECT_EQ(Calls(), (Log{"exec 12", "exec 12", "exec 12", "exec 12", "exec 12"}));
  EXPECT_TRUE(gRaisedAlarms.empty());
}

TEST_F(ParserTest, HeadersSelectProgramsOnlyAfterAnIndexPass) {
  Run("O100\nX1\n", 1, 100);
  EXPECT_EQ(Calls(), (Log{"exec 3"}));
  FakeCalls_Reset();
  gIndexRun = 1;
  Open("X1\nO100\nX1\n%200\nX1\n");
  gCurrentProg = 0;
  gSelectedProg = 100;
  GcParse_Parse();
  EXPECT_EQ(Calls(), (Log{"exec 12", "exec 1", "exec 3", "exec 1", "exec 12"}));
  EXPECT_EQ(gCurrentProg, 200);
}

TEST_F(ParserTest, M99EndsTheStartProgramAndReturnsFromOthers) {
  gFakePlanPara.startProg = 0;
  Run("X1\nM99\nX2\n");
  EXPECT_EQ(Calls(), (Log{"exec 3"}));
  FakeCalls_Reset();
  Run("X1\nM99\n", 1, 7);
  EXPECT_EQ(Calls(), (Log{"exec 3", "return"}));
}

// A statement runs before the next token is read, so after a jump no token
// of the old position is left, also on a last line without a line feed.
TEST_F(ParserTest, JumpsReadOnAtTheTargetWithNoTokenLeftOver) {
  int jumps = 0;
  gFakeJumpHook = [&jumps](const std::string& name, int target) {
    if (name == "GcProg_Goto" && target == 5 && jumps++ < 2) {
      gNextBlockOffset = 0;
      GcLex_Seek(0);
    }
  };
  Run("N5 X1\nGOTO 5");
  EXPECT_EQ(Calls(), (Log{"exec 3", "goto 5", "exec 7", "exec 3", "goto 5", "exec 7", "exec 3", "goto 5", "exec 7"}));
  EXPECT_TRUE(gRaisedAlarms.empty());
}

// ---- index pass ----------------------------------------------------------------------

TEST_F(ParserTest, IndexPassRecordsProgramsLabelsAndLoops) {
  const std::string text =
      "O100\n"                // offset 0, line 0
      "N10 G1 X1\n"           // 5, line 1
      "WHILE [#1 LT 3] DO1\n" // 15, line 2
      "N20 END1\n"            // 35, line 3
      "\n"
      "G0 X0\n"               // 45, line 5
      "M99\n";                // 51, line 6
  Run(text, 0);
  EXPECT_EQ(Calls(), (Log{
                          "prog 100 0 0", "frame 100 0",
                          "label 100 10 5 1",
                          "label 100 100002 15 2", "prog 100 15 2",
                          "label 100 100003 45 5", "label 100 20 35 3",  // END: the block after it
                          "prog 100 45 5",
                          "prog 100 51 6",
                      }));
  EXPECT_EQ(gCurrentProg, 0);  // back in the enclosing program
  EXPECT_TRUE(gRaisedAlarms.empty());
}

TEST_F(ParserTest, LoopNumbersFrom1000HaveNoLabel) {
  Run("G0\nWHILE [1] DO1000\nEND 1000\n", 0);
  EXPECT_EQ(Calls(), (Log{"prog 0 0 0", "prog 0 3 1", "prog 0 20 2"}));
  ASSERT_EQ(AlarmCodes(), (std::vector<int>{11, 11}));
  EXPECT_EQ(gRaisedAlarms[0].line, 1);
  EXPECT_EQ(gRaisedAlarms[1].line, 2);
  // Past the int32 range too: above 999, not a syntax error.
  gRaisedAlarms.clear();
  Run("G0\nWHILE [1] DO99999999999\nEND 99999999999\n", 0);
  EXPECT_EQ(AlarmCodes(), (std::vector<int>{11, 11}));
}

TEST_F(ParserTest, M99OfTheStartProgramIndexesOn) {
  gFakePlanPara.startProg = 0;
  Run("G1 X1\nM99\nO100\nM99\n", 0);
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_EQ(Calls(), (Log{"prog 0 0 0", "prog 0 6 1", "prog 100 10 2", "frame 100 0", "prog 100 15 3"}));
}

TEST_F(ParserTest, M99WithoutEnclosingProgramEndsIndexing) {
  gFakePlanPara.startProg = 5;  // a library file: its text before any header is program 0
  Run("G1\nM99\nO200\nM99\n", 0);
  ASSERT_EQ(AlarmCodes(), (std::vector<int>{6}));
  EXPECT_EQ(gRaisedAlarms[0].line, 1);
  EXPECT_EQ(gRaisedAlarms[0].offset, 3);
  EXPECT_EQ(Calls(), (Log{"prog 0 0 0", "prog 0 3 1"}));
}

TEST_F(ParserTest, StopRequestEndsTheIndexPassAfterABlock) {
  gStopRequest = 1;
  Run("X1\nX2\n", 0);
  EXPECT_EQ(Calls(), (Log{"prog 0 0 0"}));
}

// ---- robustness -------------------------------------------------------------------------

TEST_F(ParserTest, DeepNestingIsErrorEightNotACrash) {
  std::string deep = "X" + std::string(100000, '[') + "1" + std::string(100000, ']') + "\n";
  EXPECT_EQ(Run(deep), 1);
  EXPECT_EQ(AlarmCodes(), (std::vector<int>{8}));
  EXPECT_TRUE(Calls().empty());
  gRaisedAlarms.clear();
  EXPECT_EQ(Eval(std::string(100000, '-') + "2"), 2);  // a run of minus signs is no nesting
  EXPECT_EQ(Eval(std::string(PARSE_NESTING_LIMIT, '[') + "2" + std::string(PARSE_NESTING_LIMIT, ']')), 2);
  EXPECT_TRUE(gRaisedAlarms.empty());
}

TEST_F(ParserTest, NonFiniteValuesAreErrorFifteenAndEndTheParse) {
  for (const std::string& text : std::vector<std::string>{"X[SQRT[-1]] Y1\nX2\n", "Y1 X[SQRT[-1]]\nX2\n", "#1=SQRT[-1]\nX2\n",
                           "X" + std::string(400, '9') + "\nX2\n", "IF [SQRT[-1] EQ 0] GOTO 1\nX2\n",
                           "#[SQRT[-1]]=1\nX2\n"}) {
    SCOPED_TRACE(text);
    FakeCalls_Reset();
    gRaisedAlarms.clear();
    gBlockWordSet.fill(0);
    EXPECT_EQ(Run(text), 0);
    EXPECT_EQ(AlarmCodes(), (std::vector<int>{15}));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(gBlockWordSet[WORD_X], 0);
  }
}

TEST_F(ParserTest, InBlockErrorsNameTheSameLineWhereverTheWordStands) {
  for (const char* text : {"G0\nG200 X1\n", "G0\nX1 G200\n", "G0\nX[1/0] Y1\n", "G0\nY1 X[1/0]\n",
                           "G0\nT1 M6\n", "G0\nX1 E1\n", "G0\nX1 #1=2\n"}) {
    SCOPED_TRACE(text);
    gRaisedAlarms.clear();
    Run(text);
    ASSERT_FALSE(gRaisedAlarms.empty());
    for (const RaisedAlarm& a : gRaisedAlarms) {
      EXPECT_EQ(a.line, 1);
      EXPECT_EQ(a.offset, 3);
      EXPECT_EQ(a.path, TEST_PROGRAM);
    }
  }
}

// Programs pieced together at random from the dialect's tokens and stray
// bytes: both passes end with 0 or 1 and no sanitizer finding.
TEST_F(ParserTest, RandomProgramsEndCleanly) {
  const std::vector<std::string> pieces = {
      "G", "X", "m", "1", "12.", ".5", "99999999999", "[", "]", "#", "=", "-", "*", "/", "SQRT", "ATAN", ",",
      "IF", "GOTO", "WHILE", "DO", "END", "M98", "M99", "P", "L", "N", "O", "%", "(", ")", "/*", "*/", ";",
      "\n", "\r\n", "\r", " ", "EQ", "&&", "\"", "E", std::string(1, '\0'), "\xff"};
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (unsigned n = rng() % 40; n > 0; --n) text += pieces[rng() % pieces.size()];
    for (int pass : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "pass " << pass << ": " << testing::PrintToString(text));
      int result = Run(text, pass);
      EXPECT_TRUE(result == 0 || result == 1);
    }
  }
}

// ---- group tables and the word store -------------------------------------------------------

TEST_F(ParserTest, GroupTables) {
  const std::vector<std::pair<int, int>> g = {{0, 1},   {3, 1},   {4, 0},    {12, 1},  {17, 2}, {21, 6},
                                              {41, 7},  {49, 8},  {53, 1},   {59, 12}, {80, 0}, {92, 12},
                                              {94, 5},  {99, 10}, {100, 1},  {199, 1}, {10, -1}, {96, -1}};
  for (auto [code, group] : g) EXPECT_EQ(gGGroupTable[static_cast<size_t>(code)], group) << "G" << code;
  const std::vector<std::pair<int, int>> m = {{2, 0}, {30, 0}, {47, 0}, {3, 2},  {19, 2},
                                              {29, 2}, {9, 3}, {11, 4}, {6, 1}, {9999, 1}};
  for (auto [code, group] : m) EXPECT_EQ(gMGroupTable[static_cast<size_t>(code)], group) << "M" << code;
}

struct SetWordCase {
  int letter;   // word index
  double value;
  int fourth;   // parameters 443, 444: letter of the fourth and fifth axis
  int fifth;
  int rotary;   // the slot's axis is rotary
  int slot;
  double stored;
};

TEST_F(ParserTest, SetWordMapsRotaryLetters) {
  const std::vector<SetWordCase> cases = {
      {WORD_A, 725, 3, 4, 1, WORD_A, 5},     // folded into [0, 360)
      {WORD_A, -10, 3, 4, 1, WORD_A, 350},
      {WORD_A, 725, 3, 4, 0, WORD_A, 725},   // a linear fourth axis keeps the value
      {WORD_C, 90, 3, 4, 0, WORD_P, 90},     // C names neither axis: the P slot
      {WORD_C, 90, 5, 4, 0, WORD_A, 90},     // C as the fourth axis
      {WORD_C, 370, 5, 5, 1, WORD_B, 10},    // 444 wins when both name the letter
      {WORD_X, -3, 3, 4, 1, WORD_X, -3},
  };
  for (const SetWordCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "letter " << c.letter << " value " << c.value);
    gParamTable[443].value = c.fourth;
    gParamTable[444].value = c.fifth;
    gPlanRotary[3] = c.rotary;
    gPlanRotary[4] = c.rotary;
    gBlockWordSet.fill(0);
    EXPECT_EQ(Interp_LetterToAxisSlot(c.letter), c.slot);
    Interp_SetWord(c.letter, c.value);
    EXPECT_EQ(gBlockWords[static_cast<size_t>(c.slot)], c.stored);
    EXPECT_EQ(gBlockWordSet[static_cast<size_t>(c.slot)], 1);
  }
}

TEST_F(ParserTest, ProgramWordsGoThroughTheWordStore) {
  gParamTable[443].value = 5;
  gPlanRotary[3] = 1;
  Run("C-90 A7\n");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0][WORD_A], 270);
  EXPECT_EQ(words[0][WORD_P], 7);  // A names no axis here
}

}  // namespace
