// G-code scanner, the lexer: reads one program (or language) file as tokens,
// longest match first and the earlier rule on a tie, and keeps the block
// bookkeeping (block offsets, line counters) that jumps, calls, labels and
// messages use. Its streams live here too; the plain-block path
// (plain_blocks.cpp), the remembered blocks (remembered_blocks.cpp) and the
// kept library texts (kept_texts.cpp) share its window (scanner_internal.h).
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
#include <string>

#include "core/periph/usb_disk.h"
#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/parse/kept_texts.h"
#include "interp/parse/lang_file.h"
#include "interp/parse/scanner_internal.h"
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

namespace lex {

Input sIn;
int sOffset = 0;
StartCondition sCondition = SC_INITIAL;
bool sAtLineStart = true;
bool sSections = false;
bool sBlockStartPending = true;
int sBlockStartLine = 0;
int sBlockStartOffset = 0;
int sEolLineFeeds = 0;
uint64_t sFileOpens = 0;

namespace {

// A quoted language text is kept up to this length; the loader keeps less.
constexpr size_t LANG_TEXT_SCAN_MAX = 1024;
constexpr const char* ERROR_FILE_PATH = "/mnt/nand1-1/error.nc";

// The file being read and the one a call or return left (at most one).
std::array<Stream, 2> sStreams;
Stream* sParked = nullptr;
std::string sText;       // quoted language text being collected
std::string sNumber;     // digits of the number being scanned
uint32_t sSeekCount = 0;

}  // namespace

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

namespace {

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

}  // namespace

int PeekRefill(size_t k) {
  while (sIn.pos + k >= sIn.end) {
    if (!Refill()) return LEX_EOF;
  }
  return static_cast<unsigned char>(sIn.data[sIn.pos + k]);
}

namespace {

// Line counters saturate instead of wrapping on absurdly long files.
void TakeN(int n) {
  for (int i = 0; i < n; ++i) Take();
}

// Length of the run of characters in [first, last) that pred accepts.
template <class Pred>
size_t RunLength(const char* first, const char* last, Pred pred) {
  const char* p = first;
  while (p < last && pred(static_cast<unsigned char>(*p))) ++p;
  return static_cast<size_t>(p - first);
}
}  // namespace

// Consumes [ \t\r\n]*; returns the line feeds among them. The run in the
// buffer is counted in one step (it ends every block, a line feed mostly:
// taking it a character at a time cost a twentieth of a plain program's
// reading); only a run that reaches the buffer's end reads on.
int TakeBlankRun() {
  int lineFeeds = 0;
  for (;;) {
    const char* const first = sIn.data + sIn.pos;
    const char* const last = sIn.data + sIn.end;
    const char* p = first;
    while (p < last && IsBlank(static_cast<unsigned char>(*p))) {
      lineFeeds += *p == '\n';
      ++p;
    }
    if (p != first) {
      Advance(static_cast<size_t>(p - first));
      sAtLineStart = p[-1] == '\n';
    }
    if (p != last || Peek() == LEX_EOF) return lineFeeds;
  }
}


namespace {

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

}  // namespace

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
namespace {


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

// ---- start conditions -----------------------------------------------------------

int ScanInitial(int c) {
  switch (c) {
    case '(':
      Take();
      sCondition = SC_COMMENT;
      return NO_TOKEN;
    case '/':
      if (Peek(1) == '*' || Peek(1) == '/') {
        sCondition = Peek(1) == '*' ? SC_COMMENT : SC_LINE_COMMENT;
        TakeN(2);
        return NO_TOKEN;
      }
      Take();
      return '/';
    case ';':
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
    // Counted here, not by the block's end: a block with such a comment is
    // not remembered (its replay would count them at its end).
    ForgetRecording();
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

}  // namespace

int ScanToken() {
  ++sCounts.scanned;
  for (;;) {
    int c = Peek();
    CaptureBlockStart();
    if (c == LEX_EOF) return EndOfInput();
    int token = ScanOne(c);
    if (token != NO_TOKEN) return token;
  }
}

// ---- streams ----------------------------------------------------------------------

bool DiskGone(std::string_view path) {
  return gUsbProgramDisk.load(std::memory_order_relaxed) == -1 && path.starts_with("/udisk");
}

namespace {

void CloseStream(Stream& s) {
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
  s.path[0] = '\0';
}

}  // namespace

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
}  // namespace lex

using namespace lex;

int GcLex_Open(const char* path) {
  CloseAll();
  StartOnPath(path);
  return OpenStream();
}

void GcLex_Close() {
  CloseAll();
  NextKeptPass();
  RestartBuffer();
}

uint64_t GcLex_FileOpens() { return sFileOpens; }

bool GcLex_HasInput() { return sIn.stream != nullptr || sIn.kept != nullptr; }

bool GcLex_ReadFailed() { return sIn.readFailed; }

bool GcLex_StampOf(const char* path, LexFileStamp* stamp) {
  struct stat st {};
  if (path == nullptr || ::stat(Path_Map(path).c_str(), &st) != 0) return false;
  *stamp = StampFrom(st);
  return true;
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
