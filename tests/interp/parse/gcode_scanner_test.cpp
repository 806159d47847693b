// Scanner: the token rules with their tie-breaks, the block bookkeeping that
// jumps and resumes rely on, the language sections, and the switch to
// error.nc when the run's USB disk has gone.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/periph/usb_disk.h"
#include "interp/exec/executor.h"
#include "interp/parse/plain_blocks.h"
#include "platform/convert.h"
#include "tests/fakes/fake_lang_file.h"
#include "tests/interp/parse/gcode_fixture.h"

// Found by argument-dependent lookup from the vector comparison.
bool operator==(const LangCall& a, const LangCall& b) {
  return a.directive == b.directive && a.number == b.number && a.text == b.text;
}

std::ostream& operator<<(std::ostream& os, const LangCall& c) {
  return os << "{" << c.directive << ", " << c.number << ", \"" << c.text << "\"}";
}

namespace {

std::string TokenName(int token, const LexValue& v) {
  constexpr std::string_view letters = "XYZABCIJKRLHPQDFST";
  switch (token) {
    case TOK_EOL: return "EOL";
    case TOK_O: return "O";
    case TOK_N: return "N";
    case TOK_G: return "G";
    case TOK_M: return "M";
    case TOK_PERCENT: return "%";
    case TOK_WORD: return "WORD " + std::string(1, letters[static_cast<size_t>(v.integer)]);
    case TOK_INT: return "INT " + std::to_string(v.integer);
    case TOK_REAL: return "REAL " + std::to_string(v.real).substr(0, 4);
    case TOK_HASH: return "#";
    case TOK_COMMA: return ",";
    case TOK_SIN: return "SIN";
    case TOK_SQRT: return "SQRT";
    case TOK_GOTO: return "GOTO";
    case TOK_IF: return "IF";
    case TOK_WHILE: return "WHILE";
    case TOK_DO: return "DO";
    case TOK_END: return "END";
    case TOK_EQ: return "EQ";
    case TOK_NE: return "NE";
    case TOK_GT: return "GT";
    case TOK_LT: return "LT";
    case TOK_GE: return "GE";
    case TOK_LE: return "LE";
    case TOK_CALL: return "CALL";
    case TOK_P: return "P " + std::to_string(v.integer);
    case TOK_L: return "L " + std::to_string(v.integer);
    case TOK_M99: return "M99";
    default: return std::string(1, static_cast<char>(token));
  }
}

class ScannerTest : public GcodeTest {
 protected:
  void SetUp() override {
    GcodeTest::SetUp();
    gLangCalls.clear();
    gUsbProgramDisk = 0;
  }

