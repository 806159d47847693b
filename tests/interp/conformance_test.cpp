// The program corpus through the whole pipeline in virtual time: every
// tests/programs/<name>.nc runs as a main run on the simulated card (real
// interpreter, planner, streaming and control loop on the lockstep clock),
// and what its side file <name>.expect lists must hold afterwards.
//
// Side file, one fact per line ('#' starts a comment line):
//   board 5              five-axis card (default: three axes X, Y, Z)
//   param N V            before the run: parameter N := V
//   machine X10 Y-2.5    card position at the end, units, per listed axis
//                        (within half a pulse)
//   program X10 Y-2.5    the interpreter's program position at the end
//   var N V              #N after the run: 50..499 common, 500.. parameter
//                        N - 500, 1500.. system variable (within 1e-6)
//   output K 0|1         card output K (1-based) at the end
//   through X5 Y5        the executed path passes within 0.05 of the point
//   time MIN MAX         card seconds from the first record to the end record
//   message TEXT         the run's operator messages, all of them, in order
//                        (none listed: the run logs none)
// Also here: the shipped sample programs, a printed label on the pty at
// dev/ttySP0, and the tool-centre-point mode switched by a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "planner/rtcp_mode.h"
#include "planner/rtcp_state.h"
#include "platform/fmt.h"
#include "platform/paths.h"
#include "platform/pty_ports.h"
#include "platform/sim_io.h"
#include "tests/fakes/fake_app_exit.h"
#include "tests/support/pty_wait.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_rig.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAxisLetters = "XYZAB";
constexpr double kThroughTolerance = 0.05;
constexpr double kCorpusLimitS = 120;  // virtual seconds: corpus programs are short

struct AxisValue {
  int axis;
  double value;
};

struct Expectation {
  uint16_t board = BoardVariantA;
  std::vector<std::pair<int, double>> params;
  std::vector<AxisValue> machine;
  std::vector<AxisValue> program;
  std::vector<std::pair<int, double>> vars;
  std::vector<std::pair<int, int>> outputs;
  std::vector<std::vector<AxisValue>> through;
  bool timed = false;
  double minTime = 0;
  double maxTime = 0;
  std::vector<std::string> messages;
};

bool ParseAxes(std::istringstream& in, std::vector<AxisValue>& out) {
  std::string word;
  while (in >> word) {
    const char* at = std::strchr(kAxisLetters, word[0]);
    if (at == nullptr || word.size() < 2) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str() + 1, &end);
    if (*end != '\0') return false;
    out.push_back({static_cast<int>(at - kAxisLetters), v});
  }
  return !out.empty();
}

// "" or the first line that does not parse.
std::string ParseExpectation(const std::string& text, Expectation& e) {
  std::istringstream lines(text);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    bool ok = true;
    if (key == "board") {
      int axes = 0;
      ok = static_cast<bool>(in >> axes) && (axes == 3 || axes == 5);
      e.board = axes == 5 ? BoardVariantC : BoardVariantA;
    } else if (key == "param" || key == "var") {
      int k = 0;
      double v = 0;
      ok = static_cast<bool>(in >> k >> v);
      (key == "param" ? e.params : e.vars).emplace_back(k, v);
    } else if (key == "machine") {
      ok = ParseAxes(in, e.machine);
    } else if (key == "program") {
      ok = ParseAxes(in, e.program);
    } else if (key == "through") {
      e.through.emplace_back();
      ok = ParseAxes(in, e.through.back());
    } else if (key == "output") {
      int k = 0, level = 0;
      ok = static_cast<bool>(in >> k >> level) && k >= 1 && k <= 24;
      e.outputs.emplace_back(k, level);
    } else if (key == "time") {
      e.timed = true;
      ok = static_cast<bool>(in >> e.minTime >> e.maxTime);
    } else if (key == "message") {
      const size_t start = line.find_first_not_of(' ', key.size());
      e.messages.push_back(start == std::string::npos ? "" : line.substr(start));
    } else {
      ok = false;
    }
    if (!ok) return "line " + std::to_string(n) + ": " + line;
  }
  return "";
}

std::string ReadHostFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double ReadVariable(int n) {
  if (n >= COMMON_VAR_FIRST && n < PARAM_VAR_FIRST) return gCommonVars[static_cast<size_t>(n - COMMON_VAR_FIRST)];
  if (n >= PARAM_VAR_FIRST && n < SYSVAR_FIRST) return Param_Get(n - PARAM_VAR_FIRST);
  return SysVar_Get(n);
}

