// The scanner's plain-block path: blocks of words with plain numbers read
// whole from the window, without tokens (the index pass steps over them, the
// execute pass runs their words).
#include "interp/parse/plain_blocks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "interp/exec/block_state.h"
#include "interp/parse/scanner.h"
#include "interp/parse/scanner_internal.h"
#include "platform/convert.h"

namespace lex {
namespace {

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

const char* sPlainLineEnd = nullptr;  // of the block GcLex_PlainBlock read
LexValue sPlainLastValue;

}  // namespace
}  // namespace lex

using namespace lex;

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
