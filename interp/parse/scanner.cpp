// G-code scanner: reads one program (or language) file as tokens, longest
// match first and the earlier rule on a tie, and keeps the block bookkeeping
// (block offsets, line counters) that jumps, calls, labels and messages use.
//
// Hand-written from the rule table, with seven start conditions. Every lexeme
// is consumed one character at a time, so offsets are counted, never asked of
// the stream, and runs of blanks or digits need no more than a few characters
// of look-ahead in the 16 KiB buffer.
#include "interp/parse/scanner.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/periph/usb_disk.h"
#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/parse/lang_file.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/paths.h"

int32_t gBlockOffset = 0;
int32_t gNextBlockOffset = 0;
int32_t gLineCount = 0;
std::atomic<int32_t> gDisplayLine{0};
int32_t gBlockLine = 0;
int32_t gCountDisplayLines = 1;
LexValue gLexValue;
char gLexFilePath[PATH_TEXT_SIZE] = {};

namespace {

constexpr size_t LEX_BUFFER_SIZE = 16384;
constexpr int LEX_EOF = -1;
constexpr int NO_TOKEN = -1;  // the lexeme was skipped: scan on
// A quoted language text is kept up to this length; the loader keeps less.
constexpr size_t LANG_TEXT_SCAN_MAX = 1024;
constexpr const char* ERROR_FILE_PATH = "/mnt/nand1-1/error.nc";
constexpr std::string_view WORD_LETTERS = "XYZABCIJKRLHPQDFST";

enum StartCondition { SC_INITIAL, SC_COMMENT, SC_LINE_COMMENT, SC_PARAM, SC_PARAM_TEXT, SC_MSG, SC_MSG_TEXT };

// The scanner reads a window on the file: a stream's buffer, refilled as the
// scan goes, or the whole text of a library file kept in memory (below).
// Either way data[pos] is the character at file offset start + pos.
struct Stream;
struct KeptText;

// Read when no file is open: an empty window, never a null pointer.
constexpr char NO_TEXT[1] = {'\0'};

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

Input sIn;
// The file being read and the one a call or return left (at most one).
std::array<Stream, 2> sStreams;
Stream* sParked = nullptr;
int sOffset = 0;  // file offset of the next unread character
StartCondition sCondition = SC_INITIAL;
bool sAtLineStart = true;
bool sSections = false;  // language sections recognised (language-file load only)
std::string sText;       // quoted language text being collected
std::string sNumber;     // digits of the number being scanned
bool sBlockStartPending = true;
int sBlockStartLine = 0;
int sBlockStartOffset = 0;
uint32_t sSeekCount = 0;
uint64_t sFileOpens = 0;  // files opened or read whole (GcLex_FileOpens)

// Remembered blocks (below) are good only for the text they were scanned
// from: a stream's buffer gets a new generation whenever it starts over on
// the stream, a kept text keeps one for as long as it is kept.
uint64_t sBufferGeneration = 0;
uint64_t sGenerations = 0;  // handed out so far
// Blocks are recorded only after a jump back inside the buffer (a loop, a
// GOTO back, a return), until more text is read, and always in a kept text:
// a program read straight through pays nothing for them.
bool sRemember = false;
bool sHaveRemembered = false;  // some block of this generation is stored
// Either of the two: a block is being recorded or replayed only then.
bool sMemoryActive = false;

void SetRemember(bool remember) {
  sRemember = remember;
  sMemoryActive = sRemember || sHaveRemembered;
}

void SetHaveRemembered(bool have) {
  sHaveRemembered = have;
  sMemoryActive = sRemember || sHaveRemembered;
}

void ForgetRecording();

void NewBufferGeneration();

void RestartBuffer() {
  NewBufferGeneration();
  sIn.data = sIn.stream != nullptr ? sIn.stream->buffer.data() : NO_TEXT;
  sIn.pos = 0;
  sIn.end = 0;
  sIn.streamEnded = false;
  sAtLineStart = true;
  sBlockStartPending = true;
}

LexFileStamp StampFrom(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

bool StampOfFile(std::FILE* f, LexFileStamp& stamp) {
  struct stat st {};
  if (f == nullptr || ::fstat(::fileno(f), &st) != 0) return false;
  stamp = StampFrom(st);
  return true;
}

// A watched stream whose file is no longer the version it was opened for:
// nothing read from it is scanned any more, not even what the buffer holds.
// A read that finds it tells the watcher at once, before the block it cut
// short can be taken for whole.
bool WatchTripped(bool byRead) {
  if (!sIn.watched || sIn.stream == nullptr) return false;
  LexFileStamp now;
  if (!sIn.changed && StampOfFile(sIn.stream->file, now) && now == sIn.expected) return false;
  const bool first = !sIn.changed;
  sIn.changed = true;
  sIn.streamEnded = true;
  sIn.data = NO_TEXT;
  sIn.start = -1;
  sIn.pos = sIn.end = 0;
  if (first && byRead && sIn.tripped != nullptr) sIn.tripped();
  return true;
}

// Reads more of the stream behind the unread characters. False at its end.
// The characters already read stay until the buffer is full, so loops and
// calls that jump back into them cost no read.
bool Refill() {
  if (sIn.stream == nullptr || sIn.streamEnded || sIn.changed) return false;
  char* buffer = sIn.stream->buffer.data();
  if (sIn.end == LEX_BUFFER_SIZE && sIn.pos > 0) {
    std::memmove(buffer, buffer + sIn.pos, sIn.end - sIn.pos);
    sIn.end -= sIn.pos;
    if (sIn.start >= 0) sIn.start += static_cast<long>(sIn.pos);
    sIn.pos = 0;
  }
  size_t n = std::fread(buffer + sIn.end, 1, LEX_BUFFER_SIZE - sIn.end, sIn.stream->file);
  // Looked at after the read: a write changes the file's times before its
  // bytes, so bytes of another version never pass unseen.
  if (WatchTripped(true)) return false;
  if (n == 0) {
    sIn.streamEnded = true;
    if (std::ferror(sIn.stream->file) != 0) sIn.readFailed = true;
    return false;
  }
  sIn.end += n;
  SetRemember(false);  // new text: no recording across it
  ForgetRecording();
  return true;
}

int PeekRefill(size_t k) {
  while (sIn.pos + k >= sIn.end) {
    if (!Refill()) return LEX_EOF;
  }
  return static_cast<unsigned char>(sIn.data[sIn.pos + k]);
}

// Character k places ahead (k small), LEX_EOF beyond the end.
inline int Peek(size_t k = 0) {
  if (sIn.pos + k < sIn.end) [[likely]] return static_cast<unsigned char>(sIn.data[sIn.pos + k]);
  return PeekRefill(k);
}

// Counts n characters known to be in the buffer, none of them a line feed.
void Advance(size_t n) {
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

// Line counters saturate instead of wrapping on absurdly long files.
void TakeN(int n) {
  for (int i = 0; i < n; ++i) Take();
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Length of the run of characters in [first, last) that pred accepts.
template <class Pred>
size_t RunLength(const char* first, const char* last, Pred pred) {
  const char* p = first;
  while (p < last && pred(static_cast<unsigned char>(*p))) ++p;
  return static_cast<size_t>(p - first);
}

// Consumes [ \t\r\n]*; returns the line feeds among them.
int TakeBlankRun() {
  int lineFeeds = 0;
  while (IsBlank(Peek())) {
    if (Take() == '\n') ++lineFeeds;
  }
  return lineFeeds;
}

void CaptureBlockStart() {
  if (!sBlockStartPending) return;
  sBlockStartPending = false;
  sBlockStartLine = gDisplayLine;
  sBlockStartOffset = sOffset;
}

// End of a block (a line end, or a comment end with the blanks after it).
// gBlockLine is the line the block began on, so a block that ends in a
// multi-line comment is still named by its first line.
int sEolLineFeeds = 0;  // line feeds of the last end-of-block lexeme

int EndOfBlock(int lineFeeds) {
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

int EndOfInput() {
  if (gCountDisplayLines == 1) gBlockLine = sBlockStartLine;
  gBlockOffset = gNextBlockOffset;
  gNextBlockOffset = -1;
  sBlockStartPending = true;
  return TOK_EOF;
}

int BadCharacter() {
  // A language file holds no such byte unless it is damaged: its load stops
  // at it, and start-up names the file and where it stopped once; the byte
  // itself never reaches the message list.
  if (sSections) {
    Take();
    return TOK_LANG_STOP;
  }
  ForgetRecording();  // a block with a message is scanned again, message and all
  Interp_ReportError(ERR_BAD_CHARACTER, sBlockStartLine, sBlockStartOffset, gLexFilePath);
  Take();
  return NO_TOKEN;
}

// ---- numbers ----------------------------------------------------------------

void TakeDigitsInto(std::string& text) {
  while (IsDigit(Peek())) text.push_back(static_cast<char>(Take()));
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 16> EXACT_POWERS_OF_TEN = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of a number lexeme ([+-]?, digits and at most one point, no
// exponent), rounded to nearest as strtod rounds it, without strtod's locale
// lookup and copy. Up to 15 digits the digits make an integer below 2^53 and
// the point a power of ten up to 1e15, both exact in a double, so the one
// division rounds the exact quotient once: the double nearest to the text,
// strtod's result ("0.010" is 10 / 1e3). Longer texts go to from_chars, which
// rounds the same way; past the double range (more than 308 digits before the
// point, or a fraction that underflows) strtod decides, with its infinity or
// denormal. The scanner test compares all three with strtod bit for bit.
double NumberValue(const char* first, const char* last) {
  bool negative = first < last && *first == '-';
  if (first < last && (*first == '+' || *first == '-')) ++first;
  uint64_t digits = 0;
  int count = 0;
  int fraction = 0;  // digits after the point
  bool point = false;
  const char* p = first;
  for (; p < last; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit > 9 || count == 15) break;
    digits = digits * 10 + digit;
    ++count;
    fraction += point ? 1 : 0;
  }
  if (p == last) {
    double value = static_cast<double>(digits) / EXACT_POWERS_OF_TEN[static_cast<size_t>(fraction)];
    return negative ? -value : value;
  }
  if (negative) --first;
  double value = 0;
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error == std::errc() && end == last) return value;
  return std::strtod(std::string(first, last).c_str(), nullptr);
}

double TextValue(const std::string& text) { return NumberValue(text.data(), text.data() + text.size()); }

int NumberToken(bool real) {
  gLexValue.integer = real ? 0 : Conv_TruncI32(gLexValue.real, 0);
  return real ? TOK_REAL : TOK_INT;
}

// INT [0-9]+, REAL [0-9]+"."[0-9]* or "."[0-9]+ (the caller saw a digit, or a
// point before a digit). A number that ends inside the buffer is converted
// where it stands; one that reaches the buffer's end is collected across the
// refill.
int ScanNumber() {
  const char* first = sIn.data + sIn.pos;
  const char* last = sIn.data + sIn.end;
  size_t n = RunLength(first, last, IsDigit);
  bool real = first + n < last && first[n] == '.';
  if (real) n += 1 + RunLength(first + n + 1, last, IsDigit);
  if (first + n < last) {  // a character follows in the buffer: the lexeme is whole
    gLexValue.real = NumberValue(first, first + n);
    Advance(n);
    return NumberToken(real);
  }
  sNumber.clear();
  TakeDigitsInto(sNumber);
  real = false;
  if (Peek() == '.') {  // "12." and ".5" alike
    sNumber.push_back(static_cast<char>(Take()));
    TakeDigitsInto(sNumber);
    real = true;
  }
  gLexValue.real = TextValue(sNumber);
  return NumberToken(real);
}

// Length of num = [+-]?([0-9]+(\.[0-9]+)?|\.[0-9]+) starting k ahead, as far
// as needed to know it matches: true when it does.
bool NumberAhead(size_t k) {
  int c = Peek(k);
  if (c == '+' || c == '-') c = Peek(++k);
  return IsDigit(c) || (c == '.' && IsDigit(Peek(k + 1)));
}

// Consumes a num known to match and returns its value.
double TakeSignedNumber() {
  sNumber.clear();
  if (Peek() == '+' || Peek() == '-') sNumber.push_back(static_cast<char>(Take()));
  TakeDigitsInto(sNumber);
  if (Peek() == '.' && IsDigit(Peek(1))) {
    sNumber.push_back(static_cast<char>(Take()));
    TakeDigitsInto(sNumber);
  }
  return TextValue(sNumber);
}

// Consumes [0-9]+ and returns its value.
double TakeUnsignedNumber() {
  sNumber.clear();
  TakeDigitsInto(sNumber);
  return TextValue(sNumber);
}

// ---- keywords and letters -----------------------------------------------------

struct Keyword {
  std::string_view text;
  int token;
};

// Upper case only, except the call and M99 forms that list both. Grouped by
// first character; no keyword begins another, so at most one matches at a
// position, and it wins over the one-letter rules by its length.
constexpr std::array<Keyword, 25> KEYWORDS = {{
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

constexpr std::array<KeywordRange, 128> KEYWORD_RANGES = [] {
  std::array<KeywordRange, 128> ranges{};
  for (size_t i = 0; i < KEYWORDS.size(); ++i) {
    KeywordRange& r = ranges[static_cast<unsigned char>(KEYWORDS[i].text[0])];
    if (r.count == 0) r.first = static_cast<uint8_t>(i);
    ++r.count;
  }
  return ranges;
}();

// Word index of a letter in either case, -1 for a letter that is no word.
constexpr std::array<int8_t, 128> WORD_INDEX = [] {
  std::array<int8_t, 128> index{};
  index.fill(-1);
  for (size_t i = 0; i < WORD_LETTERS.size(); ++i) {
    index[static_cast<unsigned char>(WORD_LETTERS[i])] = static_cast<int8_t>(i);
    index[static_cast<unsigned char>(WORD_LETTERS[i] - 'A' + 'a')] = static_cast<int8_t>(i);
  }
  return index;
}();

bool TextAhead(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (Peek(i) != static_cast<unsigned char>(text[i])) return false;
  }
  return true;
}

// The longest keyword at the current position, which begins with the letter
// first; null when none matches.
const Keyword* KeywordAhead(int first) {
  const KeywordRange r = KEYWORD_RANGES[static_cast<size_t>(first) & 127];
  for (size_t i = r.first; i < static_cast<size_t>(r.first) + r.count; ++i) {
    if (TextAhead(KEYWORDS[i].text)) return &KEYWORDS[i];
  }
  return nullptr;
}

int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

int ScanLetter(int c) {
  if (const Keyword* k = KeywordAhead(c)) {
    TakeN(static_cast<int>(k->text.size()));
    return k->token;
  }
  int u = Upper(c);
  if (sAtLineStart && (u == 'O' || u == 'N')) {
    Take();
    return u == 'O' ? TOK_O : TOK_N;
  }
  switch (u) {
    case 'G': Take(); return TOK_G;
    case 'P': Take(); gLexValue.integer = WORD_P; return TOK_P;
    case 'L': Take(); gLexValue.integer = WORD_L; return TOK_L;
    case 'M': Take(); return TOK_M;
    default: break;
  }
  int index = WORD_INDEX[static_cast<size_t>(c)];
  if (index < 0) return BadCharacter();
  Take();
  gLexValue.integer = index;
  return TOK_WORD;
}

// ---- plain blocks, read whole (index pass) ----------------------------------------
//
// Most blocks of a program are words with plain numbers ("G1 X12.5 Y-3 F800").
// The index pass only counts them as blocks of the current program: their
// tokens and values are of no use to it, and tokenising them took a sixth of
// a plain program's run. PlainBlockEnd recognises such a block in the buffer
// by its characters alone, and GcLex_SkipPlainBlock steps over it with the
// bookkeeping its tokens and line end would have done.

bool sSkipPlainBlocks = true;

// What a character can be in a plain block.
enum PlainClass : uint8_t {
  PLAIN_OTHER = 0,
  PLAIN_BLANK,      // ' ', '\t'
  PLAIN_LINE_END,   // '\r', '\n'
  PLAIN_DIGIT,
  PLAIN_POINT,
  PLAIN_MINUS,
  PLAIN_LETTER,     // scans as a word (TOK_WORD, G, M, P, L) and begins no keyword
  PLAIN_LETTER_KW,  // scans as a word unless a keyword begins there
};

constexpr std::array<uint8_t, 256> PLAIN_CLASS = [] {
  std::array<uint8_t, 256> cls{};
  cls[' '] = cls['\t'] = PLAIN_BLANK;
  cls['\r'] = cls['\n'] = PLAIN_LINE_END;
  for (int c = '0'; c <= '9'; ++c) cls[static_cast<size_t>(c)] = PLAIN_DIGIT;
  cls['.'] = PLAIN_POINT;
  cls['-'] = PLAIN_MINUS;
  for (int c = 'A'; c <= 'z'; ++c) {
    const bool upper = c <= 'Z', lower = c >= 'a';
    if (!upper && !lower) continue;
    const int u = upper ? c : c - 'a' + 'A';
    // O and N are never plain: at a line start they scan as O and N.
    const bool word = u == 'G' || u == 'M' || u == 'P' || u == 'L' || WORD_INDEX[static_cast<size_t>(c)] >= 0;
    if (!word) continue;
    cls[static_cast<size_t>(c)] = KEYWORD_RANGES[static_cast<size_t>(c)].count > 0 ? PLAIN_LETTER_KW : PLAIN_LETTER;
  }
  return cls;
}();

PlainClass ClassOf(const char* p) { return static_cast<PlainClass>(PLAIN_CLASS[static_cast<unsigned char>(*p)]); }

// A keyword begins at p. The text from p is ended by a line feed, which no
// keyword holds, so the comparison stops there at the latest.
bool KeywordAt(const char* p) {
  const KeywordRange r = KEYWORD_RANGES[static_cast<unsigned char>(*p) & 127];
  for (size_t i = r.first; i < static_cast<size_t>(r.first) + r.count; ++i) {
    const std::string_view k = KEYWORDS[i].text;
    size_t n = 0;
    while (n < k.size() && p[n] == k[n]) ++n;
    if (n == k.size()) return true;
  }
  return false;
}

const char* SkipBlanks(const char* p) {
  while (ClassOf(p) == PLAIN_BLANK) ++p;
  return p;
}

// Where the plain block at p ends (its '\r' or '\n'), or null when the text
// from p to that line end is not one: one or more words, each a letter, an
// optional minus and a number (digits with an optional point, or a point and
// digits), blanks anywhere between them. Such a block parses as words with
// number values whatever its letters; anything else (comments, expressions,
// O, N, keywords, "1.2.3", a line end beyond the buffer) is left to the
// tokens. The line feed in the buffer stops every loop below, so they
// need no bounds checks.
const char* PlainBlockEnd(const char* p, const char* end) {
  if (std::memchr(p, '\n', static_cast<size_t>(end - p)) == nullptr) return nullptr;
  int words = 0;
  for (;;) {
    p = SkipBlanks(p);
    const PlainClass c = ClassOf(p);
    if (c == PLAIN_LINE_END) return words > 0 ? p : nullptr;
    if (c != PLAIN_LETTER && (c != PLAIN_LETTER_KW || KeywordAt(p))) return nullptr;
    p = SkipBlanks(p + 1);
    if (ClassOf(p) == PLAIN_MINUS) p = SkipBlanks(p + 1);
    const char* digits = p;
    while (ClassOf(p) == PLAIN_DIGIT) ++p;
    if (ClassOf(p) == PLAIN_POINT) {
      const char* fraction = ++p;
      while (ClassOf(p) == PLAIN_DIGIT) ++p;
      if (fraction == digits + 1 && p == fraction) return nullptr;  // a point alone
    } else if (p == digits) {
      return nullptr;  // no number
    }
    ++words;
  }
}

// ---- start conditions -----------------------------------------------------------

int ScanInitial(int c) {
  switch (c) {
    case '(':
      ForgetRecording();
      Take();
      sCondition = SC_COMMENT;
      return NO_TOKEN;
    case '/':
      if (Peek(1) == '*' || Peek(1) == '/') {
        ForgetRecording();
        sCondition = Peek(1) == '*' ? SC_COMMENT : SC_LINE_COMMENT;
        TakeN(2);
        return NO_TOKEN;
      }
      Take();
      return '/';
    case ';':
      ForgetRecording();
      Take();
      sCondition = SC_LINE_COMMENT;
      return NO_TOKEN;
    case '&':
    case '$':
      if (sSections && sAtLineStart && Peek(1) == c) {
        TakeN(2);
        sCondition = c == '&' ? SC_PARAM : SC_MSG;
        if (c == '$') Lang_SectionDirective(LANG_MSG_BEGIN, 0, {});
        return NO_TOKEN;
      }
      return BadCharacter();
    case '%':
      if (!sAtLineStart) return BadCharacter();
      Take();
      return TOK_PERCENT;
    case '.':
      if (!IsDigit(Peek(1))) return BadCharacter();
      return ScanNumber();
    case '#':
      Take();
      return TOK_HASH;
    case '=':
      if (Peek(1) == '=') {
        TakeN(2);
        return TOK_EQ;
      }
      Take();
      return '=';
    case '!':
      if (Peek(1) != '=') return BadCharacter();
      TakeN(2);
      return TOK_NE;
    case '>':
    case '<': {
      bool orEqual = Peek(1) == '=';
      TakeN(orEqual ? 2 : 1);
      if (c == '>') return orEqual ? TOK_GE : TOK_GT;
      return orEqual ? TOK_LE : TOK_LT;
    }
    case '+': case '-': case '*': case '[': case ']':
      Take();
      return c;
    case ',':
      Take();
      return TOK_COMMA;
    case '\r':
    case '\n':
      return EndOfBlock(TakeBlankRun());
    case ' ':
    case '\t': {  // one skip per character; a run of them counts the same
      const char* first = sIn.data + sIn.pos;
      Advance(RunLength(first, sIn.data + sIn.end, [](int b) { return b == ' ' || b == '\t'; }));
      return NO_TOKEN;
    }
    default:
      break;
  }
  if (IsDigit(c)) return ScanNumber();
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return ScanLetter(c);
  return BadCharacter();
}

// Line ends inside a comment count lines only: the block still ends at the
// comment's end, so its offsets stay those of its first line. A carriage
// return and line feed count once (line feeds are what is counted).
int ScanComment(int c) {
  if (c == ')' || (c == '*' && Peek(1) == '/')) {
    TakeN(c == ')' ? 1 : 2);
    sCondition = SC_INITIAL;
    // Words after the comment on its line are the same block, as posts and
    // other controls mean them: G1 X10 (FEED) Y20 is one move, not X then Y.
    while (Peek() == ' ' || Peek() == '\t') Take();
    if (!IsBlank(Peek()) && Peek() != LEX_EOF) return NO_TOKEN;
    return EndOfBlock(TakeBlankRun());
  }
  if (c == '\n') {
    Take();
    if (gCountDisplayLines == 1) {
      gLineCount = Conv_SatAddI32(gLineCount, 1);
      gDisplayLine = Conv_SatAddI32(gDisplayLine, 1);
    }
    return NO_TOKEN;
  }
  // The comment's text up to its next possible end or line feed in one step
  // (a macro's header comment is read at every call).
  const char* first = sIn.data + sIn.pos;
  Advance(1 + RunLength(first + 1, sIn.data + sIn.end, [](int b) { return b != ')' && b != '*' && b != '\n'; }));
  return NO_TOKEN;
}

// A lone carriage return followed by other text stays in the comment (the
// one-character skip rule comes first).
int ScanLineComment(int c) {
  if (c == '\n' || (c == '\r' && IsBlank(Peek(1)))) {
    sCondition = SC_INITIAL;
    return EndOfBlock(TakeBlankRun());
  }
  const char* first = sIn.data + sIn.pos;
  Advance(1 + RunLength(first + 1, sIn.data + sIn.end, [](int b) { return b != '\r' && b != '\n'; }));
  return NO_TOKEN;
}

void Directive(LangDirective d, double number) { Lang_SectionDirective(d, number, {}); }

// "#" digits at a line start selects a record or entry.
bool ScanSelect(LangDirective d) {
  if (!(sAtLineStart && IsDigit(Peek(1)))) return false;
  Take();
  Directive(d, TakeUnsignedNumber());
  return true;
}

// "-" plus a letter and a digit in lo..hi.
bool ScanDigitOption(char letter, int hi, LangDirective d) {
  int digit = Peek(2);
  if (Peek(1) != letter || digit < '0' || digit > '0' + hi) return false;
  TakeN(3);
  Directive(d, digit - '0');
  return true;
}

bool ScanParamDash() {
  if (ScanDigitOption('t', 4, LANG_PARAM_KIND) || ScanDigitOption('p', 4, LANG_PARAM_LEVEL) ||
      ScanDigitOption('a', 5, LANG_PARAM_AXIS)) {
    return true;
  }
  int c1 = Peek(1);
  int c2 = Peek(2);
  if (c1 == 'm' && IsDigit(c2)) {
    TakeN(2);
    Directive(LANG_PARAM_GROUP, TakeUnsignedNumber());
    return true;
  }
  if (c1 == 'm' && (TextAhead("-min=") || TextAhead("-max=")) && NumberAhead(5)) {
    LangDirective d = c2 == 'i' ? LANG_PARAM_MIN : LANG_PARAM_MAX;
    TakeN(5);
    Directive(d, TakeSignedNumber());
    return true;
  }
  if (c1 == 's' && c2 >= '1' && c2 <= '3') {
    TakeN(3);
    Directive(LANG_PARAM_TARGET, LANG_TARGET_NAME + (c2 - '1'));
    return true;
  }
  if (c1 == 'i' && c2 >= '0' && c2 <= '7') {
    TakeN(3);
    Directive(LANG_PARAM_TARGET, c2 - '0');
    return true;
  }
  return false;
}

int ScanParam(int c) {
  bool handled = false;
  switch (c) {
    case '&':
      if (Peek(1) == '&') {
        TakeN(2);
        TakeBlankRun();
        sCondition = SC_INITIAL;
        return NO_TOKEN;
      }
      break;
    case '"':
      if (sAtLineStart) Directive(LANG_PARAM_TARGET, LANG_TARGET_NONE);  // a text to read and drop
      Take();
      sText.clear();
      sCondition = SC_PARAM_TEXT;
      return NO_TOKEN;
    case '#':
      handled = ScanSelect(LANG_PARAM_SELECT);
      break;
    case '-':
      handled = ScanParamDash();
      break;
    case '=':
      if (NumberAhead(1)) {
        Take();
        Directive(LANG_PARAM_VALUE, TakeSignedNumber());
        handled = true;
      }
      break;
    default:
      break;
  }
  if (!handled) Take();  // skipped (a line feed too: sections ignore them)
  return NO_TOKEN;
}

int ScanMsg(int c) {
  bool handled = false;
  switch (c) {
    case '$':
      if (Peek(1) == '$') {
        TakeN(2);
        TakeBlankRun();
        sCondition = SC_INITIAL;
        return NO_TOKEN;
      }
      break;
    case '"':
      Take();
      sText.clear();
      sCondition = SC_MSG_TEXT;
      return NO_TOKEN;
    case '#':
      handled = ScanSelect(LANG_MSG_SELECT);
      break;
    case '-':
      handled = ScanDigitOption('t', 4, LANG_MSG_CLASS);
      break;
    case '=':
      if (NumberAhead(1)) {
        Take();
        Directive(LANG_MSG_CODE, TakeSignedNumber());
        handled = true;
      }
      break;
    default:
      break;
  }
  if (!handled) Take();
  return NO_TOKEN;
}

// Inside quotes every character but a line feed belongs to the text.
int ScanQuoted(int c, LangDirective store, StartCondition back) {
  Take();
  if (c == '"') {
    Lang_SectionDirective(store, 0, sText);
    sCondition = back;
  } else if (c != '\n' && sText.size() < LANG_TEXT_SCAN_MAX) {
    sText.push_back(static_cast<char>(c));
  }
  return NO_TOKEN;
}

int ScanOne(int c) {
  switch (sCondition) {
    case SC_INITIAL: return ScanInitial(c);
    case SC_COMMENT: return ScanComment(c);
    case SC_LINE_COMMENT: return ScanLineComment(c);
    case SC_PARAM: return ScanParam(c);
    case SC_PARAM_TEXT: return ScanQuoted(c, LANG_PARAM_TEXT, SC_PARAM);
    case SC_MSG: return ScanMsg(c);
    case SC_MSG_TEXT: return ScanQuoted(c, LANG_MSG_TEXT, SC_MSG);
  }
  return NO_TOKEN;
}

// ---- remembered blocks -----------------------------------------------------------
//
// A loop scans its lines again on every pass (END jumps back to its WHILE
// inside the buffer). A plain block (at a line start, no comment, no message,
// a following character in the buffer) is remembered by its file offset as
// the tokens it gave, with their values and end offsets; reaching that offset
// again at a block start replays them with the same offsets, values and line
// bookkeeping as a new scan. A remembered block is good only while the window
// holds the text it was scanned from: the same generation (no restart on the
// stream since, so no text read anew; a kept text keeps its generation from
// call to call, so a macro's blocks are scanned once, not at every call) and
// not yet dropped from the buffer's front. A seek, a comment, a message, the
// end of input or a block of more than REMEMBERED_TOKENS tokens leave it to
// the ordinary scan.

constexpr size_t REMEMBERED_WAYS = 4;
constexpr size_t REMEMBERED_BLOCKS = 64;  // four ways of 16 sets, by offset
static_assert(REMEMBERED_BLOCKS / REMEMBERED_WAYS == 1u << 4, "BlockSet takes the top 4 bits of the hash");
constexpr size_t REMEMBERED_TOKENS = 32;

struct RememberedToken {
  int token = 0;
  int32_t endOffset = 0;  // scanner offset after the token
  LexValue value;         // gLexValue after it (what the token sets of it)
};

struct RememberedBlock {
  int32_t offset = -1;  // -1: free, or being recorded
  uint64_t generation = 0;
  uint64_t serial = 0;    // new for every recording: the parser keys its compiled expressions by it
  uint64_t lastUse = 0;   // recorded or replayed last at this stamp
  uint32_t count = 0;  // tokens, the closing EOL included
  int lineFeeds = 0;   // of the closing EOL
  bool endAtLineStart = false;
  std::array<RememberedToken, REMEMBERED_TOKENS> tokens{};
};

std::array<RememberedBlock, REMEMBERED_BLOCKS> sBlocks;
RememberedBlock* sRecording = nullptr;
int32_t sRecordingOffset = 0;
const RememberedBlock* sReplaying = nullptr;
uint32_t sReplayNext = 0;
uint64_t sRecordings = 0;  // serials handed out
// The block and index of the token returned last, when a replay returned it;
// serial 0 when the scanner did.
uint64_t sLastReplayed = 0;
uint32_t sLastReplayedIndex = 0;

uint64_t sUses = 0;  // stamps for lastUse

// The ways of an offset's set in the current text. Several ways, because
// lines of one loop that share a set would otherwise push each other out on
// every pass and be scanned anew each time (offsets 110 and 184 of a
// ten-line loop did with one way; three lines of the macro benchmark's loop
// did with two, in some runs, as the generation moves the sets). The text's
// generation is in the hash, so a macro and the loop that calls it do not
// fight over the sets of the offsets they share.
RememberedBlock* BlockSet(int32_t offset) {
  const uint32_t key = static_cast<uint32_t>(offset) ^ static_cast<uint32_t>(sBufferGeneration * 0x9E3779B9u);
  const uint32_t h = key * 2654435761u;  // Fibonacci hashing: the top bits
  return &sBlocks[(h >> 28) * REMEMBERED_WAYS];
}

void ForgetRecording() {
  if (sRecording != nullptr) sRecording->offset = -1;
  sRecording = nullptr;
}

void StopBlockMemory() {
  ForgetRecording();
  sReplaying = nullptr;
  sLastReplayed = 0;
}

void NewBufferGeneration() {
  StopBlockMemory();
  SetRemember(false);
  SetHaveRemembered(false);
  sBufferGeneration = ++sGenerations;  // 64 bits: never wraps to an old one
}

// A block start on a line start in G-code, where the scanner offset is the
// file offset of the buffer position (GcLex_Reset alone sets it apart) and
// far from saturating.
bool AtRememberableStart() {
  return sBlockStartPending && sCondition == SC_INITIAL && sAtLineStart && !sSections &&
         (sIn.stream != nullptr || sIn.kept != nullptr) &&
         sIn.start >= 0 && sOffset >= 0 && sOffset < INT32_MAX / 2 &&
         sIn.start + static_cast<long>(sIn.pos) == sOffset;
}

bool Current(const RememberedBlock& b) {
  return b.offset >= 0 && b.generation == sBufferGeneration && b.offset >= sIn.start;
}

const RememberedBlock* RememberedAt(int32_t offset) {
  RememberedBlock* set = BlockSet(offset);
  for (size_t way = 0; way < REMEMBERED_WAYS; ++way) {
    RememberedBlock& b = set[way];
    if (b.offset == offset && Current(b)) {
      b.lastUse = ++sUses;
      return &b;
    }
  }
  return nullptr;
}

// A way that holds nothing current, else the one used longer ago.
void StartRecording() {
  RememberedBlock* set = BlockSet(sOffset);
  size_t way = 0;
  for (size_t w = 0; w < REMEMBERED_WAYS; ++w) {
    if (!Current(set[w])) {
      way = w;
      break;
    }
    if (set[w].lastUse < set[way].lastUse) way = w;
  }
  RememberedBlock& b = set[way];
  b.lastUse = ++sUses;
  b.offset = -1;
  b.generation = sBufferGeneration;
  b.count = 0;
  sRecording = &b;
  sRecordingOffset = sOffset;
}

void Record(int token) {
  RememberedBlock& b = *sRecording;
  if (token == TOK_EOF || b.count == REMEMBERED_TOKENS) {
    ForgetRecording();
    return;
  }
  b.tokens[b.count++] = {token, sOffset, gLexValue};
  if (token != TOK_EOL) return;
  sRecording = nullptr;
  // The blank run after the line end stopped at a character in the buffer,
  // not at the end of input (which a longer file would move).
  if (sIn.pos >= sIn.end) return;
  b.lineFeeds = sEolLineFeeds;
  b.endAtLineStart = sAtLineStart;
  b.offset = sRecordingOffset;
  b.serial = ++sRecordings;
  SetHaveRemembered(true);
}

// What scanning the token sets of gLexValue: both fields for a number, the
// word index for WORD, P and L, nothing for the rest.
void RestoreValue(int token, const LexValue& value) {
  switch (token) {
    case TOK_INT:
    case TOK_REAL:
      gLexValue = value;
      break;
    case TOK_WORD:
    case TOK_P:
    case TOK_L:
      gLexValue.integer = value.integer;
      break;
    default:
      break;
  }
}

int ReplayNext() {
  const RememberedBlock& b = *sReplaying;
  sLastReplayed = b.serial;
  sLastReplayedIndex = sReplayNext;
  const RememberedToken& t = b.tokens[sReplayNext++];
  sIn.pos = static_cast<size_t>(t.endOffset - sIn.start);
  sOffset = t.endOffset;
  RestoreValue(t.token, t.value);
  sAtLineStart = false;
  if (t.token != TOK_EOL) return t.token;
  sReplaying = nullptr;
  sAtLineStart = b.endAtLineStart;
  return EndOfBlock(b.lineFeeds);
}

inline int ScanToken() {
  for (;;) {
    int c = Peek();
    CaptureBlockStart();
    if (c == LEX_EOF) return EndOfInput();
    int token = ScanOne(c);
    if (token != NO_TOKEN) return token;
  }
}

int ScanRemembering() {
  if (sReplaying != nullptr) return ReplayNext();
  if (sRecording == nullptr && AtRememberableStart()) {
    if (const RememberedBlock* b = RememberedAt(sOffset)) {
      CaptureBlockStart();
      sReplaying = b;
      sReplayNext = 0;
      return ReplayNext();
    }
    if (sRemember) StartRecording();
  }
  sLastReplayed = 0;
  int token = ScanToken();
  if (sRecording != nullptr) Record(token);
  return token;
}

// ---- files: streams and kept texts ------------------------------------------------
//
// A library program is called again and again (a canned cycle once a hole),
// so the text of a library file stays in memory from the pass that read it
// (the start-up index) and a call reads it there: no open, no read, and its
// blocks replay their remembered tokens from the second call on. The text
// is compared with the file at its first use in every pass (GcLex_Close
// ends a pass): a file changed on disk is read anew, and its blocks are
// scanned anew, before a run uses it; within a pass the text read at its
// first use stays, so a run never mixes two versions of a macro. Kept texts
// take at most LEX_KEPT_TEXT_LIMIT bytes together (the shipped library is
// 10 KB); a file beyond that is streamed as any other.

constexpr size_t TEXT_READ_CHUNK = 16384;

struct KeptText {
  std::string text;          // the file's bytes, as read last
  LexFileStamp stamp;        // the file's stamp when they were read
  uint64_t generation = 0;   // of its remembered blocks
  uint64_t checkedPass = 0;  // the pass that last found them the file's
  bool tooLong = false;      // the file passed the limit then: streamed
};

std::unordered_map<std::string, std::unique_ptr<KeptText>> sKept;
size_t sKeptBytes = 0;
uint64_t sPass = 1;  // bumped by GcLex_Close
bool sKeepTexts = true;

bool DiskGone(std::string_view path) {
  return gUsbProgramDisk.load(std::memory_order_relaxed) == -1 && path.starts_with("/udisk");
}

void CloseStream(Stream& s) {
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
  s.path[0] = '\0';
}

void CloseAll() {
  StopBlockMemory();
  for (Stream& s : sStreams) CloseStream(s);
  sParked = nullptr;
  sIn = Input{};
}

// The scanner leaves the file it reads for another: a stream is parked for
// the way back (the one parked before is closed), a kept text stays kept.
void LeaveInput() {
  StopBlockMemory();
  if (sIn.stream != nullptr) {
    if (sParked != nullptr) CloseStream(*sParked);
    sParked = sIn.stream;
    sParked->parkedAt = sIn;
    sParked->generation = sBufferGeneration;
    sParked->haveRemembered = sHaveRemembered;
  }
  sIn = Input{};
}

void StartOnPath(const char* path) {
  Fmt_CopyTo(gLexFilePath, sizeof gLexFilePath, path != nullptr ? path : "");
  sOffset = 0;
  sCondition = SC_INITIAL;
}

// Back into the parked stream when it is the file asked for, as it was left.
bool RestoreParked() {
  if (sParked == nullptr || std::strcmp(sParked->path, gLexFilePath) != 0) return false;
  Stream* s = sParked;
  sParked = nullptr;
  if (DiskGone(gLexFilePath)) {  // opened anew, as the file would be without the parking
    CloseStream(*s);
    return false;
  }
  sIn = s->parkedAt;
  sIn.readFailed = false;
  StopBlockMemory();
  sBufferGeneration = s->generation;
  SetRemember(false);
  SetHaveRemembered(s->haveRemembered);
  sAtLineStart = true;
  sBlockStartPending = true;
  return true;
}

// gLexFilePath as a stream in a free slot: 1 open, 0 not.
int OpenStream() {
  Stream* s = &sStreams[0];
  if (s == sParked) s = &sStreams[1];
  CloseStream(*s);
  ++sFileOpens;
  // Programs, macros and language files alike: a FIFO or device at the
  // name would hold the thread, a link could make any file the program.
  s->file = File_OpenRegularStream(gLexFilePath);
  sIn = Input{};
  if (s->file != nullptr) {
    Fmt_CopyTo(s->path, sizeof s->path, gLexFilePath);
    sIn.stream = s;
  }
  RestartBuffer();
  return sIn.stream != nullptr ? 1 : 0;
}

enum class TextRead { Whole, Missing, TooLong, Failed };

// The whole of the open file f, at most limit bytes (a longer file is not
// read).
TextRead ReadOpenText(std::FILE* f, std::string& out, size_t limit) {
  if (std::fseek(f, 0, SEEK_END) != 0) return TextRead::Failed;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return TextRead::Failed;
  if (static_cast<unsigned long>(size) > limit) return TextRead::TooLong;
  out.clear();
  out.reserve(static_cast<size_t>(size) + 1);  // one more tells a file that grew
  for (;;) {
    if (out.size() > limit) return TextRead::TooLong;  // it grew since
    const size_t had = out.size();
    const size_t room = out.capacity() - had;  // the byte past the size asks for the end
    const size_t chunk = room > 0 ? room : TEXT_READ_CHUNK;
    out.resize(had + chunk);
    const size_t n = std::fread(out.data() + had, 1, chunk, f);
    out.resize(had + n);
    if (n == 0) break;
  }
  if (std::ferror(f) != 0) return TextRead::Failed;
  return out.size() > limit ? TextRead::TooLong : TextRead::Whole;
}

// Reads of a file that keeps changing while it is read, before it counts as
// unreadable.
constexpr int WHOLE_READ_TRIES = 3;

// The whole of gLexFilePath, at most limit bytes (a longer file is not read),
// and the stamp those bytes had: read again when the file changed meanwhile.
TextRead ReadText(std::string& out, LexFileStamp& stamp, size_t limit) {
  ++sFileOpens;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(File_OpenRegularStream(gLexFilePath), std::fclose);
  if (!f) return TextRead::Missing;
  for (int i = 0; i < WHOLE_READ_TRIES; ++i) {
    LexFileStamp after;
    if (!StampOfFile(f.get(), stamp)) return TextRead::Failed;
    const TextRead r = ReadOpenText(f.get(), out, limit);
    if (r != TextRead::Whole && r != TextRead::TooLong) return r;
    if (!StampOfFile(f.get(), after)) return TextRead::Failed;
    if (after == stamp) return r;
  }
  return TextRead::Failed;
}

void Forget(decltype(sKept)::iterator it) {
  if (sIn.kept == it->second.get()) {
    StopBlockMemory();
    sIn = Input{};
  }
  sKeptBytes -= it->second->text.size();
  sKept.erase(it);
}

// gLexFilePath from its kept text, read (or compared with the file) first
// when this pass has not: 1 open, 0 the file cannot be opened, -1 not kept
// (too long, or a read failed: the caller streams it, as it always did).
// For calls every plain block of it is recorded; the index pass reads it
// straight through (and steps over its plain blocks) as any file.
int OpenKept(bool forCalls) {
  auto it = sKept.find(gLexFilePath);
  KeptText* t = it != sKept.end() ? it->second.get() : nullptr;
  if (t != nullptr && t->checkedPass == sPass && t->tooLong) return -1;
  if (t == nullptr || t->checkedPass != sPass) {
    std::string text;
    LexFileStamp stamp;
    const size_t own = t != nullptr ? t->text.size() : 0;
    const TextRead r = ReadText(text, stamp, LEX_KEPT_TEXT_LIMIT - (sKeptBytes - own));
    if (r == TextRead::Missing || r == TextRead::Failed) {
      if (t != nullptr) Forget(it);
      return r == TextRead::Missing ? 0 : -1;
    }
    if (t == nullptr) t = sKept.emplace(gLexFilePath, std::make_unique<KeptText>()).first->second.get();
    t->checkedPass = sPass;
    t->stamp = stamp;
    t->tooLong = r == TextRead::TooLong;
    if (t->tooLong) text.clear();  // streamed in this pass; looked at again in the next
    if (t->generation == 0 || t->text != text) {
      t->generation = ++sGenerations;  // remembered blocks of an older text never replay
      sKeptBytes = sKeptBytes - t->text.size() + text.size();
      t->text = std::move(text);
    }
    if (t->tooLong) return -1;
  }
  sIn = Input{};
  sIn.data = t->text.data();
  sIn.end = t->text.size();
  sIn.streamEnded = true;
  sIn.kept = t;
  sIn.rememberKept = forCalls;
  StopBlockMemory();
  sBufferGeneration = t->generation;
  SetRemember(forCalls);  // called again and again: every plain block is worth its recording
  SetHaveRemembered(forCalls);
  sAtLineStart = true;
  sBlockStartPending = true;
  return 1;
}

// Seek inside a kept text: the window is the whole text; an offset beyond
// it (or the end, -1) reads nothing more, as a stream positioned there.
void SeekKept(int offset) {
  const KeptText& t = *sIn.kept;
  const long size = static_cast<long>(t.text.size());
  if (offset >= 0 && offset <= size) {
    sIn.data = t.text.data();
    sIn.start = 0;
    sIn.end = t.text.size();
    sIn.pos = static_cast<size_t>(offset);
  } else {
    sIn.data = NO_TEXT;
    sIn.start = offset < 0 ? -1 : offset;
    sIn.pos = sIn.end = 0;
  }
  SetRemember(sIn.rememberKept);
  sAtLineStart = true;
  sBlockStartPending = true;
  sOffset = offset < 0 ? -1 : offset;
}

}  // namespace

int GcLex_Open(const char* path) {
  CloseAll();
  StartOnPath(path);
  return OpenStream();
}

int GcLex_OpenKept(const char* path) {
  if (!sKeepTexts) return GcLex_Open(path);
  CloseAll();
  StartOnPath(path);
  const int kept = OpenKept(false);
  return kept >= 0 ? kept : OpenStream();
}

int GcLex_Switch(const char* path, bool keep) {
  if (!sKeepTexts) return GcLex_Open(path);
  LeaveInput();
  StartOnPath(path);
  if (RestoreParked()) return 1;
  const int kept = keep ? OpenKept(true) : -1;
  return kept >= 0 ? kept : OpenStream();
}

void GcLex_Close() {
  CloseAll();
  ++sPass;
  RestartBuffer();
}

void GcLex_ForgetKept(const char* path) {
  if (path == nullptr) {
    while (!sKept.empty()) Forget(sKept.begin());
    return;
  }
  if (auto it = sKept.find(path); it != sKept.end()) Forget(it);
}

void GcLex_SetKeptTexts(bool on) {
  sKeepTexts = on;
  if (!on) GcLex_ForgetKept(nullptr);
}

size_t GcLex_KeptBytes() { return sKeptBytes; }
uint64_t GcLex_FileOpens() { return sFileOpens; }

bool GcLex_HasInput() { return sIn.stream != nullptr || sIn.kept != nullptr; }

bool GcLex_ReadFailed() { return sIn.readFailed; }

bool GcLex_StampOf(const char* path, LexFileStamp* stamp) {
  struct stat st {};
  if (path == nullptr || ::stat(Path_Map(path).c_str(), &st) != 0) return false;
  *stamp = StampFrom(st);
  return true;
}

bool GcLex_InputVersion(LexFileStamp* stamp, uint64_t* generation) {
  if (sIn.kept != nullptr) {
    *stamp = sIn.kept->stamp;
    *generation = sIn.kept->generation;
    return true;
  }
  *generation = 0;
  return sIn.stream != nullptr && StampOfFile(sIn.stream->file, *stamp);
}

uint64_t GcLex_KeptGeneration(const char* path) {
  const auto it = sKept.find(path != nullptr ? path : "");
  return it != sKept.end() && !it->second->tooLong ? it->second->generation : 0;
}

bool GcLex_WatchInput(const LexFileStamp& expected, void (*tripped)()) {
  if (sIn.stream == nullptr) return !sIn.changed;
  // Watched so far (a stream parked for a call and back): every read of it
  // was looked at, so the way back costs no look.
  if (sIn.watched && sIn.expected == expected) {
    sIn.tripped = tripped;
    return !sIn.changed;
  }
  sIn.watched = true;
  sIn.expected = expected;
  sIn.tripped = tripped;
  return !WatchTripped(false);
}

bool GcLex_InputChanged() { return sIn.changed; }

int GcLex_Scan() {
  return sMemoryActive ? ScanRemembering() : ScanToken();
}

namespace {
const char* sPlainLineEnd = nullptr;  // of the block GcLex_PlainBlock read
LexValue sPlainLastValue;
}  // namespace

int GcLex_PlainBlock(PlainWord* words) {
  if (sMemoryActive || sSections || sCondition != SC_INITIAL || !sBlockStartPending || sIn.pos >= sIn.end) return 0;
  const char* p = sIn.data + sIn.pos;
  // Most blocks that are not plain show it at their first character (an
  // assignment, a keyword's letter, a comment, a label): they cost no look
  // for the line end (a macro's loop ran 12 % slower with it).
  const PlainClass first = ClassOf(p);
  if (first != PLAIN_LETTER && first != PLAIN_LETTER_KW && first != PLAIN_BLANK) return 0;
  const char* lineEnd = PlainBlockEnd(p, sIn.data + sIn.end);
  if (lineEnd == nullptr) return 0;
  // The block's shape is known: words of a letter, blanks, an optional
  // minus, blanks and a number, blanks between them, up to lineEnd.
  int n = 0;
  LexValue last;
  for (p = SkipBlanks(p); p != lineEnd; p = SkipBlanks(p)) {
    if (n == LEX_PLAIN_WORDS_MAX) return 0;
    PlainWord& w = words[n++];
    const int c = static_cast<unsigned char>(*p);
    switch (Upper(c)) {
      case 'G': w = {TOK_G, 0, 0}; break;
      case 'M': w = {TOK_M, 0, 0}; break;
      case 'P': w = {TOK_P, WORD_P, 0}; break;
      case 'L': w = {TOK_L, WORD_L, 0}; break;
      default: w = {TOK_WORD, WORD_INDEX[static_cast<size_t>(c)], 0}; break;
    }
    p = SkipBlanks(p + 1);
    const bool negative = *p == '-';
    if (negative) p = SkipBlanks(p + 1);
    const char* digits = p;
    while (IsDigit(*p)) ++p;
    const bool real = *p == '.';
    if (real) {
      ++p;
      while (IsDigit(*p)) ++p;
    }
    last.real = NumberValue(digits, p);
    last.integer = real ? 0 : Conv_TruncI32(last.real, 0);
    if (!std::isfinite(last.real)) return 0;  // the parse reports it
    w.value = negative ? -last.real : last.real;
  }
  CaptureBlockStart();
  sPlainLineEnd = lineEnd;
  sPlainLastValue = last;
  return n;
}

void GcLex_EndPlainBlock() {
  Advance(static_cast<size_t>(sPlainLineEnd - (sIn.data + sIn.pos)));
  gLexValue = sPlainLastValue;
  EndOfBlock(TakeBlankRun());
}

bool GcLex_SkipPlainBlock() {
  if (!sSkipPlainBlocks || sMemoryActive || sSections || sCondition != SC_INITIAL || !sBlockStartPending) return false;
  const char* first = sIn.data + sIn.pos;
  const char* lineEnd = PlainBlockEnd(first, sIn.data + sIn.end);
  if (lineEnd == nullptr) return false;
  CaptureBlockStart();
  Advance(static_cast<size_t>(lineEnd - first));
  EndOfBlock(TakeBlankRun());
  return true;
}

void GcLex_SetPlainBlockSkipping(bool on) { sSkipPlainBlocks = on; }

uint64_t GcLex_ReplayedBlock(uint32_t* index) {
  if (!sMemoryActive || sLastReplayed == 0) return 0;
  *index = sLastReplayedIndex;
  return sLastReplayed;
}

bool GcLex_ReplayFrom(uint64_t block, uint32_t index) {
  if (sReplaying == nullptr || sReplaying->serial != block || sLastReplayed != block || index <= sLastReplayedIndex ||
      index >= sReplaying->count) {
    return false;
  }
  sReplayNext = index;
  return true;
}

int GcLex_ScanLanguage() {
  sSections = true;
  int token = GcLex_Scan();
  sSections = false;
  return token;
}

int GcLex_Wrap() { return 1; }

void GcLex_Seek(int offset) {
  ++sSeekCount;
  StopBlockMemory();
  if (DiskGone(gLexFilePath)) {
    // The run's disk has gone: read on at the end of error.nc, so the parse
    // ends cleanly and later messages name that file.
    if (GcLex_Open(ERROR_FILE_PATH) == 0) return;  // no stream: end of input
    offset = -1;
  }
  if (sIn.kept != nullptr) {
    SeekKept(offset);
    return;
  }
  if (sIn.stream != nullptr && offset >= 0 && sIn.start >= 0 && offset >= sIn.start &&
      offset <= sIn.start + static_cast<long>(sIn.end)) {
    // Inside what has been read: the stream stays where it is.
    if (offset < sIn.start + static_cast<long>(sIn.pos)) SetRemember(true);
    sIn.pos = static_cast<size_t>(offset - sIn.start);
    sAtLineStart = true;
    sBlockStartPending = true;
    sOffset = offset;
    return;
  }
  RestartBuffer();
  if (sIn.stream == nullptr) {
    sOffset = offset < 0 ? -1 : offset;
    return;
  }
  if (offset < 0) {
    sOffset = -1;
    sIn.start = -1;
    std::fseek(sIn.stream->file, 0, SEEK_END);
  } else {
    sOffset = offset;
    sIn.start = offset;
    std::fseek(sIn.stream->file, offset, SEEK_SET);
  }
}

int GcLex_Offset() { return sOffset; }

void GcLex_Reset() {
  StopBlockMemory();
  sOffset = 0;
  sCondition = SC_INITIAL;
  sBlockStartPending = true;
}

int GcLex_BlockStartLine() { return sBlockStartLine; }
int GcLex_BlockStartOffset() { return sBlockStartOffset; }
uint32_t GcLex_SeekCount() { return sSeekCount; }
