// Program index: the record store (locals, frames, snapshot, table reset and
// the label dump) and the two index passes run through the real scanner and
// parser over files in a sandbox NAND.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interp/parse/parser.h"
#include "interp/parse/plain_blocks.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/support/sandbox.h"

// ---- allocation failure on demand --------------------------------------------
// The store allocates with nothrow new only; these replacements fail once the
// countdown reaches zero and otherwise take memory from the ordinary new, so
// every delete still matches its allocation.
namespace {
int sNothrowLeft = -1;  // -1: never fail
bool NothrowFails() {
  if (sNothrowLeft < 0) return false;
  if (sNothrowLeft == 0) return true;
  --sNothrowLeft;
  return false;
}
}  // namespace

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return NothrowFails() ? nullptr : ::operator new(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return NothrowFails() ? nullptr : ::operator new[](n);
}

namespace {

constexpr const char* LIB_A = "/mnt/nand1-1/slib_a";
constexpr const char* LIB_B = "/mnt/nand1-1/slib_b";
constexpr const char* RUN = "/mnt/nand1-1/run.nc";

class ProgIndexTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    GcProg_Clear();
    GcProg_ClearSnapshot();
    GcProg_IndexLibraries();  // empty NAND: publishes no library numbers
    gRaisedAlarms.clear();
    gFakePlanPara = PlanPara{};
    gStopRequest = 0;
    sNothrowLeft = -1;
  }

  void TearDown() override {
    sNothrowLeft = -1;
    GcProg_Clear();
    GcProg_ClearSnapshot();
    GcLex_Close();
    SandboxTest::TearDown();
  }

  // Index pass of a run file that starts in program start (parameter 77).
  int IndexRun(const char* path, int start) {
    gFakePlanPara.startProg = start;
    gCurrentProg = start;
    return GcProg_IndexFile(path);
  }

  static std::vector<int> Numbers(const ProgList& list) {
    std::vector<int> out;
    for (const ProgRecord* r = list.head; r != nullptr; r = r->next) out.push_back(r->number);
    return out;
  }

  static std::vector<int> Labels(int p) {
    std::vector<int> out;
    const ProgRecord* r = GcProg_Find(p);
    for (const LabelEntry* l = r != nullptr ? r->firstLabel : nullptr; l != nullptr; l = l->next) {
      out.push_back(l->number);
    }
    return out;
  }

  static std::string PathOf(int p) {
    std::string path;
    GcProg_HeaderOffset(p, &path);
    return path;
  }

  // Each problem of the library pass in a few words, to compare whole.
  static std::vector<std::string> ProblemTexts(const std::vector<LibraryProblem>& problems) {
    std::vector<std::string> out;
    for (const LibraryProblem& p : problems) {
      std::ostringstream t;
      t << p.file << ": ";
      switch (p.fault) {
        case LibraryFault::NotAFile: t << "not a file (" << p.text << ")"; break;
        case LibraryFault::PathTooLong: t << "path too long"; break;
        case LibraryFault::Unreadable: t << "unreadable (" << p.text << ")"; break;
        case LibraryFault::Empty: t << "empty"; break;
        case LibraryFault::Damaged: t << "error " << p.code << " line " << p.line << " [" << p.text << "]"; break;
        case LibraryFault::Unclosed: t << "O" << p.number << " line " << p.line << " not closed"; break;
        case LibraryFault::Reopened:
          t << "O" << p.number << " line " << p.line << " opened again line " << p.otherLine;
          break;
        case LibraryFault::NoProgram: t << "no program"; break;
        case LibraryFault::TooMany: t << p.number << " programs too many"; break;
        case LibraryFault::Duplicate:
          t << "duplicate O" << p.number << " line " << p.line << " (" << p.other << " line " << p.otherLine << ")";
          break;
      }
      out.push_back(t.str());
    }
    return out;
  }

  static std::vector<int> AlarmCodes() {
    std::vector<int> codes;
    for (const RaisedAlarm& a : gRaisedAlarms) codes.push_back(a.code);
    return codes;
  }
};

