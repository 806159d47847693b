// The batch runner as its user meets it: the program named or none, the
// exit codes, a report without internal lines and with program text
// escaped. Each case runs the built `parse_batch` in a temporary sandbox on
// short programs in real time; nothing depends on how fast they run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_bounded.h"
#include "tests/support/sandbox.h"
#include "tools/run_report.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kWaitLimit{120000};

struct Launch {
  int exit = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class ParseBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Test_MakeTempDir();
    work_ = fs::path(dir_) / "work";
    fs::create_directories(work_);
  }
  void TearDown() override { Test_RemoveTree(dir_); }

  // Runs parse from the folder with the arguments after its sandbox options.
  Launch Run(const fs::path& folder, const std::vector<std::string>& args, const char* binary = CNC_PARSE_BATCH) {
    const fs::path out = fs::path(dir_) / "out.txt", err = fs::path(dir_) / "err.txt";
    std::vector<std::string> argv = {binary, "--sandbox", Sandbox().string(), "--data",
                                     CNC_SOURCE_DIR "/data/nand"};
    argv.insert(argv.end(), args.begin(), args.end());
    const BoundedRun run = Test_RunBounded(argv, out.string(), err.string(), folder.string(), kWaitLimit);
    EXPECT_TRUE(run.ended) << "parse did not end";
    Launch r;
    r.exit = run.exit;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
  }
  fs::path Sandbox() const { return fs::path(dir_) / "sandbox"; }

  std::string dir_;
  fs::path work_;
};

// Incremental moves from where the simulated card starts (machine zero) keep
// the runs short.
constexpr const char* kShortCut = "G91 G21\nG1 X2 Y1 F3000\nM30\n";

double Deviation(const std::string& report) {
  const size_t at = report.find("largest deviation ");
  double d = -1;
  if (at != std::string::npos) std::sscanf(report.c_str() + at, "largest deviation %lf mm", &d);
  return d;
}

TEST_F(ParseBatchTest, ExitCodeTellsEndAlarmAndLauncherError) {
  WriteText(work_ / "end.nc", kShortCut);
  WriteText(work_ / "alarm.nc", "G91 G21\nG1 X1 F3000\nG1 X2 Y$\nM30\n");
  fs::create_directories(work_ / "folder.nc");
  // The board's paths hold 79 characters: "/local/" and 72 fit, 73 do not.
  const std::string longest = std::string(69, 'p') + ".nc", tooLong = "q" + longest;
  WriteText(work_ / longest, kShortCut);
  WriteText(work_ / tooLong, kShortCut);
  const struct {
    std::string program;
    int exit;
    std::string says;
  } cases[] = {
      {"end.nc", RUN_EXIT_END, "run ended after"},
      {longest, RUN_EXIT_END, "run ended after"},
      {tooLong, RUN_EXIT_LAUNCHER, "name too long for the board"},
      // The scanner's stop comes first; the parser's syntax error follows it.
      {"alarm.nc", RUN_EXIT_ALARM, "\nalarm 21: Character not allowed, line 3: G1 X2 Y$\n"},
      {"missing.nc", RUN_EXIT_LAUNCHER, ""},
      {"folder.nc", RUN_EXIT_LAUNCHER, ""},
      {"/mnt/nand1-1/../../etc/passwd", RUN_EXIT_LAUNCHER, ""},
  };
  for (const auto& c : cases) {
    const Launch r = Run(work_, {c.program});
    EXPECT_EQ(r.exit, c.exit) << c.program << "\n" << r.out << r.err;
    if (c.exit == RUN_EXIT_LAUNCHER) {
      // One line, and nothing was run.
      EXPECT_EQ(r.out, "") << c.program;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find(c.program), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "") << c.program;
    }
  }
}