  std::vector<std::string> Tokens() {
    std::vector<std::string> out;
    for (int t = GcLex_Scan(); t != TOK_EOF; t = GcLex_Scan()) out.push_back(TokenName(t, gLexValue));
    return out;
  }
};

struct TokenCase {
  const char* text;
  std::vector<std::string> tokens;
  std::vector<int> alarms;  // message 21 per character no rule takes
};

TEST_F(ScannerTest, TokenTable) {
  const std::vector<TokenCase> cases = {
      {"G1(x)G2", {"G", "INT 1", "G", "INT 2"}, {}},                           // words after a comment: the same block
      {"G1(x)\nG2", {"G", "INT 1", "EOL", "G", "INT 2"}, {}},                 // a comment at the line end ends the block
      {"(a */ b)", {"WORD B"}, {21}},                                         // either closer ends either comment
      {"(a (b) c)", {"WORD C"}, {21}},                                        // no nesting
      {"M980", {"CALL", "INT 0"}, {}},
      {"M990", {"M99", "INT 0"}, {}},
      {"M 98", {"M", "INT 98"}, {}},
      {"g65 m98 m99", {"CALL", "CALL", "M99"}, {}},
      {"sin", {"WORD S", "WORD I"}, {21}},                                     // functions are upper case
      {"1e5", {"INT 1", "INT 5"}, {21}},
      {"12. .5 -5", {"REAL 12.0", "REAL 0.50", "-", "INT 5"}, {}},
      {"GE LT DO IF GOTO END NE", {"GE", "LT", "DO", "IF", "GOTO", "END", "NE"}, {}},
      {"GX LX DX", {"G", "WORD X", "L 10", "WORD X", "WORD D", "WORD X"}, {}},
      {"== != >= <= > < =", {"EQ", "NE", "GE", "LE", "GT", "LT", "="}, {}},
      {"#[1],*/+", {"#", "[", "INT 1", "]", ",", "*", "/", "+"}, {}},
      {"p1 x2", {"P 12", "INT 1", "WORD X", "INT 2"}, {}},
      {"N1 O2\n%\nO3 N4", {"N", "INT 1", "INT 2", "EOL", "%", "EOL", "O", "INT 3", "INT 4"}, {21, 21}},
      {"G1\n N1", {"G", "INT 1", "EOL", "INT 1"}, {21}},                        // indented N: not at a line start
      {"E U V W @", {}, {21, 21, 21, 21, 21}},
      {"; note\nG0 // x\rY\n", {"EOL", "G", "INT 0", "EOL"}, {}},               // a lone CR stays in the comment
      {"G1\rX1", {"G", "INT 1", "EOL", "WORD X", "INT 1"}, {}},
      {"&&\n$$", {"EOL"}, {21, 21, 21, 21}},                                 // sections only in language files
      {"", {}, {}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text);
    gRaisedAlarms.clear();
    Open(c.text);
    EXPECT_EQ(Tokens(), c.tokens);
    EXPECT_EQ(AlarmCodes(), c.alarms);
  }
}

TEST_F(ScannerTest, BadCharacterNamesTheBlocksLineAndStart) {
  Open("G0\n\nX1 Y2 E\n");
  Tokens();
  ASSERT_EQ(gRaisedAlarms.size(), 1u);
  EXPECT_EQ(gRaisedAlarms[0].line, 2);
  EXPECT_EQ(gRaisedAlarms[0].offset, 4);
  EXPECT_EQ(gRaisedAlarms[0].path, TEST_PROGRAM);
}

TEST_F(ScannerTest, IntegersBeyondInt32KeepTheirExactValue) {
  Open("4294967296");
  ASSERT_EQ(GcLex_Scan(), TOK_INT);
  EXPECT_EQ(gLexValue.real, 4294967296.0);
  EXPECT_EQ(gLexValue.integer, INT32_MAX);
}

// ---- number values ---------------------------------------------------------------

// A number's value is the double strtod reads from its text, bit for bit
// (std::bit_cast: -0.0 and 0.0 differ, and NaN never appears).
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
uint64_t StrtodBits(const std::string& text) { return Bits(std::strtod(text.c_str(), nullptr)); }

// The dialect's number forms: digits, "12.", ".5", no sign, no exponent.
const std::vector<std::string> NUMBER_LITERALS = {
    "0", "0.", ".0", "5.", ".5", "0.1", "0.010", "2.675", "0.3", "1.005", "100000", "123.456",
    "999999999999999",       // 15 digits
    "999999999999999.9",     // 16
    "0.000000000000001",     // 15 after the point
    "0.0000000000000001",    // 16
    "9007199254740993",      // 2^53 + 1: halfway, rounds to even (2^53)
    "9007199254740995",      // halfway, rounds up to even
    "9007199254740993.0000000000000000001",  // just above halfway: rounds up
    "0.1000000000000000055511151231257827",  // the double nearest 0.1, written out
    "3.14159265358979323846264338327950288419716939937510",
    "2147483647", "2147483648", "4294967296", "18446744073709551616", "00000000000000000000001.5",
    "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
    "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
    "8508455133942304583236903222948165808153537343665913519913467279014950898407843990712108883712", // DBL_MAX
    std::string(309, '9'),             // beyond DBL_MAX: infinity
    "0." + std::string(307, '0') + "22250738585072014",  // DBL_MIN
    "0." + std::string(323, '0') + "5",                  // rounds to the least denormal
    "0." + std::string(340, '0') + "1",                  // underflows to 0
};

// A random literal: up to 24 digits before the point and 24 after, with the
// point left out, trailing or leading.
std::string RandomLiteral(std::mt19937& rng) {
  auto digits = [&](unsigned n) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
    return s;
  };
  switch (rng() % 4) {
    case 0: return digits(1 + rng() % 24);
    case 1: return digits(1 + rng() % 24) + ".";
    case 2: return "." + digits(1 + rng() % 24);
    default: return digits(1 + rng() % 24) + "." + digits(1 + rng() % 24);
  }
}