// Offset and display line of the first occurrence of needle in text.
struct Place {
  int offset;
  int line;
};
Place Find(const std::string& text, const std::string& needle) {
  size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle;
  return Place{static_cast<int>(at), static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'))};
}

// ---- index passes through the parser ----------------------------------------------

const std::string kLibrary =
    "G0 X0\n"     // program 0: text before the first header
    "O100\n"
    "N10 G1 X1\n"
    "M99\n";

const std::string kRun =
    "G0 X5\n"  // the start program's text
    "O100\n"
    "N20 G1 X2\n"
    "N20 G1 X3\n"  // the same label again: the first one counts
    "WHILE [1] DO1\n"
    "G1 X4\n"
    "END1\n"
    "G0 X0\n"
    "M99\n";

TEST_F(ProgIndexTest, RunFileLabelsGoToTheLibraryRecordOnceAfterEveryPass) {
  WriteFile(LIB_A, kLibrary);
  WriteFile(RUN, kRun);
  ASSERT_EQ(GcProg_IndexLibraries(), 1);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(IndexRun(RUN, 77), 1);
    EXPECT_EQ(Numbers(gProgList), (std::vector<int>{0, 100, 77}));
    EXPECT_EQ(PathOf(100), LIB_A);  // the library record wins
    EXPECT_EQ(GcProg_HeaderOffset(100, nullptr), Find(kLibrary, "O100").offset);
    // Its own label plus exactly one copy of the run file's labels.
    EXPECT_EQ(Labels(100), (std::vector<int>{10, 20, 20, 100002, 100003}));
    EXPECT_EQ(GcProg_LabelOffset(100, 20), Find(kRun, "N20 G1 X2").offset);
    EXPECT_EQ(GcProg_LabelLine(100, 20), 2);
    EXPECT_EQ(GcProg_LabelOffset(100, 100002), Find(kRun, "WHILE").offset);
    EXPECT_EQ(GcProg_LabelLine(100, 100002), Find(kRun, "WHILE").line);
    EXPECT_EQ(GcProg_LabelOffset(100, 100003), Find(kRun, "G0 X0").offset);  // the block after END
    EXPECT_EQ(GcProg_LabelLine(100, 100003), Find(kRun, "G0 X0").line);
    // Text before the first header: program 0 in the library, the start
    // program in the run file.
    EXPECT_EQ(PathOf(0), LIB_A);
    EXPECT_EQ(PathOf(77), RUN);
    EXPECT_EQ(GcProg_HeaderOffset(77, nullptr), 0);
  }
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_FALSE(GcLex_HasInput());  // the pass closed its stream
  EXPECT_EQ(GcProg_IsLibrary(100), 1);
  EXPECT_EQ(GcProg_IsLibrary(0), 1);
  EXPECT_EQ(GcProg_IsLibrary(77), 0);
  EXPECT_EQ(GcProg_IsLibrary(555), 0);
}

TEST_F(ProgIndexTest, LibrariesAreTheRegularSlibFilesInNameOrder) {
  WriteFile(LIB_B, "O300\nN2 X2\nM99\nO400\nM99\n");
  WriteFile(LIB_A, "O300\nN1 X1\nM99\n");
  WriteFile("/mnt/nand1-1/xslib", "O500\nM99\n");
  WriteFile("/mnt/nand1-1/slibx/inner", "O600\nM99\n");  // a folder named slib...
  WriteFile("/mnt/nand1-1/run.nc", "O700\nM99\n");
  std::vector<LibraryProblem> problems;
  EXPECT_EQ(GcProg_IndexLibraries(&problems), 2);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{300, 400}));
  EXPECT_EQ(PathOf(300), LIB_A);  // slib_a before slib_b, whatever the directory order
  // slib_b's O300 is named, and none of its text joins slib_a's program.
  EXPECT_EQ(Labels(300), (std::vector<int>{1}));
  EXPECT_EQ(ProblemTexts(problems), (std::vector<std::string>{"slib_b: duplicate O300 line 1 (slib_a line 1)"}));
  EXPECT_EQ(GcProg_IsLibrary(400), 1);
  EXPECT_EQ(GcProg_IsLibrary(500), 0);
  EXPECT_EQ(GcProg_IsLibrary(600), 0);

  // A run file's program is never a library program, also with the same
  // number as none of them.
  WriteFile(RUN, "O800\nM99\n");
  ASSERT_EQ(IndexRun(RUN, 0), 1);
  EXPECT_NE(GcProg_Find(800), nullptr);
  EXPECT_EQ(GcProg_IsLibrary(800), 0);
}

