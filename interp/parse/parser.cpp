// G-code parser: reads one statement per block from the scanner and runs it
// in place, in the index pass (programs, labels, loop labels into the index)
// or the execute pass (words, expressions and statements of the selected
// program to the statement executor, jumps and calls).
//
// Hand-written recursive descent over the statement grammar, with one token
// of look-ahead. A statement runs as soon as its line end has been read and
// before the next token is scanned, so a jump or call repositions the scanner
// with no token pending. Expressions nest at most PARSE_NESTING_LIMIT deep.
#include "interp/parse/parser.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "core/machine/machine_state.h"
#include "core/machine/plan_para.h"
#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/modal_table.h"
#include "interp/exec/modal_groups.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/plain_blocks.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/remembered_blocks.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "platform/convert.h"

std::atomic<int32_t> gPassFlag{1};
int32_t gCurrentProg = 0;
int32_t gSelectedProg = 0;
std::array<double, WORD_COUNT> gBlockWords{};
std::array<int32_t, WORD_COUNT> gBlockWordSet{};
ModalG gModalG = Modal_None<MODAL_G_GROUPS>();
ModalM gBlockM = Modal_None<MODAL_M_GROUPS>();
int32_t gBlockMachineMove = -1;
int32_t gRunStartProg = 0;
std::array<int32_t, WORD_COUNT> gG65ArgSet{};
std::array<double, WORD_COUNT> gG65Args{};
int32_t gAssignVar = 0;
double gAssignValue = 0;