TEST_F(ScannerTest, NumbersReadAsStrtodReadsThem) {
  std::vector<std::string> literals = NUMBER_LITERALS;
  std::mt19937 rng(53);
  for (int i = 0; i < 100000; ++i) literals.push_back(RandomLiteral(rng));
  // Words between numbers, both line ends, and far more than one buffer of
  // text, so that numbers straddle every refill.
  std::string text;
  for (size_t i = 0; i < literals.size(); ++i) text += "X" + literals[i] + (i % 7 == 0 ? "\n" : " ");
  Open(text);
  size_t next = 0;
  for (int t = GcLex_Scan(); t != TOK_EOF; t = GcLex_Scan()) {
    if (t != TOK_INT && t != TOK_REAL) continue;
    ASSERT_LT(next, literals.size());
    const std::string& literal = literals[next++];
    ASSERT_EQ(t, literal.find('.') == std::string::npos ? TOK_INT : TOK_REAL) << literal;
    ASSERT_EQ(Bits(gLexValue.real), StrtodBits(literal)) << literal;
  }
  EXPECT_EQ(next, literals.size());
  EXPECT_TRUE(gRaisedAlarms.empty());
}

// A plain block's numbers are read in the pass that finds the block plain,
// not from their tokens: the same doubles, bit for bit, a minus before one
// negating it, and after the block gLexValue as its last number's token set
// it. A number past the double range leaves the block to the tokens.
TEST_F(ScannerTest, PlainBlockNumbersReadAsStrtodReadsThem) {
  std::vector<std::string> literals = NUMBER_LITERALS;
  std::mt19937 rng(61);
  for (int i = 0; i < 20000; ++i) literals.push_back(RandomLiteral(rng));
  std::string text;
  struct Word {
    std::string literal;
    bool negative;
  };
  std::vector<std::vector<Word>> blocks;
  for (size_t i = 0; i < literals.size();) {
    std::vector<Word>& words = blocks.emplace_back();
    std::string line = i % 3 == 0 ? "G1" : "";
    for (size_t k = 0; k < 1 + i % 4 && i < literals.size(); ++k, ++i) {
      words.push_back({literals[i], (i + k) % 2 == 0});
      line += std::string(k % 2 == 0 ? " X" : "Y ") + (words.back().negative ? "-" : "") + literals[i];
    }
    text += line + (i % 5 == 0 ? "\r\n" : "\n");
  }
  // The first line end is scanned as a token, which reads the buffer full.
  Open("\n" + text);
  ASSERT_EQ(GcLex_Scan(), TOK_EOL);
  PlainWord read[LEX_PLAIN_WORDS_MAX];
  size_t plain = 0;
  for (const std::vector<Word>& words : blocks) {
    const int n = GcLex_PlainBlock(read);
    bool finite = true;
    for (const Word& w : words) finite = finite && std::isfinite(std::strtod(w.literal.c_str(), nullptr));
    if (!finite) {
      ASSERT_EQ(n, 0) << words[0].literal;
    }
    if (n == 0) {  // or a block whose line end is not in the buffer yet
      while (GcLex_Scan() != TOK_EOL) {
      }
      continue;
    }
    ++plain;
    const int first = n - static_cast<int>(words.size());  // a G1 before the words
    ASSERT_TRUE(first == 0 || first == 1);
    for (size_t k = 0; k < words.size(); ++k) {
      const PlainWord& p = read[static_cast<size_t>(first) + k];
      EXPECT_EQ(p.token, TOK_WORD);
      const double value = std::strtod(words[k].literal.c_str(), nullptr);
      ASSERT_EQ(Bits(p.value), Bits(words[k].negative ? -value : value)) << words[k].literal;
    }
    GcLex_EndPlainBlock();
    const std::string& last = words.back().literal;
    EXPECT_EQ(Bits(gLexValue.real), StrtodBits(last)) << last;
    const bool real = last.find('.') != std::string::npos;
    EXPECT_EQ(gLexValue.integer, real ? 0 : Conv_TruncI32(std::strtod(last.c_str(), nullptr), 0)) << last;
  }
  EXPECT_EQ(GcLex_Scan(), TOK_EOF);
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_GT(plain, blocks.size() * 9 / 10);
}