// A damaged builder's file takes none of its programs into the index and
// none of the others' out of it: every fault is named once, nothing is
// raised as an alarm, and a stop standing from an earlier start-up step
// does not end the passes.
TEST_F(ProgIndexTest, DamagedLibraryFileIsLeftOutWholeAndNamed) {
  const std::string kSound = "O100\nN1 X1\nM99\n";
  const struct {
    std::string text;
    std::string problem;  // "" for a sound file
  } cases[] = {
      {"O200\nG0 X1 @\nM99\n", "slib_b: error 21 line 2 [G0 X1 @]"},
      {"O200\nG0 X1\nX1 = 2\nM99\n", "slib_b: error 7 line 3 [X1 = 2]"},
      {"O200\nG0 X1\xff\x01\nM99\n", "slib_b: error 21 line 2 [G0 X1\xff\x01]"},
      // Cut short: the last program's M99 is missing.
      {"O200\nN5 G0 X1\nM99\nO201\nG1 X1", "slib_b: O201 line 4 not closed"},
      {"O200\nWHILE [1] DO1\nG1 X1\n", "slib_b: O200 line 1 not closed"},
      // A duplicate of the file's own program left open at the end: the
      // duplicate is named, not the closed program before it nor a
      // duplicate closed inside it.
      {"O200\nN5 X1\nM99\nO200\nN6 X2\n", "slib_b: O200 line 4 not closed"},
      {"O200\nM99\nO200\nX1\nO201\nM99\nO201\nM99\n", "slib_b: O200 line 3 not closed"},
      {"O200\nM99\nO200\nO200\nM99\nO200\nM99\n", "slib_b: O200 line 3 not closed"},
      // A number opened again before its M99, also closed twice and from a
      // program inside it: the second text would run inside the first.
      {"O200\nN5 X1\nO200\nN6 X2\nM99\n", "slib_b: O200 line 1 opened again line 3"},
      {"O200\nN5 X1\nO200\nN6 X2\nM99\nM99\n", "slib_b: O200 line 1 opened again line 3"},
      {"O200\nO201\nX1\nO200\nM99\nM99\nM99\n", "slib_b: O200 line 1 opened again line 4"},
      {"", "slib_b: empty"},
      {"(only a comment)\n", "slib_b: no program"},
      {"O200\nM99\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GcProg_Clear();
    gRaisedAlarms.clear();
    gStopRequest = 1;  // an alarm of an earlier start-up step stands
    WriteFile(LIB_A, kSound);
    WriteFile(LIB_B, c.text);
    WriteFile("/mnt/nand1-1/slib_c", "O300\nN3 X3\nX4\nM99\n");
    std::vector<LibraryProblem> problems;
    EXPECT_EQ(GcProg_IndexLibraries(&problems), c.problem.empty() ? 3 : 2);
    EXPECT_EQ(ProblemTexts(problems), c.problem.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.problem});
    EXPECT_EQ(Numbers(gProgList), c.problem.empty() ? (std::vector<int>{100, 200, 300}) : (std::vector<int>{100, 300}));
    EXPECT_EQ(GcProg_IsLibrary(200), c.problem.empty() ? 1 : 0);
    EXPECT_EQ(GcProg_IsLibrary(201), 0);
    EXPECT_EQ(Labels(300), (std::vector<int>{3}));
    EXPECT_EQ(GcProg_LabelOffset(300, 3), 5);
    EXPECT_EQ(PathOf(300), "/mnt/nand1-1/slib_c");
    EXPECT_TRUE(gRaisedAlarms.empty());
    EXPECT_EQ(gStopRequest.load(), 1);
    EXPECT_FALSE(GcLex_HasInput());
  }
  gStopRequest = 0;

  // A run file's errors are alarms as ever once the library pass is done.
  WriteFile(RUN, "G0 X1 @\n");
  ASSERT_EQ(IndexRun(RUN, 0), 1);
  EXPECT_EQ(AlarmCodes(), (std::vector<int>{21}));
}

// Which program of a number runs never depends on the order the folder
// lists its files in: the first file by name, and in a file its first
// header; the text of a later one joins no record.
TEST_F(ProgIndexTest, DuplicateProgramsAreNamedAndTheFirstByNameRuns) {
  const std::string kCycles = "O9081\nN1 G1 Z-1\nM99\nO9082\nM99\n";
  WriteFile("/mnt/nand1-1/slib_cycles.nc", kCycles);
  // Written first, so listed first by most folders; sorts last by name.
  WriteFile("/mnt/nand1-1/slib_zz.nc", "O9081\nN7 G0 Z-50\nM99\n");
  const std::string kOwn = "O9081\nN2 G0 Z-50\nM99\nO7000\nN3 X1\nM99\nO7000\nN4 X2\nN5 X3\nM99\n";
  WriteFile("/mnt/nand1-1/slib_00.nc", kOwn);
  std::vector<LibraryProblem> problems;
  EXPECT_EQ(GcProg_IndexLibraries(&problems), 3);
  EXPECT_EQ(PathOf(9081), "/mnt/nand1-1/slib_00.nc");
  EXPECT_EQ(Labels(9081), (std::vector<int>{2}));
  EXPECT_EQ(Labels(7000), (std::vector<int>{3}));
  EXPECT_EQ(GcProg_HeaderOffset(7000, nullptr), Find(kOwn, "O7000").offset);
  EXPECT_EQ(PathOf(9082), "/mnt/nand1-1/slib_cycles.nc");
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{9081, 7000, 9082}));
  EXPECT_EQ(ProblemTexts(problems), (std::vector<std::string>{
                                        "slib_00.nc: duplicate O7000 line 7 (slib_00.nc line 4)",
                                        "slib_cycles.nc: duplicate O9081 line 1 (slib_00.nc line 1)",
                                        "slib_zz.nc: duplicate O9081 line 1 (slib_00.nc line 1)",
                                    }));
  EXPECT_TRUE(gRaisedAlarms.empty());

  // A second start-up pass rebuilds the same library, not a duplicate of it.
  EXPECT_EQ(GcProg_IndexLibraries(&problems), 3);
  EXPECT_EQ(problems.size(), 3u);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{9081, 7000, 9082}));
}

