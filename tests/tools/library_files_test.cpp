// The builder's macro library as the batch runner meets it when it is
// damaged, doubled or large: each shipped library file damaged in turn
// (empty, cut short, random bytes, one bad character) leaves a G81 program
// and a T2/M6 program running on the other files' programs, and the start-up
// names the damaged file once; two files holding O9081 are named and the
// first by name runs; a library of 20,000 programs starts. Each run is the
// built `parse_batch` on a copy of data/nand in a sandbox of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/batch_run.h"
#include "tests/support/sandbox.h"
#include "tools/run_report.h"

namespace fs = std::filesystem;

namespace {

struct Job {
  fs::path folder;  // the run's own folder: data/, prog.nc, sandbox/
  std::string program;
};

struct Outcome {
  BoundedRun run;
  std::string report;
};

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// parse_batch on the job's data folder, a few at once (each run's real-time
// threads take their cores from everything of normal priority).
std::vector<Outcome> RunAll(const std::vector<Job>& jobs) {
  std::vector<Outcome> out(jobs.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < jobs.size(); i = next++) {
        const Job& j = jobs[i];
        WriteText(j.folder / "prog.nc", j.program);
        const std::string report = (j.folder / "out.txt").string();
        out[i].run = Test_RunBounded({CNC_PARSE_BATCH, "--sandbox", (j.folder / "sandbox").string(), "--data",
                                      (j.folder / "data").string(), "prog.nc"},
                                     report, report, j.folder.string(), std::chrono::milliseconds(240000));
        out[i].report = Test_ReadAll(report);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  return out;
}

// The start-up's part of a report.
std::string StartUpMessages(const std::string& report) {
  const size_t from = report.find("start-up messages:\n");
  const size_t to = report.find("messages of the run:\n");
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  return report.substr(from, to - from);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::set<int> ProgramNumbers(const std::string& text) {
  std::set<int> numbers;
  static const std::regex kHeader("(^|\n)O([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kHeader); it != std::sregex_iterator(); ++it)
    numbers.insert(std::stoi((*it)[2]));
  return numbers;
}

// The two programs, and the library programs each needs: the codes it
// calls and what those call in turn. They move a few mm from where the card
// starts (G91), not to the program zero: the forty runs check which
// programs run, and the 180 mm approach would be most of each run's time.
struct Program {
  const char* name;
  std::string text;
  std::set<int> needs;
};
const Program kPrograms[] = {
    {"g81", "G91 G98 G81 X10 Y5 Z-2 R-1 F300\nG90 G80\nM30\n", {9081, 10030, 8030}},
    {"tool", "T2\nM6\nG91 G0 X10 Y5\nG90\nM30\n", {20000, 8006, 10006, 10030, 8030}},
};

struct Damage {
  const char* name;
  std::string (*apply)(const std::string& text, size_t seed);
};
const Damage kDamages[] = {
    {"empty", [](const std::string&, size_t) { return std::string(); }},
    // Cut before the file's last M99 line: its last program is left open.
    {"cut", [](const std::string& t, size_t) { return t.substr(0, t.rfind("\nM99") + 1); }},
    {"random",
     [](const std::string&, size_t seed) {
       std::mt19937 rng(static_cast<uint32_t>(1000 + seed));
       std::string bytes(2048, '\0');
       for (char& c : bytes) c = static_cast<char>(rng());
       return bytes;
     }},
    // "@" before the first M99 line (outside the comments, where it would be
    // harmless).
    {"bad character", [](const std::string& t, size_t) { return std::string(t).insert(t.find("\nM99") + 1, "@"); }},
};

class LibraryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = Test_MakeTempDir(); }
  void TearDown() override { Test_RemoveTree(dir_); }

  // A copy of the shipped data in folder/data.
  static void CopyData(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy(CNC_SOURCE_DIR "/data/nand", folder / "data", fs::copy_options::recursive);
  }

  std::string dir_;
};

std::vector<std::string> ShippedLibraryFiles() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(CNC_SOURCE_DIR "/data/nand")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("slib", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LibraryFilesTest, ADamagedFileIsNamedAndTheOthersStillRun) {
  const std::vector<std::string> files = ShippedLibraryFiles();
  ASSERT_GE(files.size(), 2u);
  struct Expect {
    std::string file, damage, program;
    bool runs;
  };
  std::vector<Job> jobs;
  std::vector<Expect> expect;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string shipped = Test_ReadAll(fs::path(CNC_SOURCE_DIR "/data/nand") / files[f]);
    const std::set<int> held = ProgramNumbers(shipped);
    for (const Damage& d : kDamages) {
      for (const Program& p : kPrograms) {
        const fs::path folder = fs::path(dir_) / (files[f] + "." + d.name + "." + p.name);
        CopyData(folder);
        WriteText(folder / "data" / files[f], d.apply(shipped, f));
        jobs.push_back({folder, p.text});
        const bool lost = std::any_of(p.needs.begin(), p.needs.end(), [&](int n) { return held.count(n) != 0; });
        expect.push_back({files[f], d.name, p.name, !lost});
      }
    }
  }
  const std::vector<Outcome> runs = RunAll(jobs);
  for (size_t i = 0; i < runs.size(); ++i) {
    const Expect& e = expect[i];
    SCOPED_TRACE(e.file + ", " + e.damage + ", " + e.program);
    ASSERT_TRUE(runs[i].run.ended) << "parse_batch did not end";
    const std::string& report = runs[i].report;
    // Named once, and no other file is.
    const std::string startUp = StartUpMessages(report);
    EXPECT_EQ(Count(startUp, e.file + " left out: "), 1u) << report;
    EXPECT_EQ(Count(startUp, " left out: "), 1u) << report;
    for (char c : report) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "raw byte " << int(c) << "\n" << report;
    if (e.runs) {
      EXPECT_EQ(runs[i].run.exit, RUN_EXIT_END) << report;
      EXPECT_NE(report.find("run ended after"), std::string::npos) << report;
    } else {
      // Only a program the damaged file held is missing.
      EXPECT_EQ(runs[i].run.exit, RUN_EXIT_ALARM) << report;
      EXPECT_NE(report.find("\nalarm 2: "), std::string::npos) << report;
    }
  }
}

// The damaged line is shown in printable text only: every byte outside
// 0x20..0x7E (DEL among them) and the backslash escaped, a long line cut
// with "..." inside the ring's 117 characters. (The report doubles each
// backslash of a ring line once more.)
TEST_F(LibraryFilesTest, TheDamagedLineIsShownInPrintableText) {
  const fs::path folder = fs::path(dir_) / "printable";
  CopyData(folder);
  WriteText(folder / "data/slib_a1.nc", "O7001\nG0 X1 \x7f\xff\x01\\\nM99\n");
  WriteText(folder / "data/slib_a2.nc", "O7002\nG0 X1 " + std::string(100, '\x01') + "\nM99\n");
  const std::vector<Outcome> runs = RunAll({{folder, "M30\n"}});
  ASSERT_TRUE(runs[0].run.ended);
  const std::string startUp = StartUpMessages(runs[0].report);
  EXPECT_NE(startUp.find(R"(] slib_a1.nc left out: Character not allowed (21), line 2 [G0 X1 \\x7F\\xFF\\x01\\\\])"),
            std::string::npos)
      << runs[0].report;
  const size_t at = startUp.find(R"(] slib_a2.nc left out: Character not allowed (21), line 2 [G0 X1 \\x01\\x01)");
  ASSERT_NE(at, std::string::npos) << runs[0].report;
  const std::string line = startUp.substr(at + 2, startUp.find('\n', at) - at - 2);
  EXPECT_EQ(line.substr(line.size() - 4), "...]") << line;
  // Within the ring's 117 characters: each of its backslashes doubled here.
  EXPECT_LE(line.size() - static_cast<size_t>(std::count(line.begin(), line.end(), '\\')) / 2, 117u) << line;
}

// O9081 in a file named before the shipped cycles and in one after them:
// both later ones are named, and the first by name drills (here a cycle of
// its own that only moves X by 1 from the hole's level).
TEST_F(LibraryFilesTest, TwoFilesHoldingO9081AreNamedAndTheFirstByNameRuns) {
  const fs::path folder = fs::path(dir_) / "dup";
  CopyData(folder);
  WriteText(folder / "data/slib_zz.nc", "O9081\nG91 G0 Y7\nG90\nM99\n");
  WriteText(folder / "data/slib_00.nc", "O9081\nG91 G0 X1\nG90\nM99\n");
  const std::vector<Outcome> runs = RunAll({{folder, "G90 G54 G0 X0 Y0 Z5\nG81 X10 Y5 Z-2 R1 F300\nG80\nM30\n"}});
  const std::string& report = runs[0].report;
  ASSERT_TRUE(runs[0].run.ended);
  EXPECT_EQ(runs[0].run.exit, RUN_EXIT_END) << report;
  const std::string startUp = StartUpMessages(report);
  EXPECT_NE(startUp.find("O9081 of slib_cycles.nc line "), std::string::npos) << report;
  EXPECT_NE(startUp.find("O9081 of slib_zz.nc line 1 not used: slib_00.nc line 1 has it first"), std::string::npos)
      << report;
  EXPECT_NE(report.find("program position: X1.0000 Y0.0000 Z5.0000"), std::string::npos) << report;
}

// A program number opened twice in one file before its M99: the file is
// left out and named (its second text would have run inside the first:
// M98 P7001 moved X1 and then Y1), as is a file whose duplicate of its own
// program is left open at its end; a call of either number is alarm 2
// before anything moves.
TEST_F(LibraryFilesTest, AProgramOpenedTwiceInOneFileLeavesItsFileOut) {
  std::vector<Job> jobs;
  for (const char* call : {"7001", "7002"}) {
    const fs::path folder = fs::path(dir_) / call;
    CopyData(folder);
    WriteText(folder / "data/slib_a1.nc", "O7001\nG91 G0 X1\nO7001\nG91 G0 Y1\nM99\nM99\n");
    WriteText(folder / "data/slib_a2.nc", "O7002\nG91 G0 X1\nM99\nO7002\nG91 G0 X2\n");
    jobs.push_back({folder, std::string("M98 P") + call + "\nM30\n"});
  }
  for (const Outcome& o : RunAll(jobs)) {
    ASSERT_TRUE(o.run.ended);
    EXPECT_EQ(o.run.exit, RUN_EXIT_ALARM) << o.report;
    EXPECT_NE(o.report.find("\nalarm 2: "), std::string::npos) << o.report;
    EXPECT_NE(o.report.find("machine position: X0.0000 Y0.0000 "), std::string::npos) << o.report;
    const std::string startUp = StartUpMessages(o.report);
    EXPECT_NE(startUp.find("] slib_a1.nc left out: O7001 (line 1) opened again at line 3 before its M99\n"),
              std::string::npos)
        << o.report;
    EXPECT_NE(startUp.find("] slib_a2.nc left out: O7002 (line 4) has no M99, the file ends inside it\n"),
              std::string::npos)
        << o.report;
  }
}

// 20,000 library programs in one file: the start-up indexes them (before,
// every block of the pass walked the list: minutes), and a program calls
// the last of them.
TEST_F(LibraryFilesTest, ALibraryOfTwentyThousandProgramsStarts) {
  const fs::path folder = fs::path(dir_) / "big";
  CopyData(folder);
  std::string text;
  for (int p = 0; p < 20000; ++p)
    text += "O" + std::to_string(100000 + p) + "\n#20 = 0\nWHILE [#20 LT 1] DO1\nN5 #20 = #20 + 1\nEND1\nM99\n";
  WriteText(folder / "data/slib_big.nc", text);
  const std::vector<Outcome> runs = RunAll({{folder, "G90 G54 G0 X0 Y0 Z5\nM98 P119999\nG0 X3\nM30\n"}});
  ASSERT_TRUE(runs[0].run.ended) << "parse_batch did not end";
  EXPECT_EQ(runs[0].run.exit, RUN_EXIT_END) << runs[0].report;
  EXPECT_EQ(StartUpMessages(runs[0].report).find(" left out: "), std::string::npos) << runs[0].report;
  EXPECT_NE(runs[0].report.find("program position: X3.0000"), std::string::npos) << runs[0].report;
}

}  // namespace