// A block is plain only when no keyword begins at any of its letters: a
// keyword after a word ("X1 GT2") or on its own ("M99", "g65 P1") leaves the
// block to the tokens, a letter that merely begins a keyword's first
// character ("G1", "M3", "A2", "S1") does not.
TEST_F(ScannerTest, PlainBlocksEndAtEveryKeyword) {
  struct PlainCase {
    std::string text;
    bool plain;
  };
  std::vector<PlainCase> cases = {{"G1 X1", true},  {"M3 S1", true},  {"A2 C3 D4", true}, {"F1 I2 L3 T4", true},
                                  {"G6 X1", true},  {"M9 Y1", true},  {"g0 x1", true},    {"G 65 P1", true},
                                  {"G6 5 P1", false}, {"g65 P1", false}, {"M98 P1", false}, {"m99", false},
                                  {"X1 M99", false}};
  const char* keywords[] = {"ABS", "ATAN", "COS", "DO", "END", "EQ", "FUP", "FIX", "GOTO", "G65", "GT", "GE", "IF",
                            "LT", "LE", "M99", "M98", "NE", "SQRT", "SIN", "TAN", "WHILE"};
  for (const char* k : keywords) cases.push_back({std::string("X1 ") + k + "1", false});
  for (const PlainCase& c : cases) {
    Open("\n" + c.text + "\nG0\n");
    ASSERT_EQ(GcLex_Scan(), TOK_EOL);
    PlainWord words[LEX_PLAIN_WORDS_MAX];
    EXPECT_EQ(GcLex_PlainBlock(words) > 0, c.plain) << c.text;
  }
}

// Signs appear only in the language sections' "=" values.
TEST_F(ScannerTest, SignedSectionValuesReadAsStrtodReadsThem) {
  const std::vector<std::string> values = {"-0", "+0", "-.5", "+.5", "-12.", "+7", "-2.675",
                                           "-9007199254740993", "+0.1000000000000000055511151231257827",
                                           "-" + std::string(309, '9')};
  std::string text = "&&\n#1";
  for (const std::string& v : values) text += " =" + v;
  Open(text + "\n&&\nG1\n");
  EXPECT_EQ(GcLex_ScanLanguage(), TOK_G);
  ASSERT_EQ(gLangCalls.size(), values.size() + 1);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(Bits(gLangCalls[i + 1].number), StrtodBits(values[i])) << values[i];
  }
}