// Paths hold 79 characters: a library file whose path has 79 is indexed,
// one of 80 is named and left out (cut, it would open another file).
TEST_F(ProgIndexTest, LibraryPathsOfSeventyNineCharactersAreTheLongest) {
  const std::string longest = "slib" + std::string(62, 'a'), tooLong = longest + "b";
  ASSERT_EQ(std::string("/mnt/nand1-1/").size() + longest.size(), 79u);
  WriteFile("/mnt/nand1-1/" + longest, "O100\nM99\n");
  WriteFile("/mnt/nand1-1/" + tooLong, "O200\nM99\n");
  std::vector<LibraryProblem> problems;
  EXPECT_EQ(GcProg_IndexLibraries(&problems), 1);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{100}));
  EXPECT_EQ(ProblemTexts(problems), (std::vector<std::string>{tooLong + ": path too long"}));
}

// Only regular files are library files; a link, FIFO or other special file
// under a library name is named without being opened (a FIFO would hold the
// start-up), a folder is none at all.
TEST_F(ProgIndexTest, LinksAndSpecialFilesAreNamedNeverOpened) {
  WriteFile(LIB_A, "O100\nM99\n");
  WriteFile("/mnt/nand1-1/other.nc", "O600\nM99\n");
  ASSERT_EQ(::symlink(Host("/mnt/nand1-1/other.nc").c_str(), Host("/mnt/nand1-1/slib_link").c_str()), 0);
  ASSERT_EQ(::mkfifo(Host("/mnt/nand1-1/slib_fifo").c_str(), 0600), 0);
  WriteFile("/mnt/nand1-1/slib_dir/x", "O700\nM99\n");
  std::vector<LibraryProblem> problems;
  EXPECT_EQ(GcProg_IndexLibraries(&problems), 1);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{100}));
  EXPECT_EQ(ProblemTexts(problems),
            (std::vector<std::string>{"slib_fifo: not a file (a FIFO)", "slib_link: not a file (a link)"}));
}

// Past the program limit a whole file is left out and named; a later file
// that still fits is indexed.
TEST_F(ProgIndexTest, FileThatWouldPassTheProgramLimitIsLeftOut) {
  GcProg_SetLibraryLimitForTest(4);
  WriteFile(LIB_A, "O1\nM99\nO2\nM99\nO3\nM99\n");
  WriteFile(LIB_B, "O4\nM99\nO5\nM99\n");
  WriteFile("/mnt/nand1-1/slib_c", "O1\nM99\nO6\nM99\n");  // one new program: fits
  std::vector<LibraryProblem> problems;
  EXPECT_EQ(GcProg_IndexLibraries(&problems), 2);
  GcProg_SetLibraryLimitForTest(0);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{1, 2, 3, 6}));
  EXPECT_EQ(ProblemTexts(problems), (std::vector<std::string>{"slib_b: 2 programs too many",
                                                              "slib_c: duplicate O1 line 1 (slib_a line 1)"}));
}