// The program position the interpreter stands at after its last block (its
// own gProgramPos is taken at each block's start, before the move).
double EndProgramPosition(int axis) {
  const size_t a = static_cast<size_t>(axis);
  return gMachinePos[a] - gWorkOffset[a] - gToolOffset[a] - gToolLenOffset[a] - gLocalShift[a];
}

double HalfPulse(int axis) {
  const double ppu = PlanPara_Current().pulsesPerUnit[static_cast<size_t>(axis)];
  return (ppu > 0 ? 0.5 / ppu : 0.5) + 1e-9;
}

// Distance from the point (listed axes only) to the polyline of the path.
double DistanceToPath(const std::vector<AxisUnits>& path, const std::vector<AxisValue>& point) {
  double best = INFINITY;
  auto dist2 = [&](const AxisUnits& a, const AxisUnits& b, double t) {
    double d2 = 0;
    for (const AxisValue& p : point) {
      const size_t k = static_cast<size_t>(p.axis);
      const double x = a[k] + (b[k] - a[k]) * t - p.value;
      d2 += x * x;
    }
    return d2;
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const AxisUnits& a = path[i];
    const AxisUnits& b = i + 1 < path.size() ? path[i + 1] : path[i];
    double num = 0, den = 0;
    for (const AxisValue& p : point) {
      const size_t k = static_cast<size_t>(p.axis);
      num += (p.value - a[k]) * (b[k] - a[k]);
      den += (b[k] - a[k]) * (b[k] - a[k]);
    }
    const double t = den > 0 ? std::clamp(num / den, 0.0, 1.0) : 0.0;
    best = std::min(best, dist2(a, b, t));
  }
  return std::sqrt(best);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n    " + l;
  return out.empty() ? " (none)" : out;
}

class ConformanceTest : public SandboxTest {
 protected:
  void TearDown() override {
    rig_.Stop();
    SandboxTest::TearDown();
  }

  // Copies the program into the sandbox's NAND and runs it.
  RigRun RunCorpusProgram(const std::string& name, const std::string& text) {
    const std::string target = "/mnt/nand1-1/" + name;
    WriteFile(target, text);
    return rig_.Run(target, ModeRequest::ProgramRun, kCorpusLimitS);
  }

  void Check(const std::string& name, const Expectation& e, const RigRun& run) {
    ASSERT_TRUE(run.ended) << "the run did not end (" << run.seconds << " s virtual)";
    const AxisUnits at = VirtualRig::MachinePosition();
    for (const AxisValue& m : e.machine) {
      EXPECT_NEAR(at[static_cast<size_t>(m.axis)], m.value, HalfPulse(m.axis))
          << "machine " << kAxisLetters[m.axis];
    }
    for (const AxisValue& p : e.program) {
      EXPECT_NEAR(EndProgramPosition(p.axis), p.value, 1e-6) << "program " << kAxisLetters[p.axis];
    }
    for (const auto& [n, v] : e.vars) EXPECT_NEAR(ReadVariable(n), v, 1e-6) << "#" << n;
    for (const auto& [k, level] : e.outputs) {
      EXPECT_EQ(static_cast<int>((gOutputWord.load() >> (k - 1)) & 1u), level) << "output " << k;
    }
    for (const auto& point : e.through) {
      std::string where;
      for (const AxisValue& p : point) where += std::string(1, kAxisLetters[p.axis]) + std::to_string(p.value) + " ";
      EXPECT_LE(DistanceToPath(run.path, point), kThroughTolerance) << "path through " << where;
    }
    if (e.timed) {
      EXPECT_GE(run.cardSeconds, e.minTime) << "card time";
      EXPECT_LE(run.cardSeconds, e.maxTime) << "card time";
    }
    const std::vector<std::string> messages = VirtualRig::MessagesFrom(run.firstMessage);
    EXPECT_EQ(messages, e.messages) << name << " logged:" << Join(messages);
    EXPECT_EQ(gFakeExitCalls.load(), 0);
  }

  VirtualRig rig_;
};

TEST_F(ConformanceTest, CorpusProgramsLeaveWhatTheirSideFilesList) {
  const fs::path dir = fs::path(VirtualRig::SourceDir()) / "tests" / "programs";
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".nc") programs.push_back(entry.path());
  }
  std::sort(programs.begin(), programs.end());
  ASSERT_FALSE(programs.empty());
  const char* only = std::getenv("CNC_CONFORMANCE_ONLY");  // one program while working on it
  for (const fs::path& program : programs) {
    const std::string name = program.filename().string();
    if (only != nullptr && *only != '\0' && name.find(only) == std::string::npos) continue;
    SCOPED_TRACE(name);
    fs::path side = program;
    side.replace_extension(".expect");
    ASSERT_TRUE(fs::exists(side)) << "no side file for " << name;
    Expectation e;
    const std::string bad = ParseExpectation(ReadHostFile(side), e);
    ASSERT_EQ(bad, "") << side.filename().string();

    rig_.Stop();
    SandboxTest::TearDown();
    SandboxTest::SetUp();
    gFakeExitCalls = 0;
    ASSERT_EQ(rig_.Start(RigOptions{e.board, e.params}), "");
    const auto t0 = std::chrono::steady_clock::now();
    const RigRun run = RunCorpusProgram(name, ReadHostFile(program));
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-24s %6.3f s on the card, %6.3f s run, %6.3f s real\n", name.c_str(), run.cardSeconds,
                run.seconds, real);
    Check(name, e, run);
  }
}

