// Shared state of the scanner's four files: the lexer (scanner.cpp), the
// plain-block path (plain_blocks.cpp), the remembered blocks
// (remembered_blocks.cpp) and the kept library texts (kept_texts.cpp). They
// move one input window and one set of block bookkeeping; no other file
// includes this header (callers use the GcLex_ functions).
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "interp/parse/remembered_blocks.h"
#include "interp/parse/scanner.h"
#include "platform/convert.h"

namespace lex {

constexpr size_t LEX_BUFFER_SIZE = 16384;
constexpr int LEX_EOF = -1;
constexpr int NO_TOKEN = -1;  // the lexeme was skipped: scan on
constexpr std::string_view WORD_LETTERS = "XYZABCIJKRLHPQDFST";

enum StartCondition { SC_INITIAL, SC_COMMENT, SC_LINE_COMMENT, SC_PARAM, SC_PARAM_TEXT, SC_MSG, SC_MSG_TEXT };

// The scanner reads a window on the file: a stream's buffer, refilled as the
// scan goes, or the whole text of a library file kept in memory
// (kept_texts.cpp). Either way data[pos] is the character at file offset
// start + pos.
struct Stream;
struct KeptText;

// Read when no file is open: an empty window, never a null pointer.
inline constexpr char NO_TEXT[1] = {'\0'};

struct Input {
  const char* data = NO_TEXT;
  size_t pos = 0;  // next unread character in data
  size_t end = 0;  // one past the last character read
  bool streamEnded = false;  // nothing to read behind end (a kept text: always)
  bool readFailed = false;   // a read of the stream failed (not its end) since the open
  // File offset of data[0], -1 when unknown (after a seek to the end): a
  // jump to an offset inside the window needs no seek and no read.
  long start = 0;
  Stream* stream = nullptr;  // the open file behind data
  KeptText* kept = nullptr;  // or the kept text data points into
  bool rememberKept = false; // a kept text read for calls: its blocks are recorded
  // A stream whose file must stay the version an index was made of
  // (GcLex_WatchInput): its stamp is compared after every read.
  bool watched = false;
  bool changed = false;  // it did not: the stream reads as ended
  LexFileStamp expected;
  void (*tripped)() = nullptr;  // told when a read finds it changed
};

// An open program file with its buffer. A call or return that leaves the
// file keeps it open, parked with the window as it was, so that the way
// back costs no open, no seek and no read: a G81 grid went to the library
// and back 10,000 times, 22 system calls each time.
struct Stream {
  std::FILE* file = nullptr;
  std::array<char, LEX_BUFFER_SIZE> buffer{};
  char path[PATH_TEXT_SIZE] = {};
  Input parkedAt;                // where the scanner left it
  uint64_t generation = 0;       // of its remembered blocks then
  bool haveRemembered = false;
};

// ---- the lexer's state (scanner.cpp) ------------------------------------------------

extern Input sIn;
extern int sOffset;  // file offset of the next unread character
extern StartCondition sCondition;
extern bool sAtLineStart;
extern bool sSections;  // language sections recognised (language-file load only)
extern bool sBlockStartPending;
extern int sBlockStartLine;
extern int sBlockStartOffset;
extern int sEolLineFeeds;     // line feeds of the last end-of-block lexeme
extern uint64_t sFileOpens;   // files opened or read whole (GcLex_FileOpens)

// ---- the remembered blocks' state (remembered_blocks.cpp) ---------------------------

// Remembered blocks are good only for the text they were scanned from: a
// stream's buffer gets a new generation whenever it starts over on the
// stream, a kept text keeps one for as long as it is kept.
extern uint64_t sBufferGeneration;
extern uint64_t sGenerations;  // handed out so far
// Blocks are recorded only after a jump back inside the buffer (a loop, a
// GOTO back, a return), until more text is read, and always in a kept text:
// a program read straight through pays nothing for them.
extern bool sRemember;
extern bool sHaveRemembered;  // some block of this generation is stored
// Either of the two: a block is being recorded or replayed only then.
extern bool sMemoryActive;
// GcLex_MemoryCounts; the lexer counts the tokens it scans.
extern LexMemoryCounts sCounts;

inline void SetRemember(bool remember) {
  sRemember = remember;
  sMemoryActive = sRemember || sHaveRemembered;
}

inline void SetHaveRemembered(bool have) {
  sHaveRemembered = have;
  sMemoryActive = sRemember || sHaveRemembered;
}

// A recording in progress is dropped (its block is scanned again next time).
void ForgetRecording();
// Neither recording nor replaying.
void StopBlockMemory();
// New text in the window: nothing remembered of the old one replays.
void NewBufferGeneration();
// The next token when blocks are recorded or replayed.
int ScanRemembering();

// ---- reading characters (scanner.cpp) ----------------------------------------------

int PeekRefill(size_t k);

// Character k places ahead (k small), LEX_EOF beyond the end.
inline int Peek(size_t k = 0) {
  if (sIn.pos + k < sIn.end) [[likely]] return static_cast<unsigned char>(sIn.data[sIn.pos + k]);
  return PeekRefill(k);
}

// Counts n characters known to be in the buffer, none of them a line feed.
inline void Advance(size_t n) {
  sIn.pos += n;
  int64_t offset = static_cast<int64_t>(sOffset) + static_cast<int64_t>(n);
  sOffset = offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset);
  sAtLineStart = false;
}

