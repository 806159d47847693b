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
// a plain program's run. ReadPlainBlock recognises such a block in the buffer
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

// What a plain block's letter scans as: its token and the index its token
// sets of gLexValue.integer (G and M: none, 0).
struct PlainLetter {
  int16_t token = 0;
  int8_t index = 0;
};

constexpr std::array<PlainLetter, 256> PLAIN_LETTERS = [] {
  std::array<PlainLetter, 256> letters{};
  for (int c = 0; c < 128; ++c) {
    if (PLAIN_CLASS[static_cast<size_t>(c)] != PLAIN_LETTER && PLAIN_CLASS[static_cast<size_t>(c)] != PLAIN_LETTER_KW) {
      continue;
    }
    PlainLetter& l = letters[static_cast<size_t>(c)];
    switch (Upper(c)) {
      case 'G': l = {static_cast<int16_t>(TOK_G), 0}; break;
      case 'M': l = {static_cast<int16_t>(TOK_M), 0}; break;
      case 'P': l = {static_cast<int16_t>(TOK_P), static_cast<int8_t>(WORD_P)}; break;
      case 'L': l = {static_cast<int16_t>(TOK_L), static_cast<int8_t>(WORD_L)}; break;
      default: l = {static_cast<int16_t>(TOK_WORD), WORD_INDEX[static_cast<size_t>(c)]}; break;
    }
  }
  return letters;
}();

// The second characters of the keywords that begin with each character, as
// a 128-bit set: most letters of a plain block ("G1", "M3") are followed by
// no keyword's second character and need no comparison with the keywords
// (the comparisons took a fifth of the plain blocks' reading).
struct SecondSet {
  uint64_t low = 0;
  uint64_t high = 0;
};

constexpr std::array<SecondSet, 128> KEYWORD_SECONDS = [] {
  std::array<SecondSet, 128> sets{};
  for (const Keyword& k : KEYWORDS) {
    SecondSet& s = sets[static_cast<unsigned char>(k.text[0])];
    const unsigned second = static_cast<unsigned char>(k.text[1]);
    (second < 64 ? s.low : s.high) |= uint64_t{1} << (second & 63);
  }
  return sets;
}();

// A keyword begins at p, which holds one's first character and second (see
// KeywordAt). The text from p is ended by a line feed, which no keyword
// holds, so the comparison stops there at the latest.
bool KeywordFrom(const char* p) {
  const unsigned first = static_cast<unsigned char>(p[0]) & 127;
  const KeywordRange r = KEYWORD_RANGES[first];
  for (size_t i = r.first; i < static_cast<size_t>(r.first) + r.count; ++i) {
    const std::string_view k = KEYWORDS[i].text;
    size_t n = 0;
    while (n < k.size() && p[n] == k[n]) ++n;
    if (n == k.size()) return true;
  }
  return false;
}

// A keyword begins at p: mostly answered by the second character alone.
inline bool KeywordAt(const char* p) {
  const unsigned first = static_cast<unsigned char>(p[0]) & 127;
  const unsigned second = static_cast<unsigned char>(p[1]);
  if (second >= 128) return false;
  const SecondSet& s = KEYWORD_SECONDS[first];
  if ((((second < 64 ? s.low : s.high) >> (second & 63)) & 1) == 0) return false;
  return KeywordFrom(p);
}

const char* SkipBlanks(const char* p) {
  while (ClassOf(p) == PLAIN_BLANK) ++p;
  return p;
}