// The shipped samples (data/nand, installed by the rig), with what a run of
// each must leave, in the side-file format.
struct SampleCase {
  const char* file;
  const char* expect;
};

const SampleCase kSamples[] = {
    {"sample_pocket.nc",
     "# the compensated wall: 3 mm inside the bottom edge, and a corner arc cut at radius 2\n"
     "through X0 Y-12 Z-2\n"
     "through X16.414214 Y-11.414214 Z-2\n"
     "through X16.5 Y11 Z-1\n"
     "output 1 0\noutput 3 0\n"
     "machine X0 Y0 Z5\n"},
    {"sample_surface.nc",
     "through X0 Y0 Z-1\n"
     "through X12 Y12 Z-2.992\n"
     "machine X0 Y0 Z5\n"},
    {"sample_macro.nc",
     "var 100 6\n"
     "through X12.990381 Y7.5 Z-4\n"
     "through X0 Y-15 Z-4\n"
     "machine X0 Y0 Z5\n"},
    {"sample_io.nc",
     "output 1 0\noutput 3 0\noutput 5 0\n"
     "time 1.5 6\n"
     "machine X0 Y0 Z5\n"},
    {"sample_error.nc",
     "var 100 0\nvar 101 1200\n"
     "machine X10 Y10 Z5\n"
     "message Division by zero:L12[#102 = #101 / #1 (#1 was never set: division by zero)]\n"},
};

}  // namespace

TEST_F(ConformanceTest, SampleProgramsPreviewAndRun) {
  const char* only = std::getenv("CNC_CONFORMANCE_ONLY");
  for (const SampleCase& c : kSamples) {
    if (only != nullptr && *only != '\0' && std::string(c.file).find(only) == std::string::npos) continue;
    SCOPED_TRACE(c.file);
    Expectation e;
    ASSERT_EQ(ParseExpectation(c.expect, e), "");
    rig_.Stop();
    SandboxTest::TearDown();
    SandboxTest::SetUp();
    gFakeExitCalls = 0;
    ASSERT_EQ(rig_.Start(), "");
    const std::string target = std::string("/mnt/nand1-1/") + c.file;

    // The preview reads the whole program (index and execute pass) without
    // moving the card.
    const RigRun preview = rig_.Run(target, ModeRequest::PreviewRun);
    ASSERT_TRUE(preview.ended);
    const std::vector<std::string> logged = VirtualRig::MessagesFrom(preview.firstMessage);
    if (e.messages.empty()) {
      EXPECT_EQ(logged, std::vector<std::string>{target + " preview done"});
    }

    const RigRun run = rig_.Run(target);
    std::printf("%-24s %6.3f s on the card\n", c.file, run.cardSeconds);
    Check(c.file, e, run);
  }
}

