// G-code scanner: turns a program file into tokens and keeps the block
// bookkeeping (block offsets, line counters) that jumps, calls, labels,
// breakpoints and messages rest on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/machine/machine_state.h"

// Block bookkeeping, written by the program-run thread only. The shown line
// is atomic: the GUI thread's message line reads it while a file is indexed.
extern int32_t gBlockOffset;                // file offset of the block being parsed
extern int32_t gNextBlockOffset;            // offset of the next block, -1 after the end
// Line feeds scanned in the run file (called files count none), which
// run-from-line and a resume by line compare with the start line: a call
// that a skipped block does not make (a T word before the start line)
// must not move every later line's count.
extern int32_t gLineCount;
extern std::atomic<int32_t> gDisplayLine;  // line shown to the operator, from 0
extern int32_t gBlockLine;          // gDisplayLine at the start of the block
extern int32_t gCountDisplayLines;  // 1 while the scanner reads the run file

// ---- scanner (interp/parse/scanner.cpp) -------------------------------------------
// The lexer and its streams; the plain-block path (plain_blocks.h), the
// remembered blocks (remembered_blocks.h) and the kept library texts
// (kept_texts.h) are its other three files.
// One file is scanned at a time, on one thread (start-up on the GUI thread,
// then the program-run thread); the state is one set of globals. The GcLex_*
// operations block only on reads of the file and allocate only when a number
// split by a buffer refill or a language text outgrows the capacity it had,
// or for a number beyond the double range.

// Token numbers, the parser's numbering. Single-character tokens ('#' aside)
// are their character codes: '=' '+' '-' '*' '/' '[' ']'.
inline constexpr int TOK_EOF = 0;  // end of input
inline constexpr int TOK_EOL = 10;
inline constexpr int TOK_O = 300;
inline constexpr int TOK_N = 301;
inline constexpr int TOK_G = 302;
inline constexpr int TOK_M = 303;
inline constexpr int TOK_PERCENT = 307;
inline constexpr int TOK_WORD = 308;
inline constexpr int TOK_INT = 309;
inline constexpr int TOK_REAL = 310;
inline constexpr int TOK_HASH = 311;
inline constexpr int TOK_SIN = 312;
inline constexpr int TOK_COS = 313;
inline constexpr int TOK_TAN = 314;
inline constexpr int TOK_COMMA = 315;
inline constexpr int TOK_GOTO = 316;
inline constexpr int TOK_IF = 317;
inline constexpr int TOK_WHILE = 318;
inline constexpr int TOK_DO = 319;
inline constexpr int TOK_END = 320;
inline constexpr int TOK_EQ = 321;
inline constexpr int TOK_NE = 322;
inline constexpr int TOK_GT = 323;
inline constexpr int TOK_LT = 324;
inline constexpr int TOK_GE = 325;
inline constexpr int TOK_LE = 326;
inline constexpr int TOK_CALL = 327;
inline constexpr int TOK_P = 328;
inline constexpr int TOK_M99 = 331;
inline constexpr int TOK_SQRT = 332;
inline constexpr int TOK_ATAN = 333;
inline constexpr int TOK_ABS = 334;
inline constexpr int TOK_FUP = 335;
inline constexpr int TOK_FIX = 336;
inline constexpr int TOK_L = 339;

// Value of the last token: INT and REAL in real (INT exactly as written, up to
// double precision) and INT also in integer (saturated to int32); WORD its
// word index in integer; P 12 and L 10 (their word indexes) in integer.
struct LexValue {
  int32_t integer = 0;
  double real = 0;
};
extern LexValue gLexValue;

// Path of the scanned file as the messages and comparisons name it (a target
// path). Written by GcLex_Open.
extern char gLexFilePath[PATH_TEXT_SIZE];

// The scanner owns its input. GcLex_Open closes every file it holds, copies
// path into gLexFilePath (cut to 79 characters) and opens it "rt" through
// Path_Map: 1 when open, 0 when not (no input; the next scan then returns
// the end of input). Positions at byte 0, at a line start.
int GcLex_Open(const char* path);
// Closes every file the scanner holds; ends the pass (kept texts are
// compared with their files again at their next use).
void GcLex_Close();
bool GcLex_HasInput();
// Tests: the files opened or read whole so far (streams and kept texts).
uint64_t GcLex_FileOpens();
// True when a read of the input opened last failed (an I/O error, which the
// scan takes for its end) since GcLex_Open: a file read only in part.
bool GcLex_ReadFailed();

// What tells one version of a file from another without reading it: its
// inode, size and the times of its last change (a write, a truncation, a
// chmod, a rename over it all change one of them).
struct LexFileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  bool operator==(const LexFileStamp&) const = default;
};
// The stamp of a target path (stat through Path_Map); false when it cannot
// be taken.
bool GcLex_StampOf(const char* path, LexFileStamp* stamp);
// A program index holds positions in one version of a file: the stream
// being read is that version only while its stamp stays `expected`. It is
// compared now and after every read from the file; once it differs the
// stream reads as ended (nothing of the other version is scanned, not even
// the buffer's rest) and GcLex_InputChanged is true until the next open.
// A read that finds it calls tripped (when given) right away, before the
// block it cut short ends. A kept text needs no watch (its bytes stay for
// the pass). False when the stamp differs now (tripped is not called).
bool GcLex_WatchInput(const LexFileStamp& expected, void (*tripped)() = nullptr);
bool GcLex_InputChanged();

// Next token; TOK_EOF at the end of input (every call there repeats the
// end-of-input bookkeeping). The language sections "&&" and "$$" are not
// recognised here: their markers are two characters of message 21.
int GcLex_Scan();
// The one scan of a language file (Lang_LoadFile): like GcLex_Scan, but the
// sections at a line start are read and handed to Lang_SectionDirective; it
// returns at the first G-code token outside them, at the end of input, or
// with TOK_LANG_STOP behind a byte the dialect has no token for (a damaged
// file), which is not reported as an alarm.
inline constexpr int TOK_LANG_STOP = -2;
int GcLex_ScanLanguage();
int GcLex_Wrap();  // end-of-input hook: 1, one input per scan



// Positions the scanner in the current file; offset < 0 means its end.
// Restarts the buffer on the stream (the next lexeme is at a line start).
// When the run's USB disk has gone (gUsbProgramDisk -1) and gLexFilePath
// begins with "/udisk", switches to the end of "/mnt/nand1-1/error.nc".
void GcLex_Seek(int offset);
int GcLex_Offset();  // byte offset of the next unread character
void GcLex_Reset();  // offset := 0, back to G-code scanning

// Where the block being scanned began: the display line and byte offset of
// its first character. Errors found inside a block are reported with these,
// so the line does not depend on how far the parser has looked ahead. Valid
// from the block's first lexeme until the next block's first lexeme.
int GcLex_BlockStartLine();
int GcLex_BlockStartOffset();

// Number of GcLex_Seek calls so far: the parser tells by it whether a
// statement at the end of input moved the scanner somewhere to read on.
uint32_t GcLex_SeekCount();