// Consumes one character; a lexeme ending in a line feed leaves the scanner at
// a line start.
inline int Take() {
  int c = Peek();
  if (c == LEX_EOF) return c;
  ++sIn.pos;
  if (sOffset < INT32_MAX) ++sOffset;  // offsets are int32: files past 2 GiB saturate
  sAtLineStart = (c == '\n');
  return c;
}

inline constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline constexpr int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Consumes [ \t\r\n]*; returns the line feeds among them.
int TakeBlankRun();

// Inline, as the next one: every block passes both.
inline void CaptureBlockStart() {
  if (!sBlockStartPending) return;
  sBlockStartPending = false;
  sBlockStartLine = gDisplayLine;
  sBlockStartOffset = sOffset;
}

// End of a block (a line end, or a comment end with the blanks after it):
// the line and offset bookkeeping; TOK_EOL. gBlockLine is the line the block
// began on, so a block that ends in a multi-line comment is still named by
// its first line.
inline int EndOfBlock(int lineFeeds) {
  sEolLineFeeds = lineFeeds;
  if (gCountDisplayLines == 1) {
    gBlockLine = sBlockStartLine;
    gLineCount = Conv_SatAddI32(gLineCount, lineFeeds);
    gDisplayLine = Conv_SatAddI32(gDisplayLine, lineFeeds);
  }
  gBlockOffset = gNextBlockOffset;
  gNextBlockOffset = sOffset;
  sBlockStartPending = true;
  return TOK_EOL;
}
// The next token scanned from the text (no remembered block).
int ScanToken();
// The value of a number lexeme ([+-]?, digits and at most one point).
double NumberValue(const char* first, const char* last);
// Powers of ten that a double holds exactly (NumberValue's and the plain
// blocks' one division).
inline constexpr std::array<double, 16> EXACT_POWERS_OF_TEN = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// ---- files (scanner.cpp) ------------------------------------------------------------

// The buffer starts over on the stream (a new generation of its blocks).
void RestartBuffer();
LexFileStamp StampFrom(const struct stat& st);
bool StampOfFile(std::FILE* f, LexFileStamp& stamp);
// The run's USB disk has gone and path is on it.
bool DiskGone(std::string_view path);
// Closes every stream; no input.
void CloseAll();
// The scanner leaves the file it reads for another: a stream is parked for
// the way back (the one parked before is closed), a kept text stays kept.
void LeaveInput();
// gLexFilePath := path, at its offset 0 in G-code.
void StartOnPath(const char* path);
// Back into the parked stream when it is the file asked for, as it was left.
bool RestoreParked();
// gLexFilePath as a stream in a free slot: 1 open, 0 not.
int OpenStream();