struct Bookkeeping {
  int blockOffset, nextBlockOffset, lineCount, displayLine, blockLine;
  bool operator==(const Bookkeeping&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Bookkeeping& b) {
  return os << "{" << b.blockOffset << ", " << b.nextBlockOffset << ", " << b.lineCount << ", " << b.displayLine
            << ", " << b.blockLine << "}";
}

Bookkeeping Now() { return {gBlockOffset, gNextBlockOffset, gLineCount, gDisplayLine, gBlockLine}; }

// Blank lines, CRLF, a block ending in a two-line comment, no final line feed.
constexpr std::string_view FIXTURE =
    "G1 X1\r\n"              // 0..6, line 0
    "\r\n"                   // 7..8, line 1
    "N10 G0 (multi\r\nline)\n"  // 9..29, lines 2 and 3
    "\n"                     // 30, line 4
    "X2";                    // 31..32, line 5

TEST_F(ScannerTest, BlockBookkeepingAfterEveryBlockEnd) {
  Open(FIXTURE);
  std::vector<Bookkeeping> seen;
  for (int t = GcLex_Scan();; t = GcLex_Scan()) {
    if (t == TOK_EOL || t == TOK_EOF) seen.push_back(Now());
    if (t == TOK_EOF) break;
  }
  const std::vector<Bookkeeping> expected = {
      {0, 9, 2, 2, 0},    // "\r\n\r\n" counted by its two line feeds
      {9, 31, 5, 5, 2},   // the comment's CR LF counts once; the block stays on line 2
      {31, -1, 5, 5, 5},  // end of input: the last block is named too
  };
  EXPECT_EQ(seen, expected);
}

// The line count too: a resume by line compares it with the start line, and
// the calls that skipped blocks do not make must not shift it.
TEST_F(ScannerTest, LinesStandStillOutsideTheRunFile) {
  Open("G1\n(a\nb)\nG2\n");
  gCountDisplayLines = 0;
  gDisplayLine = 7;
  gBlockLine = 7;
  gLineCount = 7;
  Tokens();
  EXPECT_EQ(gLineCount, 7);
  EXPECT_EQ(gDisplayLine, 7);
  EXPECT_EQ(gBlockLine, 7);
}

TEST_F(ScannerTest, SeekingToARecordedBlockOffsetReadsTheSameTokensOn) {
  Open(FIXTURE);
  std::vector<std::string> all;
  std::vector<std::pair<int, size_t>> blocks = {{0, 0}};  // block offset, index of its first token
  for (int t = GcLex_Scan(); t != TOK_EOF; t = GcLex_Scan()) {
    all.push_back(TokenName(t, gLexValue));
    if (t == TOK_EOL) blocks.emplace_back(gNextBlockOffset, all.size());
  }
  for (auto [offset, first] : blocks) {
    SCOPED_TRACE(offset);
    GcLex_Reset();
    GcLex_Seek(offset);
    EXPECT_EQ(GcLex_Offset(), offset);
    EXPECT_EQ(Tokens(), std::vector<std::string>(all.begin() + static_cast<long>(first), all.end()));
  }
}

// ---- loops: blocks scanned again -------------------------------------------------

// Everything a token leaves behind: its value, the offsets, the bookkeeping
// and the messages it raised.
struct ScanState {
  int token;
  int32_t integer;
  uint64_t real;
  int offset, blockStartLine, blockStartOffset;
  Bookkeeping book;
  std::vector<std::string> alarms;
  bool operator==(const ScanState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ScanState& s) {
  os << "{token " << s.token << " int " << s.integer << " real " << s.real << " offset " << s.offset << " start "
     << s.blockStartLine << "/" << s.blockStartOffset << " " << s.book;
  for (const std::string& a : s.alarms) os << " alarm " << a;
  return os << "}";
}

ScanState ScanOneState() {
  size_t before = gRaisedAlarms.size();
  int t = GcLex_Scan();
  // Only the tokens that carry a value set it (INT and REAL both fields,
  // WORD, P and L the integer); the rest leave whatever came before.
  bool number = t == TOK_INT || t == TOK_REAL;
  bool indexed = number || t == TOK_WORD || t == TOK_P || t == TOK_L;
  ScanState s{t, indexed ? gLexValue.integer : 0, number ? Bits(gLexValue.real) : 0, GcLex_Offset(),
              GcLex_BlockStartLine(), GcLex_BlockStartOffset(), Now(), {}};
  for (size_t i = before; i < gRaisedAlarms.size(); ++i) {
    const RaisedAlarm& a = gRaisedAlarms[i];
    s.alarms.push_back(std::to_string(a.code) + "@" + std::to_string(a.line) + ":" + std::to_string(a.offset));
  }
  return s;
}

// A loop's worth of everything the scanner treats apart: a header, sequence
// numbers, expressions, a comment inside a block, an indented block, a bad
// character, more than 32 tokens, a line comment, a call, CR LF, blank lines,
// a two-line comment and no final line feed.
constexpr std::string_view LOOP_TEXT =
    "%\n"
    "O12\n"
    "N5 #100 = 0\n"
    "WHILE [#100 LT 3] DO1\n"
    "#101 = #100 * 0.01 + .5 - 12. + 123456789.123456789\n"
    "G1 X#101 Y[SIN[#101 * 36] * 5] (a comment) Z1\n"
    "  G0 X1\r\n"
    "N7 G1 X1 E2\n"
    "G1 X1 Y1 Z1 A1 B1 C1 I1 J1 K1 R1 X1 Y1 Z1 A1 B1 C1 I1 J1\n"
    "IF [#100 GE 2] GOTO 5\n"
    "#100 = #100 + 1 ; note\n"
    "M98 P100 L2 X1\n"
    "END1\n"
    "\n\n"
    "/* two\nlines */ G2\n"
    "M30";

// Jumps back to every block, as loops, GOTOs and returns do, and scans three
// blocks from there, twice over (a block scanned again may be served from
// what the scanner remembers of it): every token must leave the state the
// first scan left, from a small program in the buffer and from one far
// larger than the buffer, whose early blocks the buffer has dropped.
// Also over random programs of pieces the scanner treats apart.
TEST_F(ScannerTest, BlocksScannedAgainGiveTheSameTokensOffsetsLinesAndMessages) {
  std::string large;
  while (large.size() < 40000) large += std::string(LOOP_TEXT) + "\n";
  std::vector<std::string> texts = {std::string(LOOP_TEXT), large};
  const std::vector<std::string> pieces = {"G1", " X1.5", "Y.5", " ", "\t", "\n", "\r\n", "\r", "(c)", "(",
                                           ")", "/*", "*/", ";", "//", "N1", "O2", "%", "E", "#1=", "[", "]",
                                           "WHILE", "END1", "GOTO", "12.", "M98", "M99", "m", "\n\n  "};
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::string text;
    for (unsigned n = 1 + rng() % 80; n > 0; --n) text += pieces[rng() % pieces.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() < 200 ? testing::PrintToString(text) : std::to_string(text.size()));
    Open(text);
    std::vector<ScanState> first;
    std::vector<std::pair<size_t, Bookkeeping>> blocks = {{0, Now()}};  // first token, state before it
    for (;;) {
      first.push_back(ScanOneState());
      if (first.back().token == TOK_EOF) break;
      if (first.back().token == TOK_EOL) blocks.emplace_back(first.size(), Now());
    }
    for (int round = 0; round < 2; ++round) {
      for (auto [index, book] : blocks) {
        // A seek puts the scanner at a line start: compare only blocks that
        // began at one the first time.
        size_t at = static_cast<size_t>(book.nextBlockOffset);
        if (index >= first.size() || (at > 0 && text[at - 1] != '\n')) continue;
        gBlockOffset = book.blockOffset;
        gNextBlockOffset = book.nextBlockOffset;
        gLineCount = book.lineCount;
        gDisplayLine = book.displayLine;
        gBlockLine = book.blockLine;
        GcLex_Reset();
        GcLex_Seek(book.nextBlockOffset);
        for (size_t i = index, eols = 0; i < first.size() && eols < 3; ++i) {
          ScanState again = ScanOneState();
          ASSERT_EQ(again, first[i]) << "round " << round << " block at " << book.nextBlockOffset;
          if (again.token == TOK_EOL) ++eols;
        }
      }
    }
  }
}

// A block is remembered only for the text it was read from: the same file
// opened again after a change reads the new text.
TEST_F(ScannerTest, AChangedFileOpenedAgainIsScannedAnew) {
  Open("G1 X1\nG1 X2\n");
  Tokens();
  for (int pass = 0; pass < 2; ++pass) {
    GcLex_Reset();
    GcLex_Seek(0);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"G", "INT 1", "WORD X", "INT 1", "EOL", "G", "INT 1", "WORD X",
                                                  "INT 2", "EOL"}));
  }
  Open("G2 X3\nG1 X4\n");
  EXPECT_EQ(Tokens(), (std::vector<std::string>{"G", "INT 2", "WORD X", "INT 3", "EOL", "G", "INT 1", "WORD X",
                                                "INT 4", "EOL"}));
}