// The parameter screen asks on the GUI thread while the run thread's index
// passes free and rebuild the records (ThreadSanitizer build: no race).
TEST_F(ProgIndexTest, IsLibraryAnswersWhileRunPassesRebuildTheIndex) {
  WriteFile(LIB_A, kLibrary);
  WriteFile(RUN, kRun);
  ASSERT_EQ(GcProg_IndexLibraries(), 1);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread gui([&] {
    while (!done.load()) {
      if (GcProg_IsLibrary(100) != 1 || GcProg_IsLibrary(77) != 0) ++wrong;
    }
  });
  for (int pass = 0; pass < 50; ++pass) IndexRun(RUN, 77);
  done = true;
  gui.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ProgIndexTest, UnopenableOrOverlongRunFileIndexesNothing) {
  GcProg_AddProgram(5, 0, 0, "/mnt/nand1-1/old.nc");
  EXPECT_EQ(IndexRun("/mnt/nand1-1/missing.nc", 0), 0);
  EXPECT_NE(GcProg_Find(5), nullptr);  // not even reset

  // The scanner keeps 79 characters of a path: a longer one would open
  // another file, so it is refused.
  std::string longPath = "/mnt/nand1-1/" + std::string(70, 'p') + ".nc";
  WriteFile(longPath, "O900\nM99\n");
  WriteFile(longPath.substr(0, 79), "O901\nM99\n");
  EXPECT_EQ(IndexRun(longPath.c_str(), 0), 0);
  EXPECT_EQ(GcProg_Find(900), nullptr);
  EXPECT_EQ(GcProg_Find(901), nullptr);

  // The store itself keeps a path whole.
  std::string deep = "/mnt/nand1-1/" + std::string(150, 'd');
  GcProg_AddProgram(6, 0, 0, deep.c_str());
  EXPECT_EQ(PathOf(6), deep);
}

// Everything an index pass leaves: the records with their labels, the
// errors reported, and the scanner's block and line bookkeeping.
std::string IndexPassOutcome() {
  std::ostringstream out;
  for (const ProgRecord* r = gProgList.head; r != nullptr; r = r->next) {
    out << "O" << r->number << "@" << r->offset << ":" << r->line << " caller " << r->caller << " "
        << (r->path ? r->path.get() : "") << "\n";
    for (const LabelEntry* l = r->firstLabel; l != nullptr; l = l->next) {
      out << "  N" << l->number << "@" << l->offset << ":" << l->line << "\n";
    }
  }
  for (const RaisedAlarm& a : gRaisedAlarms) {
    out << "error " << a.code << " line " << a.line << " @" << a.offset << "\n";
  }
  out << "lines " << gLineCount << " shown " << gDisplayLine.load() << " block line " << gBlockLine << " block @"
      << gBlockOffset << " next @" << gNextBlockOffset << " current " << gCurrentProg << " start "
      << GcLex_BlockStartLine() << "@" << GcLex_BlockStartOffset();
  return out.str();
}

// A random program of plain blocks and near misses: what the index pass steps
// over without tokens must leave what its tokens would have left.
std::string RandomProgram(std::mt19937& rng, size_t lines) {
  static const std::vector<std::string> kPieces = {
      "G1", "G0", " X1.5", "X-2", "Y.5", "Z5.", "Y 3", "X - 4", "F800", "g1", "x1", "S1000", "T1", "P2", "L3",
      "H1", "D2", "Q.1", "R10", "I-1", "J0", "K2", "A90", "B-5", "C0.001", "M3", "M30", "M99", "m99", "M98 P10",
      "G65 P1 X2", "g65 P1", "M 99", "G 65", "N10", "n20", "O200", "o3", "%", "(c)", "(a\nb)", ";c", "/*x*/", "//y",
      "#1=2", "X#1", "X[1+2]", "X1.2.3", "X.", "X", "X..5", "E5", "WHILE [1] DO1", "END1", "IF [1] GOTO 5",
      "GOTO 10", "\t", "  ", "X1Y2", "X1-2", "X--1", "X+1", "X-.5", "Y5.0", "/", "\x80", "&&", "$", "\r",
      "12", ".5", "-3", "X99999999999999999999.5", "X1e5", "GE", "G6", "M9", "M989", "G650"};
  static const std::vector<std::string> kEnds = {"\n", "\n", "\n", "\r\n", "\r", "\n\n", "\n  ", " \n\t\n"};
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    const size_t pieces = 1 + rng() % 5;
    for (size_t k = 0; k < pieces; ++k) {
      // Mostly words that make a plain block, the rest anything of the list.
      text += rng() % 3 != 0 ? kPieces[rng() % 30] : kPieces[rng() % kPieces.size()];
    }
    text += kEnds[rng() % kEnds.size()];
  }
  return text;
}

TEST_F(ProgIndexTest, PlainBlocksSteppedOverIndexAsTheirTokensWould) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 1500; ++round) {
    // Some programs outgrow the scanner's 16 KiB buffer, so lines are cut
    // by its refills; a few meet a stop request.
    const std::string program = RandomProgram(rng, round % 100 == 0 ? 2500 : 1 + rng() % 60);
    const bool stop = rng() % 20 == 0;
    WriteFile(RUN, program);
    std::string outcomes[2];
    for (int skipping = 0; skipping < 2; ++skipping) {
      GcLex_SetPlainBlockSkipping(skipping == 1);
      gRaisedAlarms.clear();
      gStopRequest = stop ? 1 : 0;
      gLineCount = 0;
      ASSERT_EQ(IndexRun(RUN, 77), 1);
      outcomes[skipping] = IndexPassOutcome();
    }
    GcLex_SetPlainBlockSkipping(true);
    ASSERT_EQ(outcomes[1], outcomes[0]) << "round " << round << ", program:\n" << program;
  }
}

