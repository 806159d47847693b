// The builder's library of the shipped mill (data/nand/slib*.nc) as a user
// meets it: each program runs through the built `parse_batch` on the
// shipped data, and the path it planned and executed is compared point by
// point with the path worked out by hand from the cycle's rules (hole
// positions, R level, each peck, the depth, the return level). The planned
// path's points are exact; the executed samples must follow it.
//
// Every program starts at the shipped G54 zero's X0 Y0 Z5 (program
// coordinates) from the card's machine zero, which is X150 Y100 Z60 in
// program coordinates; a rapid moves Z on its own, up first and down last
// (params.txt 71). Each run has its own sandbox; a few run at once. Also
// here: the cycles' refusals and levels, G53 with G0/G1, codes of one group
// in a block, F0 and the numbered programs of posts, which the interpreter
// decides before the library is called, and the sample tool probe program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/batch_run.h"
#include "tests/support/sandbox.h"
#include "tools/run_report.h"

namespace fs = std::filesystem;

namespace {

// One point of a path: 'R' reached by a rapid, 'F' by a feed; program mm.
std::string Point(char how, double x, double y, double z) {
  auto n = [](double v) { return std::fabs(v) < 0.0005 ? 0.0 : v; };
  char text[80];
  std::snprintf(text, sizeof text, "%c %.3f %.3f %.3f", how, n(x), n(y), n(z));
  return text;
}

std::vector<std::string> Path(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// From the machine zero to X0 Y0 Z5.
const std::vector<std::string> kStart = {Point('R', 150, 100, 60), Point('R', 0, 0, 60), Point('R', 0, 0, 5)};

// One hole of G81 at (x, y) from the level `from`: to the hole, down to R
// at rapid, feed to Z, back to the return level.
std::vector<std::string> Drilled(double x, double y, double from, double r, double z, double back) {
  return {Point('R', x, y, from), Point('R', x, y, r), Point('F', x, y, z), Point('R', x, y, back)};
}

// The planned path from toolpath_planned.csv, each point once (a piece
// starts where the last one ended; moves of no length add nothing).
std::vector<std::string> PlannedPath(const fs::path& csv) {
  std::istringstream in(Test_ReadAll(csv));
  std::string line;
  std::getline(in, line);  // header
  std::vector<std::string> path;
  while (std::getline(in, line)) {
    double m[3], p[3];
    int rapid = 0, penUp = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%d,%d", &m[0], &m[1], &m[2], &p[0], &p[1], &p[2], &rapid,
                    &penUp) != 8)
      continue;
    const std::string pt = Point(rapid ? 'R' : 'F', p[0], p[1], p[2]);
    if (path.empty() || path.back().substr(2) != pt.substr(2)) path.push_back(pt);
  }
  return path;
}

// At most how long the card stood at program (x, y, z): from the last
// sample before it got within 0.01 mm of z to the first sample after it
// left (the band, not the exact bottom: a loaded two-core run's samples
// can miss the last micrometre). The samples come every 2 ms, or later where
// the machine is loaded, so this bounds the stay from above: a dwell that
// did not happen shows as the gaps and the 4 ms of the band only.
double MostSecondsAt(const fs::path& csv, double x, double y, double z) {
  std::istringstream in(Test_ReadAll(csv));
  std::string line;
  std::getline(in, line);
  double before = -1, after = -1, previous = 0;
  bool there = false;
  while (std::getline(in, line)) {
    double t, m[3], p[3], f;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &t, &m[0], &m[1], &m[2], &p[0], &p[1], &p[2], &f) != 8)
      continue;
    const bool at = std::fabs(p[0] - x) < 0.001 && std::fabs(p[1] - y) < 0.001 && std::fabs(p[2] - z) < 0.01;
    if (at && !there && before < 0) before = previous;
    if (!at && there && after < 0) after = t;
    there = at;
    previous = t;
  }
  return before < 0 || after < 0 ? 0 : after - before;
}

double Deviation(const std::string& report) {
  const size_t at = report.find("largest deviation ");
  double d = -1;
  if (at != std::string::npos) std::sscanf(report.c_str() + at, "largest deviation %lf mm", &d);
  return d;
}

struct Case {
  std::string name;
  std::string program;
  int exit;                       // RUN_EXIT_END or RUN_EXIT_ALARM
  std::vector<std::string> path;  // the whole planned path
  std::string says = "";          // a line of the report
};

class MachineLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = Test_MakeTempDir(); }
  void TearDown() override { Test_RemoveTree(dir_); }

  // Runs every case through parse_batch, a few at once, and checks what
  // each case states: it ended, with its exit status, its whole planned
  // path and its report line. The runs in the cases' order.
  std::vector<BatchRun> RunCases(const std::vector<Case>& cases) {
    std::vector<std::pair<fs::path, std::string>> programs;
    for (const Case& c : cases) programs.emplace_back(fs::path(dir_) / c.name, c.program);
    std::vector<BatchRun> runs = Test_RunBatches(programs);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      const BatchRun& o = runs[i];
      if (!o.run.ended) {
        ADD_FAILURE() << "parse_batch did not end";
        continue;
      }
      EXPECT_EQ(o.run.exit, c.exit) << o.report;
      EXPECT_EQ(PlannedPath(o.sandbox / "toolpath_planned.csv"), c.path) << o.report;
      if (!c.says.empty()) {
        EXPECT_NE(o.report.find(c.says), std::string::npos) << c.says << "\n" << o.report;
      }
    }
    return runs;
  }

  std::string dir_;
};