TEST_F(ScannerTest, SeekToTheEndEndsTheInput) {
  Open("G1\nG2\n");
  GcLex_Seek(-1);
  GcLex_Reset();
  EXPECT_EQ(GcLex_Scan(), TOK_EOF);
  EXPECT_EQ(gNextBlockOffset, -1);
}

// ---- language sections -----------------------------------------------------------

std::vector<LangCall> Calls(std::initializer_list<LangCall> list) { return list; }

TEST_F(ScannerTest, LanguageSectionsReachTheLoaderAndStopAtTheFirstGcodeToken) {
  Open(
      "&&\n"
      "#12 -t1 -p2 -a3 -m4 -min=-1.5 -max=2. =1. -s1\"Name\" -i3\"Opt\" -t7 -a6\n"
      "\"dropped\"\n"
      "#13 =-.5 x#14 -s2\"m\rm\n\"\n"
      "&&\n"
      "$$\n"
      "#1000 -t1 =7 \"Msg/text\"\n"
      "$$\n"
      "G1 X2\n");
  EXPECT_EQ(GcLex_ScanLanguage(), TOK_G);
  EXPECT_EQ(gLangCalls, Calls({
                            {LANG_PARAM_SELECT, 12, ""},
                            {LANG_PARAM_KIND, 1, ""},
                            {LANG_PARAM_LEVEL, 2, ""},
                            {LANG_PARAM_AXIS, 3, ""},
                            {LANG_PARAM_GROUP, 4, ""},
                            {LANG_PARAM_MIN, -1.5, ""},
                            {LANG_PARAM_MAX, 2, ""},  // "2." : the point is skipped
                            {LANG_PARAM_VALUE, 1, ""},
                            {LANG_PARAM_TARGET, LANG_TARGET_NAME, ""},
                            {LANG_PARAM_TEXT, 0, "Name"},
                            {LANG_PARAM_TARGET, 3, ""},
                            {LANG_PARAM_TEXT, 0, "Opt"},  // -t7 and -a6 are skipped
                            {LANG_PARAM_TARGET, LANG_TARGET_NONE, ""},
                            {LANG_PARAM_TEXT, 0, "dropped"},
                            {LANG_PARAM_SELECT, 13, ""},
                            {LANG_PARAM_VALUE, -0.5, ""},  // "#14" not at a line start
                            {LANG_PARAM_TARGET, LANG_TARGET_UNIT, ""},
                            {LANG_PARAM_TEXT, 0, "m\rm"},  // line feeds are not part of a text
                            {LANG_MSG_BEGIN, 0, ""},
                            {LANG_MSG_SELECT, 1000, ""},
                            {LANG_MSG_CLASS, 1, ""},
                            {LANG_MSG_CODE, 7, ""},
                            {LANG_MSG_TEXT, 0, "Msg/text"},
                        }));
  EXPECT_TRUE(gRaisedAlarms.empty());
}