TEST_F(ProgIndexTest, AllocationFailureIsErrorEightAndEndsThePass) {
  const std::string text = "O100\nN10 X1\nN20 X2\nO200\nM99\n";
  WriteFile(RUN, text);
  sNothrowLeft = 4;  // record 100, its path, the number table, label 10; label 20 fails
  ASSERT_EQ(IndexRun(RUN, 0), 1);
  sNothrowLeft = -1;
  EXPECT_EQ(AlarmCodes(), (std::vector<int>{8}));
  EXPECT_EQ(gRaisedAlarms[0].line, Find(text, "N20").line);
  EXPECT_EQ(Labels(100), (std::vector<int>{10}));
  EXPECT_EQ(GcProg_Find(200), nullptr);  // the pass ended there
  EXPECT_FALSE(GcLex_HasInput());

  // The next pass has its memory again and indexes everything.
  gRaisedAlarms.clear();
  ASSERT_EQ(IndexRun(RUN, 0), 1);
  EXPECT_EQ(Labels(100), (std::vector<int>{10, 20}));
  EXPECT_NE(GcProg_Find(200), nullptr);
  EXPECT_TRUE(gRaisedAlarms.empty());

  // A snapshot that cannot be completed says so.
  sNothrowLeft = 0;
  EXPECT_EQ(GcProg_SaveSnapshot(), 0);
  sNothrowLeft = -1;
  EXPECT_EQ(GcProg_SaveSnapshot(), 1);
}

// ---- the store ---------------------------------------------------------------------

TEST_F(ProgIndexTest, LocalsStayInsideTheirFiftySlots) {
  GcProg_AddProgram(5, 0, 0, RUN);
  std::vector<double> v(6, 0.0);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 1.5 + static_cast<double>(i);

  GcProg_SetLocals(5, 45, v.data(), 5);  // 45..49: n + k = 50
  for (int n = 45; n < 50; ++n) EXPECT_EQ(GcProg_GetLocal(5, n), v[static_cast<size_t>(n - 45)]) << n;
  GcProg_SetLocals(5, 46, v.data() + 1, 5);  // n + k = 51: nothing at all
  EXPECT_EQ(GcProg_GetLocal(5, 46), 2.5);
  GcProg_SetLocals(5, -1, v.data(), 2);
  EXPECT_EQ(GcProg_GetLocal(5, 0), 0.0);
  GcProg_SetLocals(6, 0, v.data(), 1);  // unknown program: no record either
  EXPECT_EQ(GcProg_Find(6), nullptr);

  GcProg_SetLocal(5, -1, 9.0);
  GcProg_SetLocal(5, 50, 9.0);
  for (int n : {-1, 50, 1000, -1000}) EXPECT_EQ(GcProg_GetLocal(5, n), 0.0) << n;
  for (int n = 0; n < 45; ++n) ASSERT_EQ(GcProg_GetLocal(5, n), 0.0) << n;

  // SetLocal creates the record of an unknown program in the scanned file.
  std::snprintf(gLexFilePath, sizeof gLexFilePath, "%s", RUN);
  GcProg_SetLocal(7, 49, 3.0);
  EXPECT_EQ(GcProg_GetLocal(7, 49), 3.0);
  EXPECT_EQ(PathOf(7), RUN);
}

// A call's arguments mark exactly their locals as given: a program called
// without arguments may read those and no others (edges of each range).
TEST_F(ProgIndexTest, SetLocalsMarksExactlyItsRangeAsGiven) {
  const std::vector<double> v(50, 2.0);
  struct Case { int n, k; };
  for (Case c : {Case{1, 1}, Case{1, 49}, Case{10, 5}, Case{0, 50}, Case{49, 1}, Case{20, 0}}) {
    GcProg_Clear();
    GcProg_AddProgram(5, 0, 0, RUN);
    GcProg_SetBareCall(5, true);
    GcProg_SetLocals(5, c.n, v.data(), c.k);
    for (int i = 1; i < 50; ++i) {
      const bool given = i >= c.n && i < c.n + c.k;
      EXPECT_EQ(GcProg_LocalUnsetInBareCall(5, i), !given) << "n " << c.n << " k " << c.k << " local " << i;
      double out = -1.0;
      EXPECT_EQ(GcProg_ReadLocal(5, i, &out), given) << "n " << c.n << " k " << c.k << " local " << i;
      if (given) {
        EXPECT_EQ(out, 2.0) << i;
      }
    }
  }
}