// A label printed from a program: #1619 = 1 prints the block's comment, split
// at "/", as one page on the label printer at the first serial port. The
// frames arrive on the host end of the pty the sandbox's dev/ttySP0 names:
// begin page, texts A, B, C, D at y 5, 37, 69, 101, the code "12345" at
// y 133, text F at y 165, end page: 100 bytes.
TEST_F(ConformanceTest, LabelCommentReachesThePrinterAsFrames) {
  ASSERT_EQ(rig_.Start(), "");
  PtyPair pty;
  ASSERT_EQ(Pty_OpenPair(pty), 0);
  ASSERT_EQ(Pty_LinkAt(pty, "/dev/ttySP0"), 0);
  ASSERT_GE(Serial_OpenSP0(), 0);

  WriteFile("/mnt/nand1-1/label.nc", "G90 G1 X1 F3000\n#1619 = 1 (A/B/C/D/12345/F)\nG1 X2\n");
  const RigRun run = rig_.Run("/mnt/nand1-1/label.nc");
  ASSERT_TRUE(run.ended);

  auto text = [](uint8_t y, char c) {
    return std::vector<uint8_t>{0x1A, 0x54, 0x01, 0x1C, 0x00, y, 0x00, 0x60, 0x00, 0x00, 0x11, static_cast<uint8_t>(c), 0x00};
  };
  std::vector<uint8_t> expected{0x1A, 0x5B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0xFA, 0x00, 0x00};
  for (const auto& f : {text(5, 'A'), text(37, 'B'), text(69, 'C'), text(101, 'D')}) {
    expected.insert(expected.end(), f.begin(), f.end());
  }
  const std::vector<uint8_t> code{0x1A, 0x30, 0x00, 0x1C, 0x00, 0x85, 0x00, 0x0C, 0x41,
                                  0x02, 0x00, '1',  '2',  '3',  '4',  '5',  0x00};
  expected.insert(expected.end(), code.begin(), code.end());
  const std::vector<uint8_t> f = text(165, 'F');
  expected.insert(expected.end(), f.begin(), f.end());
  expected.insert(expected.end(), {0x1A, 0x5D, 0x00, 0x1A, 0x4F, 0x00});
  ASSERT_EQ(expected.size(), 100u);

  EXPECT_EQ(PtyWait_Read(pty.master, expected.size()), expected);
  EXPECT_TRUE(PtyWait_Quiet(pty.master)) << "nothing after the end-page frame";
  char label[LABEL_TEXT_SIZE];
  MacroVar_CopyLabelText(label);
  EXPECT_STREQ(label, "A/B/C/D/12345/F");
  EXPECT_NEAR(VirtualRig::MachinePosition()[0], 2.0, 1e-9);
  EXPECT_EQ(VirtualRig::MessagesFrom(run.firstMessage), std::vector<std::string>{});
  Serial_Close(gSerialFd0.exchange(-1));
  Pty_ClosePair(pty);
}

// "rtcp.txt" on the first USB disk follows the mode: created empty when a
// program switches it on, emptied again by a second switch-on, closed by
// the switch-off. The program waits on input 1 in between, so the test can
// write into the file while the mode is on.
TEST_F(ConformanceTest, ToolCentrePointFileFollowsTheModeOnTheUsbDisk) {
  ASSERT_EQ(rig_.Start(), "");
  std::filesystem::create_directories(Host("/udisk-sda1"));
  Fmt_CopyTo(gUsbMounts[0], sizeof gUsbMounts[0], "/udisk-sda1");
  gUsbCount = 1;
  const std::string file = Host("/udisk-sda1/rtcp.txt");
  WriteFile("/mnt/nand1-1/tcp.nc",
            "#1994 = 1\n"
            "WHILE [#1520 EQ 0] DO1\n"
            "END1\n"
            "#1994 = 1\n"
            "#50 = #1994\n"
            "#1994 = 0\n"
            "#51 = #1994\n");
  SimIo_SetInputWord(0);
  RigRun run;
  std::thread runner([&] { run = rig_.Run("/mnt/nand1-1/tcp.nc"); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::exists(file)) << "switched on: the file is there";
  EXPECT_EQ(fs::file_size(file), 0u) << "and empty";
  { std::ofstream(file, std::ios::app) << "left over"; }
  SimIo_SetInputWord(1);
  runner.join();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(fs::file_size(file), 0u) << "the second switch-on emptied it";
  EXPECT_FALSE(Rtcp_FileIsOpen()) << "the switch-off closed it";
  EXPECT_EQ(gCommonVars[0], 1.0) << "#1994 reads back the mode";
  EXPECT_EQ(gCommonVars[1], 0.0);
  EXPECT_EQ(VirtualRig::MessagesFrom(run.firstMessage), std::vector<std::string>{});
  gUsbCount = 0;
  gUsbMounts[0][0] = '\0';
}

// Without a USB disk the mode still switches on; no file appears anywhere.
TEST_F(ConformanceTest, ToolCentrePointModeWorksWithoutUsbDisk) {
  gUsbCount = 0;
  gUsbMounts[0][0] = '\0';
  ASSERT_EQ(rig_.Start(), "");
  WriteFile("/mnt/nand1-1/tcp.nc", "#1994 = 1\n#50 = #1994\n#51 = 1\n#1994 = 0\n");
  const RigRun run = rig_.Run("/mnt/nand1-1/tcp.nc");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(gCommonVars[0], 1.0);
  EXPECT_EQ(gCommonVars[1], 1.0);
  EXPECT_FALSE(Rtcp_FileIsOpen());
  for (const auto& entry : fs::recursive_directory_iterator(Host("/"))) {
    EXPECT_NE(entry.path().filename(), "rtcp.txt") << entry.path();
  }
  EXPECT_EQ(VirtualRig::MessagesFrom(run.firstMessage), std::vector<std::string>{});
}