namespace {

constexpr int LOOP_NUMBER_LIMIT = 1000;
constexpr int LOOP_LABEL_BASE = 50000;
constexpr int M_REPEAT = 47;
constexpr int M_SPINDLE_MACRO = 19;
constexpr double DEGREES = std::numbers::pi / 180.0;

enum class Outcome { Ok, Syntax, TooDeep, Ended };

int sToken = TOK_EOF;
LexValue sValue;
Outcome sOutcome = Outcome::Ok;
int sDepth = 0;
// Execute pass inside the selected program: expressions are evaluated and
// their values used. Elsewhere they are only parsed.
bool sEvaluate = false;

// The index pass's findings for the run's start (GcParse_IndexedStartBlocks)
// and the execute pass's count of statements run.
int64_t sStartProgBlocks = 0;
int32_t sFirstProgWithBlock = -1;
int64_t sRunStatements = 0;

// The G codes this block gave, by group (-1 none), and the first two codes
// of one group given in it ("G0 G1"; empty while none clash). A block is
// refused whole when two codes of one group meet, before it runs: the later
// code would silently replace the earlier (G53 G0 Z-10 moved to program
// Z-10). G53 beside G0 or G1 is no clash: the move in machine coordinates
// at rapid or at the feed (gBlockMachineMove).
ModalG sGivenG = Modal_None<MODAL_G_GROUPS>();
std::string sClash;
// The first error a G or M code of this block met as it was stored (out of
// range, not in the tables, a fraction the dialect does not list), 0 none.
// It refuses the block whole, as a clash does: the code's whole part must
// not run in its place (G91.1 ran as G91, G92.1 as G92).
int32_t sCodeError = 0;
// The address words this block gave, by slot: a word given twice is error 7
// and refuses the block, as a clash does (G0 X10. X20. went to X20 without
// a word about the X10.).
std::array<bool, WORD_COUNT> sGivenWord{};

struct Line {
  bool hasLabel = false;
  int32_t label = 0;
  bool endedByEof = false;  // closed by the end of input instead of a line end
};

void Next() {
  sToken = GcLex_Scan();
  sValue = gLexValue;
}

bool Fail(Outcome o) {
  if (sOutcome == Outcome::Ok) sOutcome = o;
  return false;
}

bool Expect(int token) {
  if (sToken != token) return Fail(Outcome::Syntax);
  Next();
  return true;
}

// A whole number after N, O, and P and L of a call. One past the int32
// range is a syntax error, not its saturated value: O99999999999 and
// M98 P88888888888 took program 2147483647, N99999999999 the label of
// N2147483647.
bool ExpectInt(int32_t& out) {
  if (sToken != TOK_INT || sValue.real > static_cast<double>(INT32_MAX)) return Fail(Outcome::Syntax);
  out = sValue.integer;
  Next();
  return true;
}

// DO and END n: saturated, a number past the int32 range is above 999 as
// well (error 11).
bool ExpectLoopNumber(int32_t& out) {
  if (sToken != TOK_INT) return Fail(Outcome::Syntax);
  out = sValue.integer;
  Next();
  return true;
}

// A line end or the end of input closes a statement; the line end is not
// read past until the statement has run.
bool ExpectTerminator(Line& line) {
  if (sToken == TOK_EOL) return true;
  if (sToken == TOK_EOF) {
    line.endedByEof = true;
    return true;
  }
  return Fail(Outcome::Syntax);
}

// Headers and WHILE have no end-of-input form.
bool ExpectEol() { return sToken == TOK_EOL || Fail(Outcome::Syntax); }

// Errors found in a block name the block's first line and offset.
void ReportInBlock(int code) {
  Interp_ReportError(code, GcLex_BlockStartLine(), GcLex_BlockStartOffset(), gLexFilePath);
}

void EndParse() {
  GcLex_Seek(-1);
  GcLex_Reset();
}

// A value computed in the execute pass: NaN or infinity (a negative square
// root, an overflow) is error 15 and ends the parse before the statement runs.
bool Finite(double v) {
  if (!sEvaluate || std::isfinite(v)) return true;
  ReportInBlock(ERR_NOT_FINITE);
  EndParse();
  return Fail(Outcome::Ended);
}

bool ExecOk(int result) { return result == STEP_DONE || result == STEP_NOTHING; }

int32_t Trunc(double v) { return Conv_TruncI32(v, 0); }

// Loop pseudo labels of DO/END n: (n + 50000) * 2 at the WHILE, plus 1 behind
// the END. Numbers of 1000 and more have none (and would overflow).
int32_t LoopLabel(int32_t n, int behindEnd = 0) {
  int64_t label = (static_cast<int64_t>(n) + LOOP_LABEL_BASE) * 2 + behindEnd;
  return label > INT32_MAX ? INT32_MAX : static_cast<int32_t>(label);
}

// ---- expressions ------------------------------------------------------------

bool ParseExpr(double& out);

// ---- compiled expressions ---------------------------------------------------------
//
// A loop's lines are replayed from the scanner's recorded tokens on every
// pass, and their expressions used to be parsed again each time: two fifths
// of a macro loop's run. The first replay of a recorded block records each of
// its statements' expressions as it evaluates them, as postfix operations;
// later replays of the same recording run the operations and let the scanner
// skip the expression's tokens. The operations make the same variable reads
// in the same order, with the same errors, and check for a value that is not
// finite where the parse does. An operator whose right operand is a number
// or a variable takes it with it (one operation for "#2 * 1000" and its
// operator, not two): the same operand read at the same point, the same
// arithmetic.

enum ExprOpCode : uint8_t {
  OP_NUMBER,    // value
  OP_VAR,       // #arg
  OP_VAR_AT,    // #[top]
  OP_FUNCTION,  // function token arg of the top
  OP_ATAN,      // ATAN[second from top, top]
  OP_NEGATE,
  // Operators: of the second from top and the top, ...
  OP_MUL,
  OP_DIV,
  OP_ADD,
  OP_SUB,
  OP_COMPARE,
  // ... of the top and the number value, ...
  OP_MUL_NUMBER,
  OP_DIV_NUMBER,
  OP_ADD_NUMBER,
  OP_SUB_NUMBER,
  OP_COMPARE_NUMBER,
  // ... of the top and variable #arg.
  OP_MUL_VAR,
  OP_DIV_VAR,
  OP_ADD_VAR,
  OP_SUB_VAR,
  OP_COMPARE_VAR,
};
constexpr int OPERATOR_FORMS = OP_MUL_NUMBER - OP_MUL;  // operators in each of the three forms

struct ExprOp {
  ExprOpCode code = OP_NUMBER;
  uint8_t compare = 0;  // the comparison's token less TOK_EQ
  int32_t arg = 0;
  double value = 0;
};

constexpr uint32_t COMPILED_OPS = 32;     // longer expressions are parsed each time
// Sets of two recordings, chosen by block and first token. Two ways: a loop
// whose two expressions fell on one slot of a direct-mapped table recorded
// both again on every pass (a twentieth of a macro loop's run).
constexpr size_t COMPILED_SETS = 128;

struct CompiledExpr {
  uint64_t block = 0;  // serial of the scanner's recorded block; 0 free
  uint32_t first = 0;  // index of the expression's first token in it
  uint32_t next = 0;   // index of the token after the expression
  uint32_t count = 0;
  std::array<ExprOp, COMPILED_OPS> ops{};
};

struct CompiledSet {
  std::array<CompiledExpr, 2> ways;
  uint8_t older = 0;  // the way a new recording replaces
};
std::array<CompiledSet, COMPILED_SETS> sCompiled;
// Recordings that replaced another in its way so far: while it stands
// still, every stored statement's expressions are where it found them.
uint64_t sCompiledReplaced = 0;
CompiledExpr sRecorded;      // the expression being recorded
bool sRecording = false;
bool sRecordedTooLong = false;
bool sCompiling = true;      // tests compare runs without
bool sPlainBlocks = true;    // RunPlainBlocks; tests compare runs without
int64_t sPlainBlockRuns = 0;
int64_t sCompiledRuns = 0;
int64_t sParsedStatements = 0;  // execute pass, from their tokens
bool sCapturing = false;  // the statement being parsed can be stored (see "stored blocks")

void Emit(ExprOpCode code, int32_t arg = 0, double value = 0) {
  if (!sRecording) return;
  if (sRecorded.count == COMPILED_OPS) {
    sRecordedTooLong = true;
    return;
  }
  sRecorded.ops[sRecorded.count++] = ExprOp{code, 0, arg, value};
}

// An operator (OP_MUL to OP_SUB, or a comparison's token): a right operand
// that is a number or a variable (the last operation, since an operand
// made of more ends in its own operator) goes into it.
void EmitOperator(ExprOpCode code, int comparison = TOK_EQ) {
  if (!sRecording) return;
  const uint8_t compare = static_cast<uint8_t>(comparison - TOK_EQ);
  if (sRecorded.count > 0 && !sRecordedTooLong) {
    ExprOp& right = sRecorded.ops[sRecorded.count - 1];
    if (right.code == OP_NUMBER || right.code == OP_VAR) {
      const int form = right.code == OP_NUMBER ? 1 : 2;
      right.code = static_cast<ExprOpCode>(code + form * OPERATOR_FORMS);
      right.compare = compare;
      return;
    }
  }
  Emit(code);
  if (sRecording && !sRecordedTooLong) sRecorded.ops[sRecorded.count - 1].compare = compare;
}

CompiledSet& CompiledSetOf(uint64_t block, uint32_t first) {
  const uint64_t h = (block * 0x9E3779B97F4A7C15ull) ^ (first * 0x85EBCA6Bull);
  return sCompiled[(h >> 32) % COMPILED_SETS];
}

bool EnterNesting() {
  if (++sDepth > PARSE_NESTING_LIMIT) return Fail(Outcome::TooDeep);
  return true;
}

// '[' expr ']', or '[' expr ',' expr ']' for ATAN.
bool ParseBracketed(double& out, double* second = nullptr) {
  if (!Expect('[')) return false;
  if (!EnterNesting()) return false;
  bool ok = ParseExpr(out);
  if (ok && second != nullptr) ok = Expect(TOK_COMMA) && ParseExpr(*second);
  ok = ok && Expect(']');
  --sDepth;
  return ok;
}

// #n into out: locals below 50 (a negative number has none: error 14, 0.0),
// the variable store from 50 up. A failed read is error 14; a skipped read
// (before the start line, preview) gives 0.0 silently. A read that waits for
// the machine and meets a stop or a hold taking effect ends the parse
// (false): the stop is the run's end, not the variable's fault (the M0
// program's read of #1630 in the read-ahead of a stopped run once showed
// error 14 and lit the alarm lamp).
bool ReadVariable(int32_t n, bool local, double& out) {
  out = 0.0;
  if (local) {
        // A subprogram called without arguments that reads a local it never set
    // means its caller's (a Fanuc M98 subprogram shares them): here it has
    // its own, so the read is refused before it can move the tool.
    if (n < 0 || !GcProg_ReadLocal(gCurrentProg, n, out)) ReportInBlock(ERR_VAR_READ);
    return true;
  }
  double v = 0.0;
  const int32_t result = MacroVar_Read(n, &v);
  if (result == 0) [[likely]] {
    out = v;
    return true;
  }
  if (result == StepError(ALARM_STOPPED) || result == STEP_QUIET_END) {
    if (result != STEP_QUIET_END) ReportInBlock(result);
    EndParse();
    return Fail(Outcome::Ended);
  }
  if (result > 0) ReportInBlock(ERR_VAR_READ);
  return true;
}

bool ParseVariable(double& out) {
  Next();  // '#'
  if (sToken == TOK_INT) {
    int32_t n = sValue.integer;
    Next();
    Emit(OP_VAR, n);
    if (sEvaluate && !ReadVariable(n, n < PROG_LOCAL_COUNT, out)) return false;
    return Finite(out);
  }
  double index = 0;
  if (!ParseBracketed(index)) return false;
  Emit(OP_VAR_AT);
  if (sEvaluate && !ReadVariable(Trunc(index), index < PROG_LOCAL_COUNT, out)) return false;
  return Finite(out);
}

double ApplyFunction(int token, double x) {
  switch (token) {
    case TOK_SIN: return std::sin(x * DEGREES);
    case TOK_COS: return std::cos(x * DEGREES);
    case TOK_TAN: return std::tan(x * DEGREES);
    case TOK_SQRT: return std::sqrt(x);
    case TOK_ABS: return std::fabs(x);
    case TOK_FIX: return std::trunc(x);
    case TOK_FUP: {  // away from zero; a whole number stays: FUP[2] = 2, as a machinist reads it
      const double up = std::ceil(std::fabs(x));
      return x < 0 ? -up : up;
    }
    default: return 0.0;
  }
}

double Atan(double y, double x) { return std::atan2(y, x) / DEGREES; }

bool ParsePrimary(double& out) {
  out = 0.0;
  switch (sToken) {
    case TOK_INT:
    case TOK_REAL:
      out = sValue.real;
      Next();
      Emit(OP_NUMBER, 0, out);
      return Finite(out);
    case '[':
      return ParseBracketed(out);
    case TOK_HASH:
      return ParseVariable(out);
    case TOK_SIN: case TOK_COS: case TOK_TAN: case TOK_SQRT: case TOK_ABS: case TOK_FIX: case TOK_FUP: {
      int function = sToken;
      Next();
      if (!ParseBracketed(out)) return false;
      Emit(OP_FUNCTION, function);
      out = ApplyFunction(function, out);
      return Finite(out);
    }
    case TOK_ATAN: {
      Next();
      double x = 0;
      if (!ParseBracketed(out, &x)) return false;
      Emit(OP_ATAN);
      out = Atan(out, x);
      return Finite(out);
    }
    default:
      return Fail(Outcome::Syntax);
  }
}

// Unary minus binds tightest: "-2*3" is (-2)*3. A run of them is counted,
// not recursed into.
bool ParseUnary(double& out) {
  bool negate = false;
  while (sToken == '-') {
    negate = !negate;
    Next();
  }
  if (!ParsePrimary(out)) return false;
  if (negate) {
    Emit(OP_NEGATE);
    out = -out;
  }
  return true;
}

// Division by exactly 0.0 is error 10 and gives 0.0; the parse goes on.
double Divide(double a, double b) {
  if (b != 0.0) return a / b;
  if (sEvaluate) ReportInBlock(ERR_DIV_ZERO);
  return 0.0;
}

bool IsComparison(int token) { return token >= TOK_EQ && token <= TOK_LE; }

bool Compare(int op, double a, double b) {
  switch (op) {
    case TOK_EQ: return a == b;
    case TOK_NE: return a != b;
    case TOK_GT: return a > b;
    case TOK_LT: return a < b;
    case TOK_GE: return a >= b;
    default: return a <= b;
  }
}

// The three binary levels, each continuing from a left operand already in
// out: products bind tighter than sums, sums than comparisons. A plain
// number (most word values) passes each with one look at the token.
bool ProductRest(double& out) {
  while (sToken == '*' || sToken == '/') {
    int op = sToken;
    Next();
    double rhs = 0;
    if (!ParseUnary(rhs)) return false;
    EmitOperator(op == '*' ? OP_MUL : OP_DIV);
    out = op == '*' ? out * rhs : Divide(out, rhs);
    if (!Finite(out)) return false;
  }
  return true;
}

bool ParseProduct(double& out) { return ParseUnary(out) && ProductRest(out); }

bool SumRest(double& out) {
  while (sToken == '+' || sToken == '-') {
    int op = sToken;
    Next();
    double rhs = 0;
    if (!ParseProduct(rhs)) return false;
    EmitOperator(op == '+' ? OP_ADD : OP_SUB);
    out = op == '+' ? out + rhs : out - rhs;
    if (!Finite(out)) return false;
  }
  return true;
}

bool ParseSum(double& out) { return ParseProduct(out) && SumRest(out); }

// Comparisons are the lowest level, all one, left to right: "1 LT 2 EQ 1"
// is [1 LT 2] EQ 1.
bool CompareRest(double& out) {
  while (IsComparison(sToken)) {
    int op = sToken;
    Next();
    double rhs = 0;
    if (!ParseSum(rhs)) return false;
    EmitOperator(OP_COMPARE, op);
    out = Compare(op, out, rhs) ? 1.0 : 0.0;
  }
  return true;
}

bool ParseExpr(double& out) { return ParseUnary(out) && ProductRest(out) && SumRest(out) && CompareRest(out); }

// A value read or computed by the operations: Finite's check, with the
// common case (a finite value) decided without looking further.
bool FiniteRun(double v) { return std::isfinite(v) || Finite(v); }

// Variable #n as ParseVariable reads it, in the execute pass.
bool ReadOperand(int32_t n, double& out) { return ReadVariable(n, n < PROG_LOCAL_COUNT, out) && FiniteRun(out); }

double Arithmetic(int form, double a, double b) {
  switch (form) {
    case 0: return a * b;
    case 1: return Divide(a, b);
    case 2: return a + b;
    default: return a - b;
  }
}

// The operations of a recorded expression, in the execute pass. False where
// the parse would have ended (a value that is not finite). A number needs
// no check: a recording that read one that is not finite ended with it.
bool RunCompiled(const CompiledExpr& c, double& out) {
  std::array<double, COMPILED_OPS> stack;
  double* top = stack.data();  // one past the top value
  const ExprOp* const end = c.ops.data() + c.count;
  for (const ExprOp* op = c.ops.data(); op != end; ++op) {
    double v = 0;
    switch (op->code) {
      case OP_NUMBER:
        *top++ = op->value;
        continue;
      case OP_VAR:
        if (!ReadOperand(op->arg, v)) return false;
        *top++ = v;
        continue;
      case OP_VAR_AT: {
        const double index = top[-1];
        if (!ReadVariable(Trunc(index), index < PROG_LOCAL_COUNT, v)) return false;
        break;
      }
      case OP_FUNCTION:
        v = ApplyFunction(op->arg, top[-1]);
        break;
      case OP_ATAN:
        --top;
        v = Atan(top[-1], top[0]);
        break;
      case OP_NEGATE:
        top[-1] = -top[-1];
        continue;  // the parse checks nothing here
      case OP_COMPARE:
        --top;
        top[-1] = Compare(TOK_EQ + op->compare, top[-1], top[0]) ? 1.0 : 0.0;
        continue;  // nor here
      case OP_COMPARE_NUMBER:
        top[-1] = Compare(TOK_EQ + op->compare, top[-1], op->value) ? 1.0 : 0.0;
        continue;
      case OP_COMPARE_VAR: {
        double b = 0;
        if (!ReadOperand(op->arg, b)) return false;
        top[-1] = Compare(TOK_EQ + op->compare, top[-1], b) ? 1.0 : 0.0;
        continue;
      }
      case OP_MUL: case OP_DIV: case OP_ADD: case OP_SUB:
        --top;
        v = Arithmetic(op->code - OP_MUL, top[-1], top[0]);
        break;
      case OP_MUL_NUMBER: case OP_DIV_NUMBER: case OP_ADD_NUMBER: case OP_SUB_NUMBER:
        v = Arithmetic(op->code - OP_MUL_NUMBER, top[-1], op->value);
        break;
      default: {  // the operators of a variable
        double b = 0;
        if (!ReadOperand(op->arg, b)) return false;
        v = Arithmetic(op->code - OP_MUL_VAR, top[-1], b);
        break;
      }
    }
    if (!FiniteRun(v)) return false;
    top[-1] = v;
  }
  out = stack[0];
  return true;
}

// A statement's expression. In the execute pass, inside a replayed block, it
// runs from its recording when there is one and is recorded otherwise.
void CaptureValue(uint64_t block, const CompiledExpr* c);

bool ParseValue(double& out) {
  uint32_t first = 0;
  const uint64_t block = sEvaluate && sCompiling ? GcLex_ReplayedBlock(&first) : 0;
  if (block == 0) {
    if (sCapturing) CaptureValue(0, nullptr);
    return ParseExpr(out);
  }
  CompiledSet& set = CompiledSetOf(block, first);
  for (uint8_t way = 0; way < 2; ++way) {
    const CompiledExpr& c = set.ways[way];
    if (c.block != block || c.first != first || !GcLex_ReplayFrom(block, c.next)) continue;
    set.older = way ^ 1;
    ++sCompiledRuns;
    CaptureValue(block, &c);
    if (!RunCompiled(c, out)) return false;
    Next();  // the token after the expression
    return true;
  }
  sRecorded.count = 0;
  sRecordedTooLong = false;
  sRecording = true;
  const bool ok = ParseExpr(out);
  sRecording = false;
  uint32_t next = 0;
  if (ok && !sRecordedTooLong && GcLex_ReplayedBlock(&next) == block) {
    sRecorded.block = block;
    sRecorded.first = first;
    sRecorded.next = next;
    if (set.ways[set.older].block != 0) ++sCompiledReplaced;
    set.ways[set.older] = sRecorded;
    set.older ^= 1;
    CaptureValue(block, &set.ways[set.older ^ 1]);
  } else {
    CaptureValue(0, nullptr);
  }
  return ok;
}

// ---- stored blocks ------------------------------------------------------------------
//
// A library program's blocks replay from the scanner's recorded tokens at
// every call (a canned cycle's dozen blocks once a hole), and their
// expressions run compiled; the statement around them was still parsed
// from its tokens every time: a sixth of a hole grid's run. A replayed
// block whose statement is words, "#n = e", GOTO, IF GOTO, WHILE or END is
// stored, once it has been parsed with every value compiled, by the
// recording's serial: its kind, its words and, for each value, its number
// or the compiled expression's place. Later replays of the same recording
// run the stored statement: the values evaluated in the parse's order with
// the same reads, errors and finite checks, the scanner moved to the
// block's line end (the same line bookkeeping and block start, so errors,
// lines and breakpoints name the same block), then the statement's own
// action as its parse would run it. A compiled expression dropped from its
// set since sends the block back to its parse. The statement may follow a
// sequence number or a "/" in its block (a loop's "N10 #4 = ..." that a
// GOTO reaches): the label is the index pass's, and the statement is
// stored from its first token on.

enum class StoredKind : uint8_t { None, Words, Assign, Goto, IfGoto, While, End };

constexpr size_t STORED_VALUES = 16;  // words of a block (LEX_PLAIN_WORDS_MAX, as plain blocks)
constexpr size_t STORED_BLOCKS = 64;  // by serial, direct-mapped

struct StoredValue {
  int token = 0;       // a word's letter token (words only)
  int32_t index = 0;   // its word index
  uint32_t first = 0;  // the value's first token in the block
  bool number = false; // a number: value, no expression to run
  double value = 0;
  // Else the compiled expression's way, still it while it holds block and first.
  const CompiledExpr* expr = nullptr;
};

struct StoredBlock {
  uint64_t block = 0;  // serial of the scanner's recorded block; 0 free
  uint32_t start = 0;  // index of the statement's first token
  uint32_t eol = 0;    // index of its line end
  StoredKind kind = StoredKind::None;
  bool local = false;  // Assign: a local variable
  int32_t n = 0;       // Assign: the variable; While, End: the loop number
  uint32_t count = 0;
  // sCompiledReplaced when its expressions were last known in their ways.
  uint64_t replacedAt = 0;
  std::array<StoredValue, STORED_VALUES> values{};
};

std::array<StoredBlock, STORED_BLOCKS> sStored;
StoredBlock sCapture;       // the statement being parsed, while sCapturing
int64_t sStoredRuns = 0;

// Serials are handed out one after the other as blocks are recorded: the
// blocks of a loop or a called program, recorded together, take slots of
// their own (a hash of the serial put two of an eleven-line loop's blocks
// on one slot, and one of them was parsed on every pass).
StoredBlock& StoredSlotOf(uint64_t block) { return sStored[block % STORED_BLOCKS]; }

// A value of the captured statement, as ParseValue took it: block 0 when
// it was parsed, not compiled (the statement is then not stored).
void CaptureValue(uint64_t block, const CompiledExpr* c) {
  if (!sCapturing) return;
  if (block != sCapture.block || c == nullptr || sCapture.count == STORED_VALUES) {
    sCapturing = false;
    return;
  }
  StoredValue& v = sCapture.values[sCapture.count++];
  v.first = c->first;
  v.number = c->count == 1 && c->ops[0].code == OP_NUMBER;
  v.value = c->ops[0].value;
  v.expr = c;
}

// At a statement's first token, token start of a replayed block (serial
// block): capture it.
void StartCapture(uint64_t block, uint32_t start) {
  sCapture.block = block;
  sCapture.start = start;
  sCapture.replacedAt = sCompiledReplaced;
  sCapture.kind = StoredKind::None;
  sCapture.count = 0;
  sCapturing = true;
}

// The word just given to a captured statement of words.
void CaptureWord(int token, int32_t index) {
  if (!sCapturing) return;
  StoredValue& v = sCapture.values[sCapture.count - 1];
  v.token = token;
  v.index = index;
}

// The captured statement parsed whole up to its line end: stored.
void StoreCapture(StoredKind kind, int32_t n = 0, bool local = false) {
  if (!sCapturing) return;
  sCapturing = false;
  uint32_t eol = 0;
  if (sToken != TOK_EOL || GcLex_ReplayedBlock(&eol) != sCapture.block) return;
  sCapture.kind = kind;
  sCapture.n = n;
  sCapture.local = local;
  sCapture.eol = eol;
  StoredSlotOf(sCapture.block) = sCapture;
}

// The serial of the replayed block whose token the statement begins with,
// in the execute pass, with the token's index in *start; else 0.
uint64_t BlockOfStatement(uint32_t* start) {
  if (!sEvaluate || !sCompiling) return 0;
  return GcLex_ReplayedBlock(start);
}

// The stored statement of that block beginning at token start, when every
// compiled expression it runs is still in its way.
const StoredBlock* StoredAt(uint64_t block, uint32_t start) {
  StoredBlock& s = StoredSlotOf(block);
  if (s.block != block || s.start != start) return nullptr;
  if (s.replacedAt == sCompiledReplaced) return &s;
  for (uint32_t i = 0; i < s.count; ++i) {
    const StoredValue& v = s.values[i];
    if (!v.number && (v.expr->block != block || v.expr->first != v.first)) return nullptr;
  }
  s.replacedAt = sCompiledReplaced;
  return &s;
}

// Value i of a stored statement, as ParseValue runs it compiled.
bool StoredValueOf(const StoredBlock& s, uint32_t i, double& out) {
  ++sCompiledRuns;
  const StoredValue& v = s.values[i];
  if (v.number) {
    out = v.value;
    return Finite(out);
  }
  return RunCompiled(*v.expr, out);
}

// The scanner to the stored block's line end, read as the parse reads it.
void StoredLineEnd(const StoredBlock& s) {
  GcLex_ReplayFrom(s.block, s.eol);
  Next();
}

// ---- index pass -------------------------------------------------------------

// Every statement lands in the current program: as label n, or by making
// sure the program has a record (text before any header).
void RegisterBlock(const Line& line) {
  if (gCurrentProg == PlanPara_Current().startProg) {
    ++sStartProgBlocks;
  } else if (sFirstProgWithBlock == -1) {
    sFirstProgWithBlock = gCurrentProg;
  }
  if (line.hasLabel) {
    GcProg_AddLabel(gCurrentProg, line.label, gBlockOffset, gBlockLine, gLexFilePath);
  } else {
    GcProg_AddProgram(gCurrentProg, gBlockOffset, gBlockLine, gLexFilePath);
  }
}

// A pass that takes its own errors (the start-up's library pass) is no run:
// a stop standing from an earlier start-up step must not cut it short.
void StopIfRequested() {
  if (gStopRequest.load(std::memory_order_relaxed) == 1 && !Interp_CapturingErrors()) EndParse();
}

// The plain blocks ahead (words with number values only), stepped over
// without their tokens: in this pass each is registered and honours a stop,
// as ParseWords would do with it.
void IndexPlainBlocks() {
  while (GcLex_SkipPlainBlock()) {
    RegisterBlock(Line{});
    StopIfRequested();
  }
}

// WHILE n: the pseudo label at the WHILE block; END n: the odd one at the
// block after the END line.
void AddLoopLabel(int32_t n, bool atEnd) {
  if (n >= LOOP_NUMBER_LIMIT) {
    ReportInBlock(ERR_LOOP_NUMBER);
    return;
  }
  if (atEnd) {
    GcProg_AddLabel(gCurrentProg, LoopLabel(n, 1), gNextBlockOffset, gDisplayLine, gLexFilePath);
  } else {
    GcProg_AddLabel(gCurrentProg, LoopLabel(n), gBlockOffset, gBlockLine, gLexFilePath);
  }
}

// M99 in the index pass closes a program: back to the enclosing one. The
// start program has none, and the text after its M99 is indexed on; any
// other program without one is error 6 and the end of indexing.
void IndexReturn() {
  int32_t caller = GcProg_Caller(gCurrentProg);
  if (caller != -1) {
    gCurrentProg = caller;
  } else if (gCurrentProg != PlanPara_Current().startProg) {
    ReportInBlock(ERR_NO_CALLER);
    EndParse();
  }
}

// ---- execute pass -------------------------------------------------------------

constexpr int32_t G_MACHINE_COORDS = 53;

bool IsMachineMovePair(int32_t a, int32_t b) {
  return (a == G_MACHINE_COORDS && (b == 0 || b == 1)) || (b == G_MACHINE_COORDS && (a == 0 || a == 1));
}

void NoteClash(char letter, int32_t first, int32_t second) {
  if (sClash.empty()) sClash = letter + std::to_string(first) + " " + letter + std::to_string(second);
}

void NoteCodeError(int32_t code) {
  if (sCodeError == 0) sCodeError = code;
}

// G91.1, arc centres I, J, K from the start point: what this dialect does
// anyway, and posts write it in their first block.
constexpr double G_ARC_CENTRES_INCREMENTAL = 91.1;

// G e: the code's modal group takes it. Out of the table (below 0, 200 and
// above) is error 13; no group, or a fraction (G1.0 and G01 are G1) other
// than G91.1, which does nothing, error 51.
void StoreG(double v) {
  if (!(v >= 0 && v < G_CODE_COUNT)) {
    NoteCodeError(ERR_G_RANGE);
    return;
  }
  const int32_t g = Trunc(v);
  if (v != g) {
    if (v != G_ARC_CENTRES_INCREMENTAL) NoteCodeError(ERR_NOT_SUPPORTED);
    return;
  }
  int32_t group = gGGroupTable[static_cast<size_t>(g)];
  if (group < 0 || group >= MODAL_G_GROUPS) {
    NoteCodeError(ERR_NOT_SUPPORTED);
    return;
  }
  int32_t& given = sGivenG[static_cast<size_t>(group)];
  if (given != -1) {
    if (group == G_GROUP_MOTION && gBlockMachineMove == -1 && IsMachineMovePair(given, g)) {
      gBlockMachineMove = given == G_MACHINE_COORDS ? g : given;
      given = G_MACHINE_COORDS;
      gModalG[static_cast<size_t>(group)] = G_MACHINE_COORDS;
      return;
    }
    const int32_t first = group == G_GROUP_MOTION && gBlockMachineMove != -1 && g <= 1 ? gBlockMachineMove : given;
    NoteClash('G', first, g);
    return;
  }
  given = g;
  gModalG[static_cast<size_t>(group)] = group == G_GROUP_MOTION ? Interp_MotionGroupMap(g) : g;
}

// M e: above 9999 (or below 0) is error 12, a fraction (M3.5 ran as M3)
// error 51.
void StoreM(double v) {
  if (!(v >= 0 && v <= M_CODE_COUNT - 1.0)) {
    NoteCodeError(ERR_M_RANGE);
    return;
  }
  const int32_t m = Trunc(v);
  if (v != m) {
    NoteCodeError(ERR_NOT_SUPPORTED);
    return;
  }
  int32_t group = gMGroupTable[static_cast<size_t>(m)];
  if (group < 0 || group >= MODAL_M_GROUPS) return;
  int32_t& given = gBlockM[static_cast<size_t>(group)];
  if (given != -1) {
    NoteClash('M', given, m);
    return;
  }
  given = m;
}

// T and H name a tool and a tool length by a whole number: T1.5 asked for
// tool 2 and selected the offsets of tool 1, G43 H1.5 took H1's length.
bool WholeNumberWord(int32_t index) { return index == WORD_T || index == WORD_H; }

// A word's slot the second time in the block: error 7.
bool WordTwice(int token, int32_t index) {
  const int slot = token == TOK_WORD ? Interp_LetterToAxisSlot(index) : index;
  if (slot < 0 || slot >= WORD_COUNT) return false;
  const bool twice = sGivenWord[static_cast<size_t>(slot)];
  sGivenWord[static_cast<size_t>(slot)] = true;
  if (twice) NoteCodeError(ERR_SYNTAX);
  return twice;
}

void StoreWord(int token, int32_t index, double v) {
  if ((token == TOK_WORD || token == TOK_P || token == TOK_L) && WordTwice(token, index)) return;
  switch (token) {
    case TOK_WORD:
      if (WholeNumberWord(index) && !(v >= 0 && v <= INT32_MAX && v == std::trunc(v))) {
        NoteCodeError(ERR_NOT_SUPPORTED);
        return;
      }
      Interp_SetWord(index, v);
      break;
    case TOK_P:
    case TOK_L:
      gBlockWords[static_cast<size_t>(index)] = v;
      gBlockWordSet[static_cast<size_t>(index)] = 1;
      break;
    case TOK_G:
      StoreG(v);
      break;
    default:
      StoreM(v);
      break;
  }
}

constexpr int32_t G_MILLIMETRES = 21;

// A macro call follows its statement unless the statement ended the parse;
// for the T and motion-G macros also not after -1. The program a code runs
// starts in G21: the block's words reach its locals in millimetres already
// (the units step scaled them), and the library's own words are the
// machine's millimetres, so under G20 they would be scaled a second time
// (G20 G81 X0.04 drilled at X 25.8 mm). The caller's units come back with
// its other codes at the M99.
void CallAfter(int result, int program, bool callOnMinusOne = true) {
  if (result != STEP_DONE && !(callOnMinusOne && result == STEP_NOTHING)) return;
  if (GcProg_Call(program, 1, 1) == 0) {
    gModalG[G_GROUP_UNITS] = G_MILLIMETRES;
    GcProg_SetBareCall(program, false);
  }
}

// More than one macro request in one block is error 20; the block still runs.
void CountMacroRequests() {
  int requests = 0;
  if (gModalG[G_GROUP_NONMODAL] != -1 || gModalG[G_GROUP_MOTION] > 3) ++requests;
  if (gBlockM[M_GROUP_MACRO] != -1) ++requests;
  if (gBlockM[M_GROUP_SPINDLE] == M_SPINDLE_MACRO) ++requests;
  if (gBlockWordSet[WORD_T] == 1) ++requests;
  if (requests > 1) ReportInBlock(ERR_MACRO_REQUESTS);
}

// Block of words: which statement kind it is and which macro it calls. The
// motion group is modal, so every block under a canned cycle calls it again.
// The block's spindle, coolant and clamp codes run first, then its motion
// code's program: G53 G49 Z0. M05 stops the spindle and lifts (it ran the M5
// alone, and the G53 Y0. after it crossed the part at the cutting height).
void DispatchBlock() {
  CountMacroRequests();
  if (gModalG[G_GROUP_NONMODAL] != -1) {
    Interp_ExecStatement(STMT_BLOCK);
  } else if (gBlockWordSet[WORD_T] == 1) {
    CallAfter(Interp_ExecStatement(STMT_MACRO_BLOCK), MACRO_TOOL_CHANGE, false);
  } else if (gBlockM[M_GROUP_PROGRAM] == -1) {
    int32_t motion = gModalG[G_GROUP_MOTION];
    if (gBlockM[M_GROUP_MACRO] != -1 && Interp_MGroup1MacroEnabled()) {
      CallAfter(Interp_ExecStatement(STMT_MCODE_MACRO), MACRO_M_BASE + gBlockM[M_GROUP_MACRO]);
    } else if (gBlockM[M_GROUP_SPINDLE] != -1 && Interp_IsM19Block()) {
      CallAfter(Interp_ExecStatement(STMT_MCODE_MACRO), MACRO_M_BASE + gBlockM[M_GROUP_SPINDLE]);
    } else if (gBlockM[M_GROUP_COOLANT] != -1 && Interp_MGroup3MacroEnabled()) {
      CallAfter(Interp_ExecStatement(STMT_MCODE_MACRO), MACRO_M_BASE + gBlockM[M_GROUP_COOLANT]);
    } else if (gBlockM[M_GROUP_CLAMP] != -1 && Interp_MGroup4MacroEnabled()) {
      CallAfter(Interp_ExecStatement(STMT_MCODE_MACRO), MACRO_M_BASE + gBlockM[M_GROUP_CLAMP]);
    } else if (motion > 3 && Interp_GMacroEnabled()) {
      CallAfter(Interp_ExecStatement(STMT_MACRO_BLOCK), MACRO_MOTION_BASE + motion, false);
    } else {
      Interp_ExecStatement(STMT_BLOCK);
    }
  } else if (gBlockM[M_GROUP_PROGRAM] == M_REPEAT) {
    if (gRepeatCount < gRepeatLimit) {
      CallAfter(Interp_ExecStatement(STMT_REPEAT_CALL), MACRO_M_BASE + M_REPEAT);
    } else {
      Interp_ExecStatement(STMT_REPEAT_DONE);
    }
  } else {
    CallAfter(Interp_ExecStatement(STMT_PROGCTL_MACRO), MACRO_M_BASE + gBlockM[M_GROUP_PROGRAM]);
  }
}

// ---- statements -----------------------------------------------------------------

// Index pass: register and, for plain blocks, honour a stop. Execute pass
// outside the selected program: skipped. Returns true when the statement's
// own execute-pass action is to run.
bool PrepareRun(const Line& line, bool stopCheck) {
  if (gPassFlag == 0) {
    RegisterBlock(line);
    if (stopCheck) StopIfRequested();
    return false;
  }
  if (!sEvaluate) {
    Interp_ExecStatement(STMT_SKIPPED);
    return false;
  }
  ++sRunStatements;
  return true;
}

bool IsWordToken(int token) {
  return token == TOK_WORD || token == TOK_P || token == TOK_L || token == TOK_G || token == TOK_M;
}

// Before a block's words: no code given yet.
void BeginWords() {
  sGivenG.fill(-1);
  gBlockMachineMove = -1;
  sClash.clear();
  sCodeError = 0;
  sGivenWord.fill(false);
}

// A block whose words are stored and whose line end is read: a code that
// cannot run or two codes of one group end the parse (false), else the
// statement runs.
bool RunStoredWords() {
  if (sCodeError != 0) {
    ReportInBlock(sCodeError);
    EndParse();
    return Fail(Outcome::Ended);
  }
  if (!sClash.empty()) {
    Interp_ReportErrorDetail(ERR_MODAL_GROUP_TWICE, sClash.c_str(), GcLex_BlockStartLine(), GcLex_BlockStartOffset(),
                             gLexFilePath);
    EndParse();
    return Fail(Outcome::Ended);
  }
  DispatchBlock();
  return true;
}

bool ParseWords(Line& line) {
  if (sEvaluate) BeginWords();
  while (IsWordToken(sToken)) {
    int token = sToken;
    int32_t index = sValue.integer;
    Next();
    double v = 0;
    if (!ParseValue(v)) return false;
    CaptureWord(token, index);
    if (sEvaluate) StoreWord(token, index, v);
  }
  if (!ExpectTerminator(line)) return false;
  StoreCapture(StoredKind::Words);
  if (!PrepareRun(line, true)) return true;
  return RunStoredWords();
}

// Execute pass: the plain blocks ahead in the selected program (words with
// number values only, "G1 X19.98 Z-1.0031"), run from the words the scanner
// reads whole as ParseWords runs them from their tokens: the words stored in
// order (G and M codes noted, clashes too) before the line end is consumed,
// then the statement. Scanning and parsing the tokens of such blocks took a
// quarter to a third of a plain program's run. False when the parse ended
// on two codes of one group.
bool RunPlainBlocks() {
  if (!sPlainBlocks) return true;
  static PlainWord words[LEX_PLAIN_WORDS_MAX];  // the program-run thread's alone
  while (gCurrentProg == gSelectedProg) {
    const int n = GcLex_PlainBlock(words);
    if (n == 0) return true;
    ++sPlainBlockRuns;
    sEvaluate = true;
    BeginWords();
    for (int i = 0; i < n; ++i) StoreWord(words[i].token, words[i].index, words[i].value);
    GcLex_EndPlainBlock();
    sToken = TOK_EOL;
    sValue = gLexValue;
    Line line;
    if (PrepareRun(line, true) && !RunStoredWords()) return false;
  }
  return true;
}

bool RunSequenceOnly(Line& line) {
  if (!ExpectTerminator(line)) return false;
  if (PrepareRun(line, true)) Interp_ExecStatement(STMT_SEQ_ONLY);
  return true;
}

// #n = e and #[e] = e. Locals are stored here; a negative local number is
// error 9 and ends the parse.
bool RunAssign(Line& line, int32_t n, bool local, double v);

bool ParseAssign(Line& line) {
  Next();  // '#'
  int32_t n = 0;
  bool local = false;
  if (sToken == TOK_INT) {
    n = sValue.integer;
    local = n < PROG_LOCAL_COUNT;
    Next();
  } else {
    sCapturing = false;  // the variable is an expression: parsed each time
    double index = 0;
    if (!ParseBracketed(index)) return false;
    n = Trunc(index);
    local = index < PROG_LOCAL_COUNT;
  }
  double v = 0;
  if (!Expect('=') || !ParseValue(v) || !ExpectTerminator(line)) return false;
  StoreCapture(StoredKind::Assign, n, local);
  return RunAssign(line, n, local, v);
}

bool RunAssign(Line& line, int32_t n, bool local, double v) {
  if (!PrepareRun(line, true)) return true;
  if (local) {
    if (n < 0) {
      ReportInBlock(ERR_VAR_WRITE);
      EndParse();
      return true;
    }
    GcProg_SetLocal(gCurrentProg, n, v);
  }
  gAssignVar = n;
  gAssignValue = v;
  Interp_ExecStatement(STMT_ASSIGN);
  return true;
}

// GOTO e, IF [c] GOTO e: a condition that truncates to 0 does not jump. A
// target no label can have (below 0, past 2147483647) is error 5: GOTO -1
// went on with the next block as a false condition does, GOTO 99999999999
// jumped to N2147483647.
bool RunGoto(Line& line, double condition, double target);

bool ParseGoto(Line& line) {
  bool conditional = sToken == TOK_IF;
  Next();
  double condition = 1.0;
  if (conditional && (!ParseValue(condition) || !Expect(TOK_GOTO))) return false;
  double target = 0;
  if (!ParseValue(target) || !ExpectTerminator(line)) return false;
  StoreCapture(conditional ? StoredKind::IfGoto : StoredKind::Goto);
  return RunGoto(line, condition, target);
}

bool RunGoto(Line& line, double condition, double target) {
  if (!PrepareRun(line, false)) return true;
  const bool jumps = Trunc(condition) != 0;
  if (jumps && !(target >= 0 && target < static_cast<double>(INT32_MAX) + 1.0)) {
    ReportInBlock(ERR_GOTO_LABEL);
    EndParse();
    return true;
  }
  GcProg_Goto(jumps ? Trunc(target) : -1);
  Interp_ExecStatement(STMT_GOTO);
  return true;
}

// WHILE [c] DO n: false jumps behind END n. No end-of-input form.
bool RunWhile(Line& line, double condition, int32_t n);

bool ParseWhile(Line& line) {
  Next();
  double condition = 0;
  int32_t n = 0;
  if (!ParseValue(condition) || !Expect(TOK_DO) || !ExpectLoopNumber(n) || !ExpectEol()) return false;
  StoreCapture(StoredKind::While, n);
  if (gPassFlag == 0) AddLoopLabel(n, false);
  return RunWhile(line, condition, n);
}

bool RunWhile(Line& line, double condition, int32_t n) {
  if (!PrepareRun(line, false)) return true;
  GcProg_WhileJump(Trunc(condition) == 0 ? LoopLabel(n, 1) : -1);
  Interp_ExecStatement(STMT_WHILE);
  return true;
}

// END n jumps back to its WHILE line, which is evaluated again.
bool RunEnd(Line& line, int32_t n);

bool ParseEnd(Line& line) {
  Next();
  int32_t n = 0;
  if (!ExpectLoopNumber(n) || !ExpectTerminator(line)) return false;
  StoreCapture(StoredKind::End, n);
  if (gPassFlag == 0) AddLoopLabel(n, true);
  return RunEnd(line, n);
}

bool RunEnd(Line& line, int32_t n) {
  if (!PrepareRun(line, false)) return true;
  GcProg_EndJump(LoopLabel(n));
  Interp_ExecStatement(STMT_END);
  return true;
}

// M98/G65 P p [n | L n] [argument words]: count 1 when absent or below 1.
bool ParseCall(Line& line) {
  Next();
  int32_t program = 0;
  int32_t count = 1;
  if (!Expect(TOK_P) || !ExpectInt(program)) return false;
  if (sToken == TOK_INT) {
    if (!ExpectInt(count)) return false;
  } else if (sToken == TOK_L) {
    Next();
    if (!ExpectInt(count)) return false;
  }
  if (sEvaluate) gG65ArgSet.fill(0);  // only this call's words go to the callee
  bool withArgs = false;
  while (sToken == TOK_WORD) {
    int32_t index = sValue.integer;
    Next();
    double v = 0;
    if (!ParseValue(v)) return false;
    if (sEvaluate) {
      gG65ArgSet[static_cast<size_t>(index)] = 1;
      gG65Args[static_cast<size_t>(index)] = v;
    }
    withArgs = true;
  }
  if (!ExpectTerminator(line)) return false;
  if (!PrepareRun(line, false)) return true;
  if (count < 1) count = 1;
  int result = Interp_ExecStatement(withArgs ? STMT_CALL_ARGS : STMT_CALL);
  if (!ExecOk(result)) return true;
    if (withArgs) GcProg_PassArgs(program);
  if (GcProg_Call(program, count, 1) == 0) GcProg_SetBareCall(program, !withArgs);
  return true;
}

// O n / % n. The index pass records the program and its enclosing program;
// the execute pass follows headers only when the index pass ran.
bool ParseHeader() {
  int32_t n = 0;
  if (!ExpectInt(n) || !ExpectEol()) return false;
  if (gPassFlag == 0) {
    const int program = GcProg_HeaderProgram(n, gBlockLine);
    GcProg_AddProgram(program, gBlockOffset, gBlockLine, gLexFilePath);
    GcProg_PushFrame(program, gCurrentProg, 0, 0, 0, nullptr, nullptr, 0, nullptr);
    gCurrentProg = program;
  } else if (gIndexRun != 0) {
    gCurrentProg = n;
    Interp_ExecStatement(STMT_PROG_HEADER);
  }
  return true;
}

// M99: in the start program it ends the run, elsewhere it returns.
bool ParseM99(Line& line) {
  Next();
  if (!ExpectTerminator(line)) return false;
  if (gPassFlag == 0) {
    RegisterBlock(line);
    IndexReturn();
  } else if (!sEvaluate) {
    Interp_ExecStatement(STMT_SKIPPED);
  } else if (gCurrentProg == gRunStartProg) {
    ++sRunStatements;
    EndParse();
  } else {
    ++sRunStatements;
    GcProg_Return();
  }
  return true;
}

// A stored statement (see "stored blocks"), run as its parse runs it. The
// scanner is at the block's first token; the line end is read after the
// values, before the statement runs, as the parse reads it.
bool RunStoredStatement(const StoredBlock& s, Line& line) {
  ++sStoredRuns;
  double a = 0;
  double b = 0;
  switch (s.kind) {
    case StoredKind::Words:
      BeginWords();
      for (uint32_t i = 0; i < s.count; ++i) {
        if (!StoredValueOf(s, i, a)) return false;
        StoreWord(s.values[i].token, s.values[i].index, a);
      }
      StoredLineEnd(s);
      if (!PrepareRun(line, true)) return true;
      return RunStoredWords();
    case StoredKind::Assign:
      if (!StoredValueOf(s, 0, a)) return false;
      StoredLineEnd(s);
      return RunAssign(line, s.n, s.local, a);
    case StoredKind::Goto:
      if (!StoredValueOf(s, 0, b)) return false;
      StoredLineEnd(s);
      return RunGoto(line, 1.0, b);
    case StoredKind::IfGoto:
      if (!StoredValueOf(s, 0, a) || !StoredValueOf(s, 1, b)) return false;
      StoredLineEnd(s);
      return RunGoto(line, a, b);
    case StoredKind::While:
      if (!StoredValueOf(s, 0, a)) return false;
      StoredLineEnd(s);
      return RunWhile(line, a, s.n);
    case StoredKind::End:
      StoredLineEnd(s);
      return RunEnd(line, s.n);
    case StoredKind::None:
      break;
  }
  return Fail(Outcome::Syntax);  // never stored
}

bool ParseStatement(Line& line) {
  sCapturing = false;
  uint32_t start = 0;
  if (const uint64_t block = BlockOfStatement(&start); block != 0) {
    if (const StoredBlock* s = StoredAt(block, start)) return RunStoredStatement(*s, line);
    StartCapture(block, start);
  }
  if (sEvaluate) ++sParsedStatements;
  switch (sToken) {
    case TOK_HASH: return ParseAssign(line);
    case TOK_IF:
    case TOK_GOTO: return ParseGoto(line);
    case TOK_WHILE: return ParseWhile(line);
    case TOK_END: return ParseEnd(line);
    case TOK_CALL: return ParseCall(line);
    default: break;
  }
  if (IsWordToken(sToken)) return ParseWords(line);
  return Fail(Outcome::Syntax);
}

bool ParseLine(Line& line) {
  sEvaluate = gPassFlag == 1 && gCurrentProg == gSelectedProg;
  // Block delete: this machine has no block delete switch, so a block that
  // starts with "/" runs, as it does on a control whose switch is off (it
  // was error 7 in the middle of the run, after the blocks before it had
  // moved).
  if (sToken == '/') Next();
  switch (sToken) {
    case TOK_EOL:
      return true;  // empty line
    case TOK_PERCENT:
      Next();
      if (sToken == TOK_EOL) return true;
      if (sToken == TOK_EOF) {
        line.endedByEof = true;
        return true;
      }
      return ParseHeader();
    case TOK_O:
      Next();
      return ParseHeader();
    case TOK_M99:
      return ParseM99(line);
    case TOK_N:
      Next();
      if (!ExpectInt(line.label)) return false;
      line.hasLabel = true;
      if (sToken == TOK_EOL || sToken == TOK_EOF) return RunSequenceOnly(line);
      return ParseStatement(line);
    default:
      return ParseStatement(line);
  }
}

int Finish(Outcome outcome) {
  switch (outcome) {
    case Outcome::Syntax:
      GcParse_Error("syntax error");
      return 1;
    case Outcome::TooDeep:
      GcParse_Error("parser stack overflow");
      return 1;
    default:
      return 0;
  }
}

}  // namespace

