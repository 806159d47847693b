// G-code parser: the table parser whose actions evaluate words and
// expressions and hand every statement of the selected program to the
// statement executor, in place, without building a tree.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "interp/exec/block_state.h"

// The pass of the program-run thread: 0 index pass, 1 execute pass. The main
// loop reads it for the message line.
extern std::atomic<int32_t> gPassFlag;
// State written by the actions, program-run thread only.
extern int32_t gCurrentProg;  // program whose text the parser is in
extern int32_t gSelectedProg; // program being executed
extern std::array<double, WORD_COUNT> gBlockWords;     // slot keeps its last given value
extern std::array<int32_t, WORD_COUNT> gBlockWordSet;  // 1 = given in this block
extern std::array<int32_t, MODAL_G_GROUPS> gModalG;    // including this block's codes
extern std::array<int32_t, MODAL_M_GROUPS> gBlockM;    // this block's M per M group, -1 none
// G0 or G1 given beside G53 in this block (the move in machine coordinates
// at rapid or at the feed, the motion code after the block), -1 none.
extern int32_t gBlockMachineMove;
// The G code this block gives in a modal group, -1 none: a code in force
// already that the block names again (a second G92, G43 without H) acts
// again. Program-run thread only.
int32_t GcParse_BlockG(int group);
// The program this run started in: its M99 ends the run. Parameter 77's
// program, or the file's first program when that one holds no block
// (interp/run/run_file.cpp).
extern int32_t gRunStartProg;

// ---- parser (interp/parse/parser.cpp) --------------------------------------

// What the parser hands to Interp_ExecStatement.
enum StatementKind : int32_t {
  STMT_PROG_HEADER = 1,     // O or % header, execute pass of a run whose index pass ran
  STMT_RETURN = 2,          // M99 of a called program (passed by GcProg_Return)
  STMT_BLOCK = 3,           // ordinary block of words, G and M codes
  STMT_MACRO_BLOCK = 4,     // T word or motion G above 3: calls a macro program
  STMT_SEQ_ONLY = 5,        // only a sequence number
  STMT_ASSIGN = 6,
  STMT_GOTO = 7,            // GOTO or IF ... GOTO
  STMT_WHILE = 8,
  STMT_END = 9,
  STMT_CALL = 10,           // call without argument words
  STMT_CALL_ARGS = 11,      // call with argument words
  STMT_SKIPPED = 12,        // any statement of a program other than the selected one
  STMT_MCODE_MACRO = 13,    // M code of M group 1, or M19: runs a macro program
  STMT_REPEAT_CALL = 14,    // M47 below the repeat limit
  STMT_REPEAT_DONE = 15,    // M47 with the limit reached
  STMT_PROGCTL_MACRO = 16,  // any other M group-0 code (M2, M30)
};

// Argument words of a call statement (raw word index, no axis mapping) and
// the pending assignment; program-run thread only.
extern std::array<int32_t, WORD_COUNT> gG65ArgSet;
extern std::array<double, WORD_COUNT> gG65Args;
extern int32_t gAssignVar;
extern double gAssignValue;

// Brackets, functions and "#[" nested deeper than this end the parse with
// error 8 instead of exhausting the thread's stack (100000 "[" included).
inline constexpr int PARSE_NESTING_LIMIT = 1000;

// Parses from the scanner's position to the end of input in the pass that
// gPassFlag selects, running each statement as soon as its line end is read.
// 0 accepted, 1 after a syntax error or too deep nesting (callers ignore it).
// Program-run thread (start-up: GUI thread); blocks as long as the statements
// it runs do; allocates nothing of its own.
int GcParse_Parse();

// What the last index pass found in its file, for the run to choose where it
// starts: the blocks it registered in parameter 77's program, and the first
// other program that holds a block (-1 none).
int64_t GcParse_IndexedStartBlocks();
int32_t GcParse_FirstProgramWithBlock();
// Statements the execute pass ran (or handed on) in the selected program
// since the last GcParse_Parse began: 0 when the file held none to run.
int64_t GcParse_RunStatements();

// A loop's expressions run from a recording from their second replay on
// (parser.cpp). Tests turn that off to compare, and count the runs.
void GcParse_SetCompiledExpressions(bool on);
int64_t GcParse_CompiledExpressionRuns();
// A replayed block's statement (words, assignment, GOTO, WHILE, END) runs
// from its stored form once it has been parsed with every value compiled
// (parser.cpp, "stored blocks"; off with the compiled expressions). Tests
// count the statements so run, and the execute pass's statements of the
// selected program parsed from their tokens.
int64_t GcParse_StoredStatementRuns();
int64_t GcParse_ParsedStatements();
// The execute pass runs a plain block of the selected program from the
// words the scanner reads whole (GcLex_PlainBlock), without its tokens.
// Tests turn that off to compare, and count the blocks so run.
void GcParse_SetPlainBlocks(bool on);
int64_t GcParse_PlainBlockRuns();

// Error hook: "syntax error" reports 7, "parser stack overflow" 8, with the
// block's first line and offset and gLexFilePath.
void GcParse_Error(const char* text);