TEST_F(MachineLibraryTest, CyclesReferenceReturnAndMachineMovesGoWhereTheRulesSay) {
  const std::vector<Case> cases = {
      {"g81_two_holes_g98",
       "G90 G54 G0 X0 Y0 Z5\nG98 G81 X10 Y5 Z-2 R1 F300\nX20\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 5, 5, 1, -2, 5), Drilled(20, 5, 5, 1, -2, 5)})},
      // A run starts in G99: back to R after each hole. Pecks of 2 from R1,
      // each back to R, down again at rapid to 0.5 above the depth reached.
      {"g83_pecks_to_r",
       "G90 G54 G0 X0 Y0 Z5\nG83 X10 Z-5 R1 Q2 F300\nG80\nG0 Z5\nM30\n", RUN_EXIT_END,
       Path({kStart,
             {Point('R', 10, 0, 5), Point('R', 10, 0, 1), Point('F', 10, 0, -1), Point('R', 10, 0, 1),
              Point('R', 10, 0, -0.5), Point('F', 10, 0, -3), Point('R', 10, 0, 1), Point('R', 10, 0, -2.5),
              Point('F', 10, 0, -5), Point('R', 10, 0, 1), Point('R', 10, 0, 5)}})},
      // Pecks of 1.2, each backed off by K0.3; the last ends at Z; G98 back
      // to the Z the cycle started from.
      {"g73_chip_breaking",
       "G90 G54 G0 X0 Y0 Z5\nG98 G73 X10 Z-3 R1 Q1.2 K0.3 F300\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart,
             {Point('R', 10, 0, 5), Point('R', 10, 0, 1), Point('F', 10, 0, -0.2), Point('R', 10, 0, 0.1),
              Point('F', 10, 0, -1.4), Point('R', 10, 0, -1.1), Point('F', 10, 0, -2.6), Point('R', 10, 0, -2.3),
              Point('F', 10, 0, -3), Point('R', 10, 0, 5)}})},
      // G91: R counts from the Z at the call (5 - 2 = 3), Z from R (3 - 3 =
      // 0); L3 drills three holes, each X5 Y2 further on.
      {"g81_incremental_row",
       "G90 G54 G0 X0 Y0 Z5\nG91 G98 G81 X5 Y2 Z-3 R-2 L3 F300\nG90 G80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(5, 2, 5, 3, 0, 5), Drilled(10, 4, 5, 3, 0, 5), Drilled(15, 6, 5, 3, 0, 5)})},
      // G82 dwells P seconds at Z (checked on the executed samples below).
      {"g82_dwell",
       "G90 G54 G0 X0 Y0 Z5\nG99 G82 X10 Z-1.5 R2 P2 F300\nG80\nG0 Z5\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 2, -1.5, 2), {Point('R', 10, 0, 5)}})},
      // Feed out (G85, G89 with a dwell) or rapid out with the spindle
      // stopped (G86, G88), all back to the start Z under G98.
      {"boring",
       "G90 G54 G0 X0 Y0 Z5\nS1000 M3\nG98 G85 X10 Z-2 R1 F300\nG89 X20 P0.2\nG86 X30\nG88 X40 P0.2\nG80\nM30\n",
       RUN_EXIT_END,
       Path({kStart,
             {Point('R', 10, 0, 5), Point('R', 10, 0, 1), Point('F', 10, 0, -2), Point('F', 10, 0, 1),
              Point('R', 10, 0, 5), Point('R', 20, 0, 5), Point('R', 20, 0, 1), Point('F', 20, 0, -2),
              Point('F', 20, 0, 1), Point('R', 20, 0, 5)},
             Drilled(30, 0, 5, 1, -2, 5), Drilled(40, 0, 5, 1, -2, 5)})},
      // Tapping feeds in and out; G76 shifts Q in +X at the bottom before
      // it leaves; G87 goes down beside the bore, cuts upwards from R-4 to
      // Z-1 and leaves beside it again.
      {"tapping_and_fine_boring",
       "G90 G54 G0 X0 Y0 Z5\nS1000 M3\nG98 G84 X10 Z-2 R1 F300\nG80\nM4\nG98 G74 X20 Z-2 R1\nG76 X30 Q0.5\nG87 X40 Z-1 R-4\n"
       "G80\n"
       "M30\n",
       RUN_EXIT_END,
       Path({kStart,
             {Point('R', 10, 0, 5), Point('R', 10, 0, 1), Point('F', 10, 0, -2), Point('F', 10, 0, 1),
              Point('R', 10, 0, 5), Point('R', 20, 0, 5), Point('R', 20, 0, 1), Point('F', 20, 0, -2),
              Point('F', 20, 0, 1), Point('R', 20, 0, 5), Point('R', 30, 0, 5), Point('R', 30, 0, 1),
              Point('F', 30, 0, -2), Point('R', 30.5, 0, -2), Point('R', 30.5, 0, 5), Point('R', 30, 0, 5),
              Point('R', 40, 0, 5), Point('R', 40.5, 0, 5), Point('R', 40.5, 0, -4), Point('R', 40, 0, -4),
              Point('F', 40, 0, -1), Point('R', 40.5, 0, -1), Point('R', 40.5, 0, 5), Point('R', 40, 0, 5)}})},
      // G28 through Z8 to the reference (machine zero, program Z60), Z
      // alone as it is the only axis named; G29 back through Z8 to the point
      // given; G53 in machine coordinates, at rapid or at the F given.
      {"reference_and_machine_moves",
       "G90 G54 G0 X10 Y20 Z5\nG28 Z8\nG29 X30 Y40 Z2\nG53 Z-20\nG53 X-100 Y-50 F2000\nM30\n", RUN_EXIT_END,
       {Point('R', 150, 100, 60), Point('R', 10, 20, 60), Point('R', 10, 20, 5), Point('R', 10, 20, 8),
        Point('R', 10, 20, 60), Point('R', 10, 20, 8),
        Point('R', 30, 40, 8), Point('R', 30, 40, 2), Point('R', 30, 40, 40), Point('F', 50, 50, 40)}},
      // Without K the chip-breaking retract is 0.5 mm.
      {"g73_default_retract", "G90 G54 G0 X0 Y0 Z5\nG98 G73 X10 Z-2 R1 Q1.2 F300\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart,
             {Point('R', 10, 0, 5), Point('R', 10, 0, 1), Point('F', 10, 0, -0.2), Point('R', 10, 0, 0.3),
              Point('F', 10, 0, -1.4), Point('R', 10, 0, -0.9), Point('F', 10, 0, -2), Point('R', 10, 0, 5)}})},
      // Called without a peck depth past the controller's check (G65), the
      // library's peck cycles stop at their own line, the reason in its
      // comment (a peck of 0 would feed no deeper, for ever).
      // (#1630 read first: the moves before it are done, not stopped unrun.)
      {"g83_called_without_q", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG65 P9083 X10 Z-2 R1\nM30\n", RUN_EXIT_ALARM,
       kStart, "alarm 9: Variable cannot be written, line 3: #2500 = 0 (G83 needs a peck depth Q above 0)\n"},
      {"g73_called_without_q", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG65 P9073 X10 Z-2 R1\nM30\n", RUN_EXIT_ALARM,
       kStart, "alarm 9: Variable cannot be written, line 3: #2500 = 0 (G73 needs a peck depth Q above 0)\n"},
      // G87 comes back up to the level it started from: under G99 the
      // library refuses it before its first move.
      {"g87_under_g99", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nS1000 M3\nG99 G87 X10 Z-1 R-4 Q0.5 F300\nM30\n",
       RUN_EXIT_ALARM, kStart,
       "alarm 9: Variable cannot be written, line 4: #2500 = 0 (G87 returns to the level it started from: give G98)\n"},
      // A tap fed in against its thread breaks in the hole, a boring bar fed
      // in standing still breaks on the wall: the library refuses the cycle
      // before its first move (the tap once went in turning the wrong way).
      {"g84_with_the_spindle_ccw", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nS500 M4\nG99 G84 X10 Z-5 R1 F500\nM30\n",
       RUN_EXIT_ALARM, kStart,
       "alarm 9: Variable cannot be written, line 4: #2500 = 0 (G84 taps clockwise: give M3 first)\n"},
      {"g74_with_the_spindle_cw", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nS500 M3\nG99 G74 X10 Z-5 R1 F500\nM30\n",
       RUN_EXIT_ALARM, kStart,
       "alarm 9: Variable cannot be written, line 4: #2500 = 0 (G74 taps counter-clockwise: give M4 first)\n"},
      {"g86_with_the_spindle_stopped", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nS800 M5\nG98 G86 X10 Z-5 R1 F100\nM30\n",
       RUN_EXIT_ALARM, kStart,
       "alarm 9: Variable cannot be written, line 4: #2500 = 0 (G86 bores with the spindle on: give M3 or M4)\n"},
      // Under G41 the hole's moves went into the compensation, offset from
      // the hole and held back until alarm 55 blocks later: refused at once.
      {"cycle_under_g41",
       "G90 G54 G0 X0 Y0 Z5\n#920 = 2\n#100 = #1630\nG41 D1 G1 X5 Y0 F500\nG81 X10 Y10 Z-3 R2 F200\nM30\n",
       RUN_EXIT_ALARM, kStart, "alarm 56: Compensation cannot start or end here, line 5: G81 X10 Y10 Z-3 R2 F200\n"},
      // The shipped sample of the tool probe program: Z 1 mm down at its
      // feed and back at rapid, leaving the run in G90 (Z rises first).
      {"shipped_tool_probe",
       "G90 G54 G0 X0 Y0 Z5\n" + Test_ReadAll(CNC_SOURCE_DIR "/data/nand/probe.nc") + "X10 Z8\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('F', 0, 0, 4), Point('R', 0, 0, 5), Point('R', 0, 0, 8), Point('R', 10, 0, 8)}})},
      // One macro call per block: T and M6 together stop the run.
      {"t_and_m6_in_one_block", "T1 M6\nG90 G54 G0 X10\nM30\n", RUN_EXIT_ALARM, {},
       "alarm 20: More than one macro call in a block, line 1: T1 M6\n"},
  };
  const std::vector<BatchRun> runs = RunCases(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const BatchRun& o = runs[i];
    if (!o.run.ended) continue;
    const double deviation = Deviation(o.report);
    EXPECT_GE(deviation, 0) << o.report;
    EXPECT_LT(deviation, 0.05) << "the card left the planned path\n" << o.report;
    if (c.name == "g82_dwell") {
      EXPECT_GE(MostSecondsAt(o.sandbox / "toolpath.csv", 10, 0, -1.5), 2.0) << "G82 P2 did not dwell 2 s at Z";
    }
  }
}