// ---- kept texts (kept_texts.cpp) ---------------------------------------------------

// gLexFilePath from its kept text: 1 open, 0 the file cannot be opened, -1
// not kept (the caller streams it). For calls every plain block of it is
// recorded.
int OpenKept(bool forCalls);
// GcLex_Seek inside a kept text.
void SeekKept(int offset);
// A new pass: kept texts are compared with their files at their next use.
void NextKeptPass();

// ---- keywords and letters (the lexer's and the plain blocks' tables) ---------------

struct Keyword {
  std::string_view text;
  int token;
};

// Upper case only, except the call and M99 forms that list both. Grouped by
// first character; no keyword begins another, so at most one matches at a
// position, and it wins over the one-letter rules by its length.
inline constexpr std::array<Keyword, 25> KEYWORDS = {{
    {"ABS", TOK_ABS},     {"ATAN", TOK_ATAN}, {"COS", TOK_COS},   {"DO", TOK_DO},     {"END", TOK_END},
    {"EQ", TOK_EQ},       {"FUP", TOK_FUP},   {"FIX", TOK_FIX},   {"GOTO", TOK_GOTO}, {"G65", TOK_CALL},
    {"GT", TOK_GT},       {"GE", TOK_GE},     {"IF", TOK_IF},     {"LT", TOK_LT},     {"LE", TOK_LE},
    {"M99", TOK_M99},     {"M98", TOK_CALL},  {"NE", TOK_NE},     {"SQRT", TOK_SQRT}, {"SIN", TOK_SIN},
    {"TAN", TOK_TAN},     {"WHILE", TOK_WHILE}, {"g65", TOK_CALL}, {"m99", TOK_M99},  {"m98", TOK_CALL},
}};

// KEYWORDS[first..first + count) begin with character c.
struct KeywordRange {
  uint8_t first = 0;
  uint8_t count = 0;
};

constexpr bool KeywordsGroupedAndPrefixFree() {
  for (size_t i = 0; i < KEYWORDS.size(); ++i) {
    for (size_t j = 0; j < KEYWORDS.size(); ++j) {
      if (i != j && KEYWORDS[j].text.starts_with(KEYWORDS[i].text)) return false;
      bool between = j > i + 1 && KEYWORDS[i].text[0] == KEYWORDS[j].text[0];
      for (size_t m = i + 1; between && m < j; ++m) {
        if (KEYWORDS[m].text[0] != KEYWORDS[i].text[0]) return false;
      }
    }
  }
  return true;
}
static_assert(KeywordsGroupedAndPrefixFree());

inline constexpr std::array<KeywordRange, 128> KEYWORD_RANGES = [] {
  std::array<KeywordRange, 128> ranges{};
  for (size_t i = 0; i < KEYWORDS.size(); ++i) {
    KeywordRange& r = ranges[static_cast<unsigned char>(KEYWORDS[i].text[0])];
    if (r.count == 0) r.first = static_cast<uint8_t>(i);
    ++r.count;
  }
  return ranges;
}();

// Word index of a letter in either case, -1 for a letter that is no word.
inline constexpr std::array<int8_t, 128> WORD_INDEX = [] {
  std::array<int8_t, 128> index{};
  index.fill(-1);
  for (size_t i = 0; i < WORD_LETTERS.size(); ++i) {
    index[static_cast<unsigned char>(WORD_LETTERS[i])] = static_cast<int8_t>(i);
    index[static_cast<unsigned char>(WORD_LETTERS[i] - 'A' + 'a')] = static_cast<int8_t>(i);
  }
  return index;
}();

}  // namespace lex