int GcParse_Parse() {
  sOutcome = Outcome::Ok;
  sDepth = 0;
  if (gPassFlag == 0) {
    sStartProgBlocks = 0;
    sFirstProgWithBlock = -1;
  } else {
    sRunStatements = 0;
  }
  Next();
  if (sToken == TOK_EOF) return Finish(Outcome::Syntax);  // a program has at least one line
  for (;;) {
    Line line;
    uint32_t seeks = GcLex_SeekCount();
    if (!ParseLine(line)) return Finish(sOutcome);
    // A statement closed by the end of input reads on only where it moved
    // the scanner (a jump or call on a last line without a line feed).
    if (line.endedByEof && GcLex_SeekCount() == seeks) return 0;
    if (gPassFlag == 0) IndexPlainBlocks();
    if (gPassFlag == 1 && !RunPlainBlocks()) return Finish(sOutcome);
    Next();
    if (sToken == TOK_EOF) return 0;
  }
}

int32_t GcParse_BlockG(int group) {
  return group >= 0 && group < MODAL_G_GROUPS ? sGivenG[static_cast<size_t>(group)] : -1;
}
int64_t GcParse_IndexedStartBlocks() { return sStartProgBlocks; }
int32_t GcParse_FirstProgramWithBlock() { return sFirstProgWithBlock; }
int64_t GcParse_RunStatements() { return sRunStatements; }

void GcParse_SetCompiledExpressions(bool on) { sCompiling = on; }
void GcParse_SetPlainBlocks(bool on) { sPlainBlocks = on; }
int64_t GcParse_PlainBlockRuns() { return sPlainBlockRuns; }
int64_t GcParse_CompiledExpressionRuns() { return sCompiledRuns; }
int64_t GcParse_StoredStatementRuns() { return sStoredRuns; }
int64_t GcParse_ParsedStatements() { return sParsedStatements; }

void GcParse_Error(const char* text) {
  int code = std::strcmp(text, "parser stack overflow") == 0 ? ERR_NO_ROOM : ERR_SYNTAX;
  ReportInBlock(code);
}