// The plain block at p, read in one pass: where it ends (its '\r' or '\n'),
// or null when the text from p to that line end is not one: one or more
// words, each a letter, an optional minus and a number (digits with an
// optional point, or a point and digits), blanks anywhere between them. Such
// a block parses as words with number values whatever its letters; anything
// else (comments, expressions, O, N, keywords, "1.2.3") is left to the
// tokens. The caller has seen a line feed in the buffer at or after p: it
// stops every loop below, so they need no bounds checks.
//
// With kRead the words go to words[] with their values (null, nothing
// kept, past LEX_PLAIN_WORDS_MAX words or at a number that is not finite:
// the parse reports it) and *last is what the last number's token sets of
// gLexValue. Each number is converted as NumberValue converts its text: up
// to 15 digits they make an integer below 2^53, exact in a double, and the
// one division by the power of ten of its fraction digits rounds the exact
// quotient once; longer texts go to NumberValue itself.
template <bool kRead>
const char* ReadPlainBlock(const char* p, PlainWord* words, int* count, LexValue* last) {
  int n = 0;
  bool lastReal = false;
  for (;;) {
    p = SkipBlanks(p);
    const PlainClass c = ClassOf(p);
    if (c == PLAIN_LINE_END) {
      if (n == 0) return nullptr;
      if constexpr (kRead) {
        *count = n;
        last->integer = lastReal ? 0 : Conv_TruncI32(last->real, 0);
      }
      return p;
    }
    if (c != PLAIN_LETTER && (c != PLAIN_LETTER_KW || KeywordAt(p))) return nullptr;
    const PlainLetter letter = PLAIN_LETTERS[static_cast<unsigned char>(*p)];
    p = SkipBlanks(p + 1);
    const bool negative = ClassOf(p) == PLAIN_MINUS;
    if (negative) p = SkipBlanks(p + 1);
    const char* digits = p;
    uint64_t value = 0;  // of the digits, while there are at most 15
    while (ClassOf(p) == PLAIN_DIGIT) {
      if constexpr (kRead) value = value * 10 + static_cast<unsigned>(*p - '0');
      ++p;
    }
    const char* point = p;
    const bool real = ClassOf(p) == PLAIN_POINT;
    if (real) {
      ++p;
      while (ClassOf(p) == PLAIN_DIGIT) {
        if constexpr (kRead) value = value * 10 + static_cast<unsigned>(*p - '0');
        ++p;
      }
      if (point == digits && p == point + 1) return nullptr;  // a point alone
    } else if (p == digits) {
      return nullptr;  // no number
    }
    if constexpr (kRead) {
      if (n == LEX_PLAIN_WORDS_MAX) return nullptr;
      const size_t fraction = real ? static_cast<size_t>(p - point - 1) : 0;
      const size_t figures = static_cast<size_t>(point - digits) + fraction;
      double v = 0;
      if (figures <= 15) {
        v = static_cast<double>(value) / EXACT_POWERS_OF_TEN[fraction];
      } else {
        v = NumberValue(digits, p);
        if (!std::isfinite(v)) return nullptr;
      }
      last->real = v;
      lastReal = real;
      words[n] = {letter.token, letter.index, negative ? -v : v};
    }
    ++n;
  }
}

// Consumes the block up to its line end (at lineEnd in the window) and the
// blank run after it, with their bookkeeping. Mostly the run is the one line
// feed, and the next block begins right after it.
void TakeLineEnd(const char* lineEnd) {
  const char* const last = sIn.data + sIn.end;
  if (*lineEnd == '\n' && lineEnd + 1 < last && !IsBlank(static_cast<unsigned char>(lineEnd[1]))) {
    Advance(static_cast<size_t>(lineEnd + 1 - (sIn.data + sIn.pos)));
    sAtLineStart = true;
    EndOfBlock(1);
    return;
  }
  Advance(static_cast<size_t>(lineEnd - (sIn.data + sIn.pos)));
  EndOfBlock(TakeBlankRun());
}

const char* sPlainLineEnd = nullptr;  // of the block GcLex_PlainBlock read
LexValue sPlainLastValue;

// Where the window's last line feed was seen (an index into sIn.data). A
// plain block is read only where a line feed follows it in the window;
// searching for one at every block cost a tenth of the reading, and the last
// one of the window answers for every block before it. The index is taken
// only while it is still a line feed of the unread window: a refill, a seek
// or another file moves the text under it, and it is looked for again.
size_t sLastLineFeed = 0;

bool LineFeedAhead() {
  if (sLastLineFeed >= sIn.pos && sLastLineFeed < sIn.end && sIn.data[sLastLineFeed] == '\n') return true;
  const void* found = memrchr(sIn.data + sIn.pos, '\n', sIn.end - sIn.pos);
  if (found == nullptr) return false;
  sLastLineFeed = static_cast<size_t>(static_cast<const char*>(found) - sIn.data);
  return true;
}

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
  if (!LineFeedAhead()) return 0;
  int n = 0;
  LexValue last;
  const char* lineEnd = ReadPlainBlock<true>(p, words, &n, &last);
  if (lineEnd == nullptr) return 0;
  CaptureBlockStart();
  sPlainLineEnd = lineEnd;
  sPlainLastValue = last;
  return n;
}

void GcLex_EndPlainBlock() {
  gLexValue = sPlainLastValue;
  TakeLineEnd(sPlainLineEnd);
}

bool GcLex_SkipPlainBlock() {
  if (!sSkipPlainBlocks || sMemoryActive || sSections || sCondition != SC_INITIAL || !sBlockStartPending) return false;
  const char* first = sIn.data + sIn.pos;
  if (!LineFeedAhead()) return false;
  const char* lineEnd = ReadPlainBlock<false>(first, nullptr, nullptr, nullptr);
  if (lineEnd == nullptr) return false;
  CaptureBlockStart();
  TakeLineEnd(lineEnd);
  return true;
}

void GcLex_SetPlainBlockSkipping(bool on) { sSkipPlainBlocks = on; }