TEST_F(ProgIndexTest, UnknownProgramsAnswerMinusOneZeroOrNone) {
  GcProg_AddProgram(1, 10, 2, RUN);
  GcProg_AddLabel(1, 5, 20, 3, RUN);
  std::string untouched = "keep";
  std::array<int32_t, MODAL_G_GROUPS> g{};
  std::array<double, WORD_COUNT> w{};
  const std::vector<std::pair<const char*, std::function<int()>>> minusOne = {
      {"LabelOffset", [] { return GcProg_LabelOffset(2, 5); }},
      {"LabelOffset of a missing label", [] { return GcProg_LabelOffset(1, 6); }},
      {"LabelLine", [] { return GcProg_LabelLine(2, 5); }},
      {"HeaderOffset", [&] { return GcProg_HeaderOffset(2, &untouched); }},
      {"HeaderLine", [] { return GcProg_HeaderLine(2); }},
      {"Caller", [] { return GcProg_Caller(2); }},
      {"CallerRepeatLimit", [] { return GcProg_CallerRepeatLimit(2); }},
      {"CallerRepeatCount", [] { return GcProg_CallerRepeatCount(2); }},
      {"CallerLine", [] { return GcProg_CallerLine(2); }},
      {"ReturnOffset", [&] { return GcProg_ReturnOffset(2, &untouched); }},
      {"RestoreModalG", [&] { return GcProg_RestoreModalG(2, g); }},
      {"RestoreModalWords", [&] { return GcProg_RestoreModalWords(2, w); }},
      {"SetFlag", [] { return GcProg_SetFlag(2); }},
  };
  for (const auto& [name, call] : minusOne) EXPECT_EQ(call(), -1) << name;
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(GcProg_GetLocal(2, 0), 0.0);
  EXPECT_EQ(GcProg_Find(2), nullptr);
  EXPECT_EQ(GcProg_FindLabel(2, 5), nullptr);
  EXPECT_EQ(GcProg_PushFrame(2, 1, 0, 0, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(GcProg_IsFlagged(2), 0);
  EXPECT_EQ(GcProg_FlaggedNumber(), 0);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{1}));  // no getter created a record
}

TEST_F(ProgIndexTest, PushedFrameReadsBackAndRestoresAllButGroupsZeroAndSeven) {
  GcProg_AddProgram(9001, 0, 0, LIB_A);
  std::array<int32_t, MODAL_G_GROUPS> callerG{};
  for (size_t i = 0; i < callerG.size(); ++i) callerG[i] = 100 + static_cast<int32_t>(i);
  std::array<double, WORD_COUNT> callerW{};
  for (size_t i = 0; i < callerW.size(); ++i) callerW[i] = 0.5 * static_cast<double>(i);
  ASSERT_EQ(GcProg_PushFrame(9001, 7, 50000, 3, 1234, callerG.data(), callerW.data(), 41, RUN), 1);

  EXPECT_EQ(GcProg_Caller(9001), 7);
  EXPECT_EQ(GcProg_CallerRepeatLimit(9001), 50000);
  EXPECT_EQ(GcProg_CallerRepeatCount(9001), 3);
  EXPECT_EQ(GcProg_CallerLine(9001), 41);
  std::string file;
  EXPECT_EQ(GcProg_ReturnOffset(9001, &file), 1234);
  EXPECT_EQ(file, RUN);
  EXPECT_EQ(GcProg_ReturnOffset(9001, nullptr), 1234);

  std::array<int32_t, MODAL_G_GROUPS> g{};
  g.fill(-5);
  ASSERT_EQ(GcProg_RestoreModalG(9001, g), 1);
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i], i == 0 || i == 7 ? -5 : callerG[i]) << "group " << i;
  }
  std::array<double, WORD_COUNT> w{};
  ASSERT_EQ(GcProg_RestoreModalWords(9001, w), 1);
  EXPECT_EQ(w, callerW);

  // A frame without modal tables or file keeps the saved ones.
  ASSERT_EQ(GcProg_PushFrame(9001, 8, 1, 1, 99, nullptr, nullptr, 2, nullptr), 1);
  EXPECT_EQ(GcProg_Caller(9001), 8);
  EXPECT_EQ(GcProg_ReturnOffset(9001, &file), 99);
  EXPECT_EQ(file, RUN);
  ASSERT_EQ(GcProg_RestoreModalWords(9001, w), 1);
  EXPECT_EQ(w, callerW);
}