TEST_F(ScannerTest, UnclosedTextRunsToTheEndAndIsNotStored) {
  Open("$$\n#1000 \"never closed\n");
  EXPECT_EQ(GcLex_ScanLanguage(), TOK_EOF);
  EXPECT_EQ(gLangCalls, Calls({{LANG_MSG_BEGIN, 0, ""}, {LANG_MSG_SELECT, 1000, ""}}));
}

TEST_F(ScannerTest, RandomLanguageTextEndsCleanly) {
  const std::vector<std::string> pieces = {"&&", "$$", "#", "12", "-t", "-min=", "-max=", "=", "-.", "+",
                                           "-s", "1", "-i", "-m", "\"", "\n", "\r", " ", "G", "(", ")", "x"};
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (unsigned n = rng() % 60; n > 0; --n) text += pieces[rng() % pieces.size()];
    Open(text);
    int scans = 0;
    while (GcLex_ScanLanguage() != TOK_EOF && ++scans < 1000) {
    }
    EXPECT_LT(scans, 1000) << testing::PrintToString(text);
  }
}

// ---- the run's USB disk gone ----------------------------------------------------

TEST_F(ScannerTest, GoneUsbDiskSwitchesToTheEndOfErrorNc) {
  WriteFile("/mnt/nand1-1/error.nc", "G1 X1\n");
  WriteFile("/udisk-sda1/p.nc", "G1 X1\nG2 X2\n");
  ASSERT_EQ(GcLex_Open("/udisk-sda1/p.nc"), 1);
  gUsbProgramDisk = -1;
  GcLex_Reset();
  GcLex_Seek(6);
  EXPECT_STREQ(gLexFilePath, "/mnt/nand1-1/error.nc");
  EXPECT_TRUE(GcLex_HasInput());
  EXPECT_EQ(GcLex_Scan(), TOK_EOF);
}

TEST_F(ScannerTest, GoneUsbDiskWithoutErrorNcLeavesNoStream) {
  WriteFile("/udisk-sda1/p.nc", "G1 X1\n");
  ASSERT_EQ(GcLex_Open("/udisk-sda1/p.nc"), 1);
  gUsbProgramDisk = -1;
  GcLex_Seek(0);
  EXPECT_FALSE(GcLex_HasInput());
  EXPECT_EQ(GcLex_Scan(), TOK_EOF);
  GcLex_Seek(0);  // later seeks stay harmless
  EXPECT_EQ(GcLex_Scan(), TOK_EOF);
}

TEST_F(ScannerTest, NandProgramIgnoresTheUsbState) {
  Open("G1\n");
  gUsbProgramDisk = -1;
  GcLex_Seek(0);
  EXPECT_STREQ(gLexFilePath, TEST_PROGRAM);
  EXPECT_EQ(GcLex_Scan(), TOK_G);
}

}  // namespace