// The cycles a machinist can trust: levels that cannot be drilled, words
// never given in the series and repeat counts that are no count stop the
// run before the hole's first move (a refused program reads #1630 before
// the refused block, so the moves before it are done and the executed path
// ends where they left it, not empty because the alarm stopped them); a tool below R rises to R before it moves in X/Y; G98
// returns to the Z where the series began, never below R; L under G90
// works the named hole again. Every path was worked out by hand and
// compared with LinuxCNC's rs274 on the same lines.
TEST_F(MachineLibraryTest, CyclesRefuseWhatCannotBeDrilledAndNeverTravelBelowR) {
  const std::vector<Case> cases = {
      // R 6 mm below the bottom: rs274 "R less than Z in cycle".
      {"r_below_the_bottom", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG98 G81 X10 Y10 Z-2 R-8 F600\nG80\nM30\n", RUN_EXIT_ALARM,
       kStart, "alarm 31: Cycle's R level and bottom Z the wrong way round, line 3: G98 G81 X10 Y10 Z-2 R-8 F600\n"},
      {"bottom_above_r_g91", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG91 G83 X10 Z1 R-2 Q1 F300\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 31: "},
      // G87 bores upwards from R below the part: R above its Z is refused.
      {"g87_r_above_z", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nS1000 M3\nG98 G87 X10 Z-4 R-1 Q0.5 F300\nM30\n", RUN_EXIT_ALARM,
       kStart, "alarm 31: "},
      // After a pocket at Z-2: up to R first, X/Y at R, back to R (the start
      // Z lies below it) between the holes.
      {"started_below_r",
       "G90 G54 G0 X0 Y0 Z5\nG1 Z-2 F300\nG98 G81 X20 Z-5 R2 F200\nX40\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart,
             {Point('F', 0, 0, -2), Point('R', 0, 0, 2), Point('R', 20, 0, 2), Point('F', 20, 0, -5),
              Point('R', 20, 0, 2), Point('R', 40, 0, 2), Point('F', 40, 0, -5), Point('R', 40, 0, 2)}})},
      // A subprogram left the tool below R within the series: up to the
      // return level (G98: the start Z) first, then over to the hole.
      {"below_r_after_a_subprogram",
       "G90 G54 G0 X0 Y0 Z5\nG98 G81 X10 Z-5 R1 F200\nM98 P100\nG91 X10 L2\nG90 G80\nM30\nO100\nG0 Z-1\nM99\n",
       RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 1, -5, 5), {Point('R', 10, 0, -1), Point('R', 10, 0, 5)},
             Drilled(20, 0, 5, 1, -5, 5), Drilled(30, 0, 5, 1, -5, 5)})},
      // A new R in the series above where the tool stands lifts it too.
      {"higher_r_in_the_series",
       "G90 G54 G0 X0 Y0 Z5\nG99 G81 X10 Z-2 R1 F200\nX20 R3\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 1, -2, 1),
             {Point('R', 10, 0, 3), Point('R', 20, 0, 3), Point('F', 20, 0, -2), Point('R', 20, 0, 3)}})},
      // G91: a later block's R counts from the Z where the series began, as
      // its first block's did (from the tool at R it drilled 3 mm deeper).
      {"g91_new_r_later_in_the_series",
       "G90 G54 G0 X0 Y0 Z5\nG91 G99 G81 X10 Z-2 R-3 F200\nX10 R-1 Z-2\nG90 G80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 2, 0, 2),
             {Point('R', 10, 0, 4), Point('R', 20, 0, 4), Point('F', 20, 0, 2), Point('R', 20, 0, 4)}})},
      // G99 back to R, then G98 within the series back to the Z where the
      // series began; the G98 hole is reached over that level, up first
      // (rs274 rises on its way over).
      {"g99_then_g98", "G90 G54 G0 X0 Y0 Z5\nG99 G81 X10 Z-2 R1 F100\nX20\nG98 X30\nX40\nG80\nM30\n",
       RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 1, -2, 1), {Point('R', 20, 0, 1), Point('F', 20, 0, -2), Point('R', 20, 0, 1)},
             {Point('R', 20, 0, 5)}, Drilled(30, 0, 5, 1, -2, 5), Drilled(40, 0, 5, 1, -2, 5)})},
      // G80 ends the series: the next cycle without R is refused after the
      // first hole, whose R it once reused.
      {"no_r_after_g80", "G90 G54 G0 X0 Y0 Z5\nG81 X10 Z-2 R-1 F200\nG80\n#100 = #1630\nG81 X30 Z-2 F200\nM30\n",
       RUN_EXIT_ALARM, Path({kStart, Drilled(10, 0, 5, -1, -2, -1)}),
       "alarm 27: Cycle without R: give the R level in the cycle's first block, line 5: G81 X30 Z-2 F200\n"},
      // A G0 between two cycles ends the series as well; its bottom goes too.
      {"no_z_after_g0", "G90 G54 G0 X0 Y0 Z5\nG81 X10 Z-2 R1 F200\nG0 Z5\n#100 = #1630\nG81 X30 R1\nM30\n",
       RUN_EXIT_ALARM, Path({kStart, Drilled(10, 0, 5, 1, -2, 1), {Point('R', 10, 0, 5)}}), "alarm 28: "},
      // A change of cycle within the series keeps R and Z.
      {"g81_then_g82_keeps_the_levels",
       "G90 G54 G0 X0 Y0 Z5\nG99 G81 X10 Z-2 R1 F200\nG82 X20 P0.1\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 1, -2, 1), {Point('R', 20, 0, 1), Point('F', 20, 0, -2), Point('R', 20, 0, 1)}})},
      // A G4's P is no cycle's dwell (it once made G82 dwell 500 s).
      {"g82_without_p", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG4 P500\nG82 X10 Z-1 R1 F300\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 29: Cycle without P: give the dwell in the cycle's first block, line 4: G82 X10 Z-1 R1 F300\n"},
      {"g83_without_q", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG83 X10 Z-2 R1 F300\nG80\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 30: Cycle without Q above 0: give the peck depth or the shift, line 3: G83 X10 Z-2 R1 F300\n"},
      {"g73_with_q0", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG73 X10 Z-2 R1 Q0 F300\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 30: "},
      // Under G18 or G19 rs274 drills along Y or X (the axis normal to the
      // plane); the library's cycles drill along Z, so every cycle there is
      // refused before its hole's first move, also within a series begun
      // under G17. Back in G17 the same block drills.
      {"g81_under_g18", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG18 G81 X10 Y-2 R3 F200\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 35: Cycle outside G17: select G17 before a drilling cycle, line 3: G18 G81 X10 Y-2 R3 F200\n"},
      {"g81_under_g19", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG19 G81 Y10 X-2 R3 F200\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 35: "},
      {"g84_under_g18", "G90 G54 G0 X0 Y0 Z5\nS500 M3\n#100 = #1630\nG18 G84 X10 Z-5 R1 F500\nM30\n",
       RUN_EXIT_ALARM, kStart, "alarm 35: "},
      {"g18_within_a_series",
       "G90 G54 G0 X0 Y0 Z5\nG99 G83 X10 Z-2 R1 Q1 F200\n#100 = #1630\nG18 X20\nM30\n", RUN_EXIT_ALARM,
       Path({kStart,
             {Point('R', 10, 0, 5), Point('R', 10, 0, 1), Point('F', 10, 0, 0), Point('R', 10, 0, 1),
              Point('R', 10, 0, 0.5), Point('F', 10, 0, -1), Point('R', 10, 0, 1), Point('R', 10, 0, -0.5),
              Point('F', 10, 0, -2), Point('R', 10, 0, 1)}}),
       "alarm 35: "},
      {"g19_then_g17_drills", "G90 G54 G0 X0 Y0 Z5\nG19\nG17 G98 G81 X10 Z-2 R1 F200\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 0, 5, 1, -2, 5)})},
      // Under G90 L works the named hole L times (no row of holes).
      {"l3_under_g90", "G90 G54 G0 X0 Y0 Z5\nG81 X10 Y5 Z-2 R1 L3 F300\nG80\nM30\n", RUN_EXIT_END,
       Path({kStart, Drilled(10, 5, 5, 1, -2, 1),
             {Point('F', 10, 5, -2), Point('R', 10, 5, 1), Point('F', 10, 5, -2), Point('R', 10, 5, 1)}})},
      {"l0_works_none", "G90 G54 G0 X0 Y0 Z5\nG81 X10 Z-2 R1 L0 F300\nG80\nG0 X1\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('R', 1, 0, 5)}})},
      {"l_negative", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG91 G81 X10 Z-2 R-1 L-5 F100\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 32: Cycle repeat L is not a whole number of at least 0, line 3: "},
      {"l_fraction", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG91 G81 X10 Z-2 R-1 L2.5 F100\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 32: "},
      {"cycle_at_f0", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG81 X10 Z-2 R1 F0\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 33: Feed F is not above 0, line 3: "},
  };
  RunCases(cases);
}

// Lines as CAM posts and machinists write them: G53 beside G0 or G1 moves in
// machine coordinates (the later code once replaced G53 and the rapid went to
// program Z-10, 15 mm below the start); two codes of one group stop the run
// naming them; a move at F0 or a negative F stops before it moves (it once
// crawled at the least speed and looked hung); a file numbered as posts
// number it ("%", "O1001") runs its program, and one with no block at all
// is an alarm. Compared with rs274 line by line. A refused program reads
// #1630 before the refused block, as in the cycles' table.
TEST_F(MachineLibraryTest, BlocksMoveAsWrittenOrStopBeforeMoving) {
  // Machine Z-10 is program Z50 under the shipped G54 (Z-60).
  const std::vector<Case> cases = {
      {"g53_g0", "G90 G54 G0 X0 Y0 Z5\nG53 G0 Z-10\nX10\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('R', 0, 0, 50), Point('R', 10, 0, 50)}}), "machine position: X-140.0000 Y-100.0000 Z-10.0000"},
      {"g0_g53", "G90 G54 G0 X0 Y0 Z5\nG0 G53 Z-10\nX10\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('R', 0, 0, 50), Point('R', 10, 0, 50)}}), "machine position: X-140.0000 Y-100.0000 Z-10.0000"},
      // At the feed, which stays the program's feed for the next G1.
      {"g53_g1", "G90 G54 G0 X0 Y0 Z5\nG53 G1 Z-58 F200\nX10\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('F', 0, 0, 2), Point('F', 10, 0, 2)}})},
      {"g53_g1_at_f0", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG1 F0\nG53 G1 Z-58\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 33: Feed F is not above 0, line 4: G53 G1 Z-58\n"},
      {"g0_g1", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG0 G1 X10 F100\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 26: Two codes of one modal group in a block: G0 G1, line 3: G0 G1 X10 F100\n"},
      {"g53_g81", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG53 G81 Z-2 R1 X10\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 26: Two codes of one modal group in a block: G53 G81, line 3: "},
      {"g53_g0_g1", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG53 G0 G1 Z-10\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 26: Two codes of one modal group in a block: G0 G1, line 3: "},
      {"g90_g91", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG90 G91 X10\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 26: Two codes of one modal group in a block: G90 G91, line 3: "},
      {"g0_twice", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG0 G0 X10\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 26: Two codes of one modal group in a block: G0 G0, line 3: "},
      {"m3_m4", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nM3 M4 S100\nG0 X10\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 26: Two codes of one modal group in a block: M3 M4, line 3: "},
      {"g1_f0", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG1 X10 F0\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 33: Feed F is not above 0, line 3: G1 X10 F0\n"},
      {"g1_negative_f", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG1 X10 F-5\nM30\n", RUN_EXIT_ALARM, kStart, "alarm 33: "},
      {"g2_f0", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG2 X10 R5 F0\nM30\n", RUN_EXIT_ALARM, kStart, "alarm 33: "},
      {"g0_own_f0", "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\nG0 X10 F0\nM30\n", RUN_EXIT_ALARM, kStart, "alarm 33: "},
      // F0 alone moves nothing; the rapid after it runs, the G1 stops.
      {"f0_then_a_feed_move", "G90 G54 G0 X0 Y0 Z5\nG1 F0\nG0 X5\n#100 = #1630\nG1 X10\nM30\n", RUN_EXIT_ALARM,
       Path({kStart, {Point('R', 5, 0, 5)}}), "alarm 33: Feed F is not above 0, line 5: G1 X10\n"},
      {"numbered_program",
       "%\nO1001\n(a square)\nG90 G54 G0 X0 Y0 Z5\nG1 X10 F500\nY10\nM30\n%\n", RUN_EXIT_END,
       Path({kStart, {Point('F', 10, 0, 5), Point('F', 10, 10, 5)}}),
       "Runs O1001, the file's first program: start program O0 (parameter 77) holds no block"},
      {"numbered_program_m99", "%\nO1001\nG90 G54 G0 X0 Y0 Z5\nG0 X3\nM99\nO1002\nG0 X99\nM99\n%\n",
       RUN_EXIT_END, Path({kStart, {Point('R', 3, 0, 5)}}), "Runs O1001"},
      {"comments_only", "%\n(nothing to run)\n%\n", RUN_EXIT_ALARM, {}, "alarm 34: Program file holds no block to run\n"},
      {"numbered_program_empty", "%\nO1001\n(nothing to run)\n%\n", RUN_EXIT_ALARM, {},
       "alarm 34: Program file holds no block to run\n"},
  };
  RunCases(cases);
}

// Inch programs through the library: each code the library carries out
// runs once in millimetres and once under G20 with the same physical
// target, and the two planned paths agree within 0.001 mm. The words reach
// a called program in millimetres, whose own words are millimetres too:
// they were once scaled twice (G20 G81 X0.04 drilled at X 25.8 mm, 12.4 mm
// too deep; the G28 G91 header of a post ran past the travel, alarm 8). A
// cycle's Q is a length under G20 as well, a dwell P and F stay as given,
// the caller's G20 comes back after each called program, and a G65 macro
// runs in its caller's units. The inch holes, levels and pecks are rs274's
// for the same lines (G81, G83 and G73 with K0.01, its fixed retract, a G91
// row, G85; its G84 and G89 feed out to the start level, these to R).
TEST_F(MachineLibraryTest, InchWordsMoveAsTheSameMillimetresThroughTheLibrary) {
  struct UnitsCase {
    std::string name;
    std::string mm;    // the lines after the start, in millimetres
    std::string inch;  // the same lines in inches, G20 given before or in them
    std::vector<std::string> path = {};  // the inch run's path where it is pinned by hand
    std::string says = "";               // a line of the inch run's report
  };
  const std::string start = "G90 G54 G0 X0 Y0 Z5.08\n";
  const std::vector<std::string> from = {Point('R', 150, 100, 60), Point('R', 0, 0, 60), Point('R', 0, 0, 5.08)};
  const std::vector<UnitsCase> cases = {
      {"g81", "G98 G81 X1.016 Y0 Z-0.508 R0.508 F10\nG80\n", "G20\nG98 G81 X0.04 Y0 Z-0.02 R0.02 F10\nG80\n",
       Path({from, Drilled(1.016, 0, 5.08, 0.508, -0.508, 5.08)})},
      {"g83_in_the_g20_block", "G98 G83 X10.16 Z-5.08 R1.016 Q2.032 K0.254 F300\nG80\n",
       "G20 G98 G83 X0.4 Z-0.2 R0.04 Q0.08 K0.01 F300\nG80\n"},
      // The library's own 0.5 mm retract stays 0.5 mm.
      {"g73_row_g91", "G91 G98 G73 X5.08 Y2.54 Z-2.54 R-2.032 Q1.27 L2 F300\nG90 G80\n",
       "G20\nG91 G98 G73 X0.2 Y0.1 Z-0.1 R-0.08 Q0.05 L2 F300\nG90 G80\n"},
      {"boring_and_dwells",
       "S1000 M3\nG98 G85 X10.16 Z-2.032 R1.016 F300\nG89 X20.32 P0.2\nG86 X30.48\nG88 X40.64 P0.1\nG82 X50.8\nG80\n",
       "G20\nS1000 M3\nG98 G85 X0.4 Z-0.08 R0.04 F300\nG89 X0.8 P0.2\nG86 X1.2\nG88 X1.6 P0.1\nG82 X2\nG80\n"},
      // G76 and G87 shift Q past the bore wall: 0.02 in is 0.508 mm.
      {"tapping_and_shifts",
       "S1000 M3\nG98 G84 X10.16 Z-2.032 R1.016 F300\nG80\nM4\nG98 G74 X20.32 Z-2.032 R1.016\nG76 X30.48 Q0.508\n"
       "G87 X40.64 Z-1.016 R-4.064\nG80\n",
       "G20\nS1000 M3\nG98 G84 X0.4 Z-0.08 R0.04 F300\nG80\nM4\nG98 G74 X0.8 Z-0.08 R0.04\nG76 X1.2 Q0.02\n"
       "G87 X1.6 Z-0.04 R-0.16\nG80\n"},
      {"reference_return", "G0 X10.16 Y20.32\nG28 X2.54\nG29 X5.08 Y7.62 Z2.54\nG28\nG29 X0 Y0\n",
       "G20 G0 X0.4 Y0.8\nG28 X0.1\nG29 X0.2 Y0.3 Z0.1\nG28\nG29 X0 Y0\n"},
      // A post's header: every axis home once, then nothing further.
      {"post_header", "G0 X10.16 Y20.32\nG28 G91 Z0.\nG28 G91 X0. Y0.\nG28 G91 Z0.\nG90 G0 X5.08\n",
       "G20\nG0 X0.4 Y0.8\nG28 G91 Z0.\nG28 G91 X0. Y0.\nG28 G91 Z0.\nG90 G0 X0.2\n",
       Path({from, {Point('R', 10.16, 20.32, 5.08), Point('R', 10.16, 20.32, 60), Point('R', 150, 100, 60),
                    Point('R', 5.08, 100, 60)}})},
      {"machine_moves", "G53 X-101.6 Y-50.8 F3000\nG53 G1 Z-55.88 F2000\nX17.78\nG53 G0 Z-12.7\nX15.24\n",
       "G20\nG53 X-4 Y-2 F3000\nG53 G1 Z-2.2 F2000\nX0.7\nG53 G0 Z-0.5\nX0.6\n", {},
       "machine position: X-134.7600 Y-50.8000 Z-12.7000 mm"},
      // After T, M6, M7 (library programs) and a G65 macro the program's
      // inch words go on as inches.
      {"tool_m_codes_and_macros", "T2\nX15.24\nM6\nX20.32\nG0 X25.4 M7\nX30.48\nG65 P300 Y12.7\nX35.56\n",
       "G20\nT2\nX0.6\nM6\nX0.8\nG0 X1 M7\nX1.2\nG65 P300 Y0.5\nX1.4\n"},
  };
  const std::string tail = "M30\nO300\nG0 Y#2\nM99\n";
  std::vector<std::pair<fs::path, std::string>> programs;
  for (const UnitsCase& c : cases) {
    programs.emplace_back(fs::path(dir_) / (c.name + "_mm"), start + c.mm + tail);
    programs.emplace_back(fs::path(dir_) / (c.name + "_inch"), start + c.inch + tail);
  }
  const std::vector<BatchRun> runs = Test_RunBatches(programs);
  for (size_t i = 0; i < cases.size(); ++i) {
    const UnitsCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const BatchRun& mm = runs[2 * i];
    const BatchRun& inch = runs[2 * i + 1];
    EXPECT_TRUE(mm.run.ended && inch.run.ended) << "parse_batch did not end";
    EXPECT_EQ(mm.run.exit, RUN_EXIT_END) << mm.report;
    EXPECT_EQ(inch.run.exit, RUN_EXIT_END) << inch.report;
    const std::vector<std::string> want = PlannedPath(mm.sandbox / "toolpath_planned.csv");
    const std::vector<std::string> got = PlannedPath(inch.sandbox / "toolpath_planned.csv");
    EXPECT_GT(want.size(), from.size()) << mm.report;
    EXPECT_EQ(got.size(), want.size()) << ::testing::PrintToString(got) << "\nin millimetres:\n"
                                       << ::testing::PrintToString(want);
    for (size_t k = 0; k < std::min(want.size(), got.size()); ++k) {
      char how[2] = {};
      double p[2][3] = {};
      EXPECT_EQ(std::sscanf(want[k].c_str(), "%c %lf %lf %lf", &how[0], &p[0][0], &p[0][1], &p[0][2]), 4);
      EXPECT_EQ(std::sscanf(got[k].c_str(), "%c %lf %lf %lf", &how[1], &p[1][0], &p[1][1], &p[1][2]), 4);
      const bool same = how[1] == how[0] && std::fabs(p[1][0] - p[0][0]) <= 0.001 &&
                        std::fabs(p[1][1] - p[0][1]) <= 0.001 && std::fabs(p[1][2] - p[0][2]) <= 0.001;
      EXPECT_TRUE(same) << "point " << k << ": " << got[k] << ", in millimetres " << want[k];
    }
    if (!c.path.empty()) {
      EXPECT_EQ(got, c.path);
    }
    if (!c.says.empty()) {
      EXPECT_NE(inch.report.find(c.says), std::string::npos) << c.says << "\n" << inch.report;
    }
  }
}

// A G or M code with a fraction is a code of its own, never its whole part
// (G91.1 ran as G91, G92.1 as G92); G91.1 states what the dialect does and
// does nothing. T and H take whole numbers, D1.5 is no radius number, and a
// number past 2147483647 after O, N, P or L is refused, never saturated.
TEST_F(MachineLibraryTest, CodesWithAFractionAndNumbersPastTheirFieldAreRefused) {
  const std::string sync = "G90 G54 G0 X0 Y0 Z5\n#100 = #1630\n";
  const std::vector<std::string> g911Path =
      Path({kStart, {Point('R', 10, 10, 5), Point('R', 10, 10, 2), Point('F', 10, 10, -3), Point('F', 30, 10, -3)}});
  const std::string g911Moves = "G0 X10 Y10\nG0 Z2\nG1 Z-3 F100\nG1 X30\nM30\n";
  std::vector<Case> cases = {
      {"g91_1", "G90 G54 G0 X0 Y0 Z5\nG91.1\n" + g911Moves, RUN_EXIT_END, g911Path,
       "program position: X30.0000 Y10.0000 Z-3.0000"},
      {"g91_1_header", "G90 G94 G91.1 G40 G49 G17\nG54 G0 X0 Y0 Z5\n" + g911Moves, RUN_EXIT_END, g911Path},
      // Posts write G1 as G01, G1.0 or G1.; they stay G1 (and G0.0 G0).
      {"whole_forms", "G90 G54 G0 X0 Y0 Z5\nG1.0 X1 F100\nG01 X2\nG1. X3\nG0.0 X4\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('F', 1, 0, 5), Point('F', 2, 0, 5), Point('F', 3, 0, 5), Point('R', 4, 0, 5)}})},
      // The shift of G92 stays refused with it, not run as G92 again.
      {"g92_1", "G90 G54 G0 X0 Y0 Z5\nG92 X10\n#100 = #1630\nG92.1\nG0 X5 Y0\nM30\n", RUN_EXIT_ALARM, kStart,
       "alarm 51: G code or modal value not supported, line 4: G92.1\n"},
      {"program_at_the_limit", "G90 G54 G0 X0 Y0 Z5\nM98 P2147483647\nM30\nO2147483647\nG0 X3\nM99\n", RUN_EXIT_END,
       Path({kStart, {Point('R', 3, 0, 5)}})},
      // H from 0 to 16 with G43: H16 takes the last length of the table
      // (#915), H0 none (h17 below is refused). The path shows each G43
      // move from where the tool stood in the new offset's coordinates.
      {"h16", "G90 G54 G0 X0 Y0 Z5\n#915 = 10\nG43 H16 Z5\nG0 X10\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('R', 0, 0, -5), Point('R', 0, 0, 5), Point('R', 10, 0, 5)}}),
       "machine position: X-140.0000 Y-100.0000 Z-45.0000"},
      {"h0", "G90 G54 G0 X0 Y0 Z5\n#915 = 10\nG43 H16 Z5\nG43 H0 Z5\nG0 X10\nM30\n", RUN_EXIT_END,
       Path({kStart, {Point('R', 0, 0, -5), Point('R', 0, 0, 5), Point('R', 0, 0, 15), Point('R', 0, 0, 5),
                      Point('R', 10, 0, 5)}}),
       "machine position: X-140.0000 Y-100.0000 Z-55.0000"},
  };
  // Refused at their line before any of its moves.
  struct Refused {
    std::string name, line;
    int alarm;
  };
  const std::vector<Refused> refused = {
      {"g90_1", "G90.1", 51},          {"g92_2", "G92.2", 51},        {"g92_3", "G92.3", 51},
      {"g43_1", "G43.1 Z7", 51},       {"g28_1", "G28.1", 51},        {"g54_1", "G54.1 P1", 51},
      {"g1_5", "G1.5 X10 F100", 51},   {"g199_5", "G199.5 X10", 51},  {"g_negative", "G-0.5 X10", 13},
      {"header_g90_1", "G90 G94 G90.1 G40 G49 G17", 51},              {"m3_5", "M3.5 S100", 51},
      {"m30_5", "M30.5", 51},          {"t1_5", "T1.5", 51},          {"h1_5", "G43 H1.5 Z5", 51},
      {"h17", "G43 H17 Z5", 51},       {"d1_5", "G41 D1.5 G1 X10 F100", 52},
  };
  for (const Refused& r : refused) {
    cases.push_back({r.name, sync + r.line + "\nG0 X10\nM30\n", RUN_EXIT_ALARM, kStart,
                     "alarm " + std::to_string(r.alarm) + ": "});
    cases.back().says += r.alarm == 51 ? "G code or modal value not supported, line 3: " + r.line + "\n"
                         : r.alarm == 52 ? "Compensation needs D1 to D16, line 3: " + r.line + "\n"
                                         : "G code outside 0 to 199, line 3: " + r.line + "\n";
  }
  // The index pass refuses these before the run starts.
  const std::vector<std::pair<std::string, std::string>> tooLarge = {
      {"m98_p", "M98 P88888888888"}, {"header_o", "O99999999999"}, {"label_n", "N99999999999 G0 X10"},
      {"m98_l", "M98 P100 L99999999999"}, {"m98_count", "M98 P100 99999999999"}, {"g65_p", "G65 P88888888888 X1"}};
  for (const auto& [name, line] : tooLarge) {
    cases.push_back({name, "G90 G54 G0 X0 Y0 Z5\n" + line + "\nG0 X10\nM30\nO100\nM99\n", RUN_EXIT_ALARM, {},
                     "alarm 7: Syntax error, line 2: " + line + "\n"});
  }
  // Loop numbers from 0 to 999: DO999 loops, DO1000 is refused by the index
  // pass before anything moves.
  const std::string loop =
      "G90 G54 G0 X0 Y0 Z5\n#100 = 0\nWHILE [#100 LT 2] DO%\nG91 G0 X1\nG90\n#100 = #100 + 1\nEND%\nM30\n";
  auto loopOf = [&](const std::string& n) {
    std::string text = loop;
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) text.replace(at, 1, n);
    return text;
  };
  cases.push_back({"do_999", loopOf("999"), RUN_EXIT_END, Path({kStart, {Point('R', 1, 0, 5), Point('R', 2, 0, 5)}})});
  cases.push_back({"do_1000", loopOf("1000"), RUN_EXIT_ALARM, {},
                   "alarm 11: DO/END number above 999, line 3: WHILE [#100 LT 2] DO1000\n"});
  // A post's first line: the refusal is the run's one alarm (the index pass
  // stopped there, not a file without blocks).
  cases.push_back({"first_line_o", "O99999999999\nG0 X10\nM30\n", RUN_EXIT_ALARM, {},
                   "alarm 7: Syntax error, line 1: O99999999999\n"});
  const std::vector<BatchRun> runs = RunCases(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(runs[i].report.find("holds no block to run"), std::string::npos) << runs[i].report;
  }
}

}  // namespace