// The controller ends itself while the program runs (the status poll giving
// up on a stop that waited too long; the runner's copy in
// controller_exit_probe.cpp asks for it once the moves are under way): the
// runner holds the exiting thread, reports the exit with its reason, and
// ends with its own error code, never as a run that ended.
TEST_F(ParseBatchTest, ControllerEndingItselfDuringTheRunEndsTheRunnerWithItsError) {
  WriteText(work_ / "long.nc", "G91 G21\nG1 X20 F600\nM30\n");  // two seconds of feed
  const Launch r = Run(work_, {"long.nc"}, CNC_PARSE_BATCH_EXIT_PROBE);
  EXPECT_EQ(r.exit, RUN_EXIT_LAUNCHER) << r.out << r.err;
  EXPECT_NE(r.out.find("\nrun did not end: the controller ended itself after "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ncontroller exit: code 0, a stop waited for the run to end for more than 22 status polls\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("run ended"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\nalarm "), std::string::npos) << r.out;
  // Held before it could end the process: the report is whole, to its log line.
  EXPECT_NE(r.out.find("\nlog: "), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// The shipped soft limits (params.txt 161-168: X -300..300, Y -200..200,
// Z -100..5, machine coordinates) hold on the card for feed lines, rapid
// moves and arcs: the axis stops on its limit (the others within the
// period), alarm 203 names it and the line that ran into it, and the runner
// ends with the alarm's exit code.
TEST_F(ParseBatchTest, SoftLimitsStopTheRunWithAlarm203) {
  const struct {
    std::string moves;
    std::string where;
    std::string axis;
  } cases[] = {
      {"G1 X99999 F5000", "X300.0000 Y0.0000 Z0.0000", "X+"},
      {"G0 X-400", "X-300.0000 Y0.0000 Z0.0000", "X-"},
      {"G1 Z10 F3000", "X0.0000 Y0.0000 Z5.0000", "Z+"},
      {"G1 Z5.001 F3000", "X0.0000 Y0.0000 Z5.0000", "Z+"},  // one pulse past it
      {"G1 X100 Y400 F8000", "Y200.0000", "Y+"},  // X goes on to the same period's end
      {"G2 X400 R200 F8000", "X300.0000 Y173.2", "X+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moves);
    WriteText(work_ / "limit.nc", "G91 G21\n" + c.moves + "\nM30\n");
    fs::remove_all(Sandbox());  // each run from the machine zero
    const Launch r = Run(work_, {"limit.nc"});
    EXPECT_EQ(r.exit, RUN_EXIT_ALARM) << r.out << r.err;
    const size_t at = r.out.find("machine position: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(at, r.out.find('\n', at) - at).find(c.where), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("]  " + c.axis + ":Soft limit:L2[" + c.moves + "]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nalarm 203: Soft limit " + c.axis + ", line 2: " + c.moves + "\n"), std::string::npos) << r.out;
  }
}

// A move that ends on the soft limit itself (Z +5 mm, machine coordinates)
// is no limit alarm: the run ends there.
TEST_F(ParseBatchTest, AMoveEndingOnTheSoftLimitRunsToItsEnd) {
  WriteText(work_ / "edge.nc", "G91 G21\nG1 Z5 F3000\nM30\n");
  const Launch r = Run(work_, {"edge.nc"});
  EXPECT_EQ(r.exit, RUN_EXIT_END) << r.out << r.err;
  EXPECT_NE(r.out.find("machine position: X0.0000 Y0.0000 Z5.0000"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Soft limit"), std::string::npos) << r.out;
}

// Without its data the controller would start with no parameters (the
// planner refuses every move) and no texts: the runner ends with one line
// instead of reporting a run that ran nothing.
// The whole folder is looked at before anything is copied: the host's root
// or /etc named by mistake, a folder with a link out of it or a FIFO in it,
// ends the runner with one line and leaves no sandbox behind.
TEST_F(ParseBatchTest, DataFolderThatCannotBeInstalledEndsTheRunner) {
  WriteText(work_ / "end.nc", kShortCut);
  fs::create_directories(work_ / "empty");
  const fs::path linked = work_ / "linked", fifo = work_ / "fifo";
  for (const fs::path& d : {linked, fifo}) fs::copy(CNC_SOURCE_DIR "/data/nand", d, fs::copy_options::recursive);
  fs::create_directories(linked / "sub");
  fs::create_symlink("/etc", linked / "sub" / "etc");
  fs::remove(fifo / "pause.nc");
  ASSERT_EQ(::mkfifo((fifo / "pause.nc").c_str(), 0600), 0);
  const struct {
    std::string data, says;
  } cases[] = {
      {(work_ / "missing").string(), "no data folder"},
      {(work_ / "empty").string(), "params.txt"},
      {"/", "holds no params.txt"},
      {"/etc", "holds no params.txt"},
      {linked.string(), "/sub/etc is a link, not a file"},
      {fifo.string(), "/pause.nc is a FIFO, not a file"},
  };
  for (const auto& c : cases) {
    const Launch r = Run(work_, {"--data", c.data, "end.nc"});
    EXPECT_EQ(r.exit, RUN_EXIT_LAUNCHER) << c.data << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.data;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("cannot install the data folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Sandbox())) << c.data << ": something was made or copied";
  }
}

// A damaged setting file is the operator's to know about: the start-up's
// line naming it is in the report, not only in the log.
TEST_F(ParseBatchTest, ReportListsTheStartUpMessages) {
  WriteText(work_ / "end.nc", kShortCut);
  ASSERT_EQ(Run(work_, {"end.nc"}).exit, RUN_EXIT_END);
  const fs::path setting = Sandbox() / "mnt" / "nand1-1" / "setting";
  const auto size = fs::file_size(setting);
  WriteText(setting, std::string(size, '\xff'));  // every value a NaN
  const Launch r = Run(work_, {"end.nc"});
  EXPECT_EQ(r.exit, RUN_EXIT_END) << r.out << r.err;
  const size_t startUp = r.out.find("\nstart-up messages:\n"), run = r.out.find("\nmessages of the run:\n");
  ASSERT_NE(startUp, std::string::npos) << r.out;
  ASSERT_NE(run, std::string::npos) << r.out;
  const size_t damaged = r.out.find("/mnt/nand1-1/setting: damaged values ignored");
  EXPECT_GT(damaged, startUp) << r.out;
  EXPECT_LT(damaged, run) << r.out;
}

// A batch tool on a development machine takes no real-time priority from
// the developer's other work unless asked: by default its machine threads
// never ask for their policies (no refusal, and the log says how to ask);
// --realtime asks, and since this test program gives real-time scheduling
// up for everything it starts, the log shows each thread refused.
TEST_F(ParseBatchTest, MachineThreadsAskForRealTimeOnlyWithTheOption) {
  WriteText(work_ / "end.nc", kShortCut);
  ASSERT_EQ(Run(work_, {"end.nc"}).exit, RUN_EXIT_END);
  std::string log = ReadAll(Sandbox() / "run.log");
  EXPECT_NE(log.find("real-time scheduling not asked for: every thread runs at default priority "
                     "(parse_batch --realtime asks for it)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("real-time scheduling refused"), std::string::npos) << log;

  const Launch r = Run(work_, {"--realtime", "end.nc"});
  ASSERT_EQ(r.exit, RUN_EXIT_END) << r.out << r.err;
  log = ReadAll(Sandbox() / "run.log");
  for (const char* name : {"control", "eeprom", "stream", "run", "jog"}) {
    EXPECT_NE(log.find(std::string("thread ") + name + ": real-time scheduling refused"), std::string::npos)
        << name << "\n" << log;
  }
  EXPECT_EQ(log.find("not asked"), std::string::npos) << log;
  EXPECT_NE(r.out.find("real-time scheduling refused: 5 machine threads run at default priority"), std::string::npos)
      << "the start-up's line among the report's messages\n" << r.out;
}

// A builder's data whose interpolation period has no limits and is 0: the
// planner refuses the run, nothing moves, and the exit says so.
TEST_F(ParseBatchTest, RunThePlannerRefusesEndsWithTheAlarmExit) {
  WriteText(work_ / "end.nc", kShortCut);
  const fs::path data = work_ / "data";
  fs::copy(CNC_SOURCE_DIR "/data/nand", data, fs::copy_options::recursive);
  std::string eng = ReadAll(data / "eng");
  const std::string limits = "-min=0.0001 -max=0.01";
  const size_t period = eng.find("#247 ");
  ASSERT_NE(period, std::string::npos);
  const size_t at = eng.find(limits, period);
  ASSERT_NE(at, std::string::npos);
  eng.erase(at, limits.size());
  WriteText(data / "eng", eng);
  std::string params = ReadAll(data / "params.txt");
  const size_t row = params.find("\n247 ");
  ASSERT_NE(row, std::string::npos);
  params.replace(row, params.find('\n', row + 1) - row, "\n247 0");
  WriteText(data / "params.txt", params);
  const Launch r = Run(work_, {"--data", data.string(), "end.nc"});
  EXPECT_EQ(r.exit, RUN_EXIT_ALARM) << r.out << r.err;
  EXPECT_NE(r.out.find("run refused by the planner"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("machine position: X0.0000 Y0.0000"), std::string::npos) << r.out;
}

TEST_F(ParseBatchTest, StaleCopyOfAVanishedProgramIsNeverRun) {
  WriteText(work_ / "stale.nc", kShortCut);
  ASSERT_EQ(Run(work_, {"stale.nc"}).exit, RUN_EXIT_END);
  ASSERT_TRUE(fs::exists(Sandbox() / "local" / "stale.nc"));
  fs::remove(work_ / "stale.nc");
  const Launch r = Run(work_, {"stale.nc"});
  EXPECT_EQ(r.exit, RUN_EXIT_LAUNCHER);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST_F(ParseBatchTest, RelativePathIsTakenFromTheStartFolder) {
  WriteText(work_ / "part.nc", "G91 G21\nG1 X3 F3000\nM30\n");
  WriteText(work_ / "sub" / "part.nc", kShortCut);  // the same name elsewhere
  const Launch r = Run(work_ / "sub", {"../part.nc"});
  ASSERT_EQ(r.exit, RUN_EXIT_END) << r.out << r.err;
  EXPECT_NE(r.out.find("program: ../part.nc (board: /local/part.nc)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("machine position: X3.0000 Y0.0000"), std::string::npos) << r.out;
}

TEST_F(ParseBatchTest, ReportEscapesProgramTextAndKeepsInternalLinesInTheLog) {
  WriteText(work_ / "bin.nc", "G91 G21\nG1 X1 F3000\n\x1b[31m\x07\x01\n");
  const Launch r = Run(work_, {"bin.nc"});
  EXPECT_EQ(r.exit, RUN_EXIT_ALARM) << r.out;
  EXPECT_NE(r.out.find("\\x1B[31m\\x07\\x01"), std::string::npos) << r.out;
  for (char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_NE(r.out.find("log: " + (Sandbox() / "run.log").string()), std::string::npos) << r.out;
}

TEST_F(ParseBatchTest, SecondStartPrintsNoStartUpLines) {
  WriteText(work_ / "cut.nc", kShortCut);
  ASSERT_EQ(Run(work_, {"cut.nc"}).exit, RUN_EXIT_END);
  const Launch r = Run(work_, {"cut.nc"});
  EXPECT_EQ(r.exit, RUN_EXIT_END);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("program: cut.nc", 0), 0u) << r.out;  // the report is all there is
  EXPECT_EQ(r.out.find("File exists"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(Sandbox() / "run.log").find("File exists"), std::string::npos);
}

// A preview skips G92, so a path drawn from it lies beside a correct run;
// the planned nodes of the run itself do not.
TEST_F(ParseBatchTest, G92ProgramDeviatesOnlyByTheRealError) {
  WriteText(work_ / "g92.nc", "G91 G21\nG0 X2 Y2\nG90 G92 X0 Y0\nG1 X5 F3000\nG1 Y5\nG1 X0 Y0\nM30\n");
  const Launch r = Run(work_, {"g92.nc"});
  ASSERT_EQ(r.exit, RUN_EXIT_END) << r.out;
  const double d = Deviation(r.out);
  EXPECT_GE(d, 0) << r.out;
  EXPECT_LT(d, 0.05) << r.out;
  const std::string svg = ReadAll(Sandbox() / "toolpath.svg");
  EXPECT_NE(svg.find("<g id=\"work-origin\""), std::string::npos);
  EXPECT_NE(svg.find("<g id=\"axes\""), std::string::npos);
}

// The program's end line carries the time the processing timer counted on
// the card's clock, as the main loop lets it count on the controller: at
// least the 2.5 s dwell, at most the run's length.
TEST_F(ParseBatchTest, EndLineReportsTheRunTime) {
  WriteText(work_ / "dwell.nc", "G91 G21\nG1 X1 F3000\nG4 P2500\nM30\n");
  const Launch r = Run(work_, {"dwell.nc"});
  ASSERT_EQ(r.exit, RUN_EXIT_END) << r.out;
  int h = -1, m = -1, sec = -1;
  double run = -1;
  const size_t line = r.out.find("dwell.nc run time ");
  ASSERT_NE(line, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + line, "dwell.nc run time %d:%d:%d", &h, &m, &sec), 3) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("run ended after "), "run ended after %lf s", &run), 1) << r.out;
  EXPECT_GE(h * 3600 + m * 60 + sec, 2) << r.out;
  EXPECT_LE(h * 3600 + m * 60 + sec, run) << r.out;
}

// No operator stands at the runner: it answers a program stop (M0, M1, G4
// with P below 0) with cycle start and a box with Enter, lists each answer,
// and the run goes on to its end (it once waited ten minutes for a cycle
// start nobody gave). Each stop holds once: cycle start goes on after it.
TEST_F(ParseBatchTest, HoldsAndBoxesAreAnsweredAndListed) {
  WriteText(work_ / "stops.nc",
            "G90 G21\nG1 X2 F6000\nM0\nG1 X3\n#1505 = 1 (Check the part)\nM1\nG1 Y1\nG4 P-1\nG1 Y2\nM30\n");
  WriteText(work_ / "plain.nc", kShortCut);
  const Launch r = Run(work_, {"stops.nc"});
  ASSERT_EQ(r.exit, RUN_EXIT_END) << r.out << r.err;
  EXPECT_NE(r.out.find("run ended after"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("program position: X3.0000 Y2.0000"), std::string::npos) << r.out;
  const size_t answers = r.out.find("\noperator answers:\n");
  ASSERT_NE(answers, std::string::npos) << r.out;
  const size_t end = r.out.find("\nmachine position:", answers);
  const std::string listed = r.out.substr(answers, end - answers);
  const std::string stop = "program stop (M0, M1, G4 P-1): cycle start";
  const std::vector<std::string> expected = {stop, "box \"[5001]:Check the part\": Enter", stop, stop};
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = listed.find(e, at);
    EXPECT_NE(found, std::string::npos) << e << " in order in\n" << listed;
    if (found != std::string::npos) at = found + e.size();
  }
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 5) << listed;  // the heading and four answers
  const Launch plain = Run(work_, {"plain.nc"});
  ASSERT_EQ(plain.exit, RUN_EXIT_END) << plain.out;
  EXPECT_NE(plain.out.find("\noperator answers:\n  (none)\n"), std::string::npos) << plain.out;
}

}  // namespace