TEST_F(ProgIndexTest, SnapshotRestoreGivesTheSavedIndexBack) {
  GcProg_AddProgram(1, 0, 0, RUN);
  GcProg_AddLabel(1, 10, 5, 1, RUN);
  GcProg_AddLabel(2, 20, 40, 4, LIB_A);
  GcProg_SetLocal(2, 3, 7.0);
  ASSERT_EQ(GcProg_SaveSnapshot(), 1);

  GcProg_SetLocal(2, 3, -1.0);
  GcProg_RemoveProgram(1);
  GcProg_AddLabel(3, 30, 0, 0, RUN);
  ASSERT_EQ(GcProg_RestoreSnapshot(), 1);

  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{1, 2}));
  EXPECT_EQ(gProgList.tail, GcProg_Find(2));
  EXPECT_EQ(Labels(1), (std::vector<int>{10}));
  EXPECT_EQ(GcProg_LabelOffset(2, 20), 40);
  EXPECT_EQ(GcProg_HeaderOffset(2, nullptr), 40);  // first met at the label
  EXPECT_EQ(PathOf(2), LIB_A);
  EXPECT_EQ(GcProg_GetLocal(2, 3), 7.0);
  // The snapshot is a copy: changing the index leaves it alone.
  GcProg_SetLocal(2, 3, 1.0);
  ASSERT_EQ(GcProg_RestoreSnapshot(), 1);
  EXPECT_EQ(GcProg_GetLocal(2, 3), 7.0);
}

TEST_F(ProgIndexTest, ResetTableKeepsLibraryRecordsInOrderWithTheirOwnLabels) {
  GcProg_AddLabel(100, 1, 0, 0, LIB_A);
  GcProg_AddProgram(7, 0, 0, RUN);
  GcProg_AddLabel(200, 2, 0, 0, LIB_B);
  GcProg_AddProgram(8, 0, 0, RUN);
  for (ProgRecord* r = gProgList.head; r != nullptr; r = r->next) r->ownLabels = 1;  // as the library pass leaves them
  GcProg_AddLabel(100, 55, 90, 9, RUN);  // a run file's label
  GcProg_AddProgram(300, 0, 0, LIB_B);
  ASSERT_EQ(GcProg_SetFlag(300), 1);  // a flagged library record goes too
  EXPECT_EQ(GcProg_FlaggedNumber(), 300);

  GcProg_ResetTable();
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{100, 200}));
  EXPECT_EQ(Labels(100), (std::vector<int>{1}));
  GcProg_AddLabel(100, 56, 91, 9, RUN);  // the trimmed list appends at its new end
  EXPECT_EQ(Labels(100), (std::vector<int>{1, 56}));
  GcProg_AddProgram(9, 0, 0, RUN);
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{100, 200, 9}));

  GcProg_RemoveProgram(9);  // the tail
  GcProg_AddProgram(10, 0, 0, RUN);
  GcProg_RemoveProgram(100);  // the head
  EXPECT_EQ(Numbers(gProgList), (std::vector<int>{200, 10}));
}

TEST_F(ProgIndexTest, DumpTableWritesTheLabelFile) {
  WriteFile(LIB_A, "O100\nN10 G1 X1\nM99\n");
  WriteFile(RUN, "G0 X5\nN20 Y2\n");
  GcProg_AddProgram(100, 0, 0, LIB_A);
  GcProg_AddLabel(100, 10, 5, 1, LIB_A);
  GcProg_AddProgram(7, 0, 0, RUN);
  GcProg_AddLabel(7, 20, 6, 1, RUN);
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(Host("/mnt/nand1-1").c_str()), 0);  // the controller's working folder
  int result = GcProg_DumpTable();
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadText("/mnt/nand1-1/jl.txt"),
            "\n/mnt/nand1-1/slib_a[100block:filepos:0:lineno:0]\n"
            "\tO100\n"
            "\t10code:filepos:5:lineno:1\n"
            "\t\tN10\n"
            "\n/mnt/nand1-1/run.nc[7block:filepos:0:lineno:0]\n"
            "\tG0\n"
            "\t20code:filepos:6:lineno:1\n"
            "\t\tN20\n");

  // A program file that cannot be opened ends the dump there.
  GcProg_AddProgram(8, 0, 0, "/mnt/nand1-1/gone.nc");
  ASSERT_EQ(::chdir(Host("/mnt/nand1-1").c_str()), 0);
  result = GcProg_DumpTable();
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(result, 0);
  EXPECT_NE(ReadText("/mnt/nand1-1/jl.txt").find("gone.nc[8block"), std::string::npos);
}

}  // namespace
