// Blocks per second of the interpreter, from the run request to the end of
// the run (index pass, execute pass, block pipeline, cutter compensation
// ring), over generated programs: plain G1 blocks, a macro-heavy program (a
// WHILE loop computing each point with expressions and calling a subprogram
// with G65), long lines (a zigzag of 30 mm lines at F8000) and arcs (a helix
// of half circles of radius 1), or over any program file. The parameters
// are the shipped set (data/nand/params.txt), loaded into a temporary
// sandbox.
//
// Two programs share this file (bench/interp_bench.h names their back ends):
// - interp_bench (interp_bench_sink.cpp): the planner is a counting sink
//   (every submitted segment, output, dwell and marker is counted and
//   dropped): the interpreter alone.
// - interp_plan_bench (interp_bench_drain.cpp): the real planner (move
//   submission, line and arc planning, look-ahead, speed profiles, queue)
//   behind it, and a drain thread that frees planned nodes as streaming and
//   the control loop would. The figure that counts is the program-run
//   thread's CPU time: interpreter and planner together on one core.
//   `interp_plan_bench --memory` runs a 1,000-line and a 1,000,000-line
//   program in two child processes and prints each one's peak memory.
//
//   interp_bench [--blocks N] [--program plain|macro|lines|arcs|drill]
//                              (default 100,000 blocks of each program, the
//                              macro program a fifth, G81 holes a tenth)
//   ... [--rounds N]           runs of each program, the best reported
//                              (default 5; bench/compare_peer.sh runs one)
//   interp_bench --file PATH   the program in PATH (subprograms it calls
//                              must be in it or in the shipped library)
//   ... --no-library           without the shipped library (data/nand/slib*),
//                              which is otherwise indexed as at start-up
// Each report counts what the run executed: blocks (statements, the called
// library programs' included: a WHILE loop's passes each count), the macro
// blocks among them (one a hole of a canned cycle) and the segments or nodes
// produced. A run that logs an error or produces no move exits 1.
//   interp_plan_bench [--blocks N] [--program plain|macro|lines|arcs|drill]
//   interp_plan_bench --file PATH
//   interp_plan_bench --memory [N1 N2]  (default 1,000 and 1,000,000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/interp_bench.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/exec/executor.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/prog_index.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/move_submit.h"
#include "planner/seg_queue.h"
#include "planner/special_segments.h"
#include "platform/paths.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/virtual_clock.h"
#include "tools/nand_table.h"

#ifndef CNC_SOURCE_DIR
#error "the bench loads data/nand/params.txt: define CNC_SOURCE_DIR"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/bench.nc";

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// ---- programs -------------------------------------------------------------------

// Plain G1 blocks: a zigzag of 0.01 mm moves (rows of 2,000 along X, 0.01 mm
// apart in Y), as fine as a CAM system writes for a 1 ms period at 600 mm/min.
// Written line by line, so generating even a million lines takes no memory.
void WritePlainProgram(const std::string& path, long blocks) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "%%\nG90 G17 G21 G40 G49 G54 G1 X0 Y0 F600\n");
  for (long i = 0; i < blocks; ++i) {
    const long row = i / 2000;
    const long col = i % 2000;
    const double x = (row % 2 == 0 ? col + 1 : 2000 - col - 1) * 0.01;
    std::fprintf(f, "G1 X%.3f Y%.3f\n", x, row * 0.01);
  }
  std::fclose(f);
}

// Macro-heavy: each G1 comes from a loop pass of variable arithmetic,
// functions, a condition and a G65 call whose subprogram moves.
void WriteMacroProgram(const std::string& path, long blocks) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f,
               "%%\n"
               "G90 G17 G21 G40 G49 G54 G1 X0 Y0 F600\n"
               "#100 = 0\n"
               "#103 = 0\n"
               "WHILE [#100 LT %ld] DO1\n"
               "#101 = #100 * 0.01\n"
               "#102 = SIN[#101 * 36] * 5 + COS[#101 * 12]\n"
               "IF [ABS[#102] GT 4] GOTO 10\n"
               "#103 = #103 + 1\n"
               "N10 G65 P100 X#101 Y#102 Z[-ABS[#102] / 10]\n"
               "#100 = #100 + 1\n"
               "END1\n"
               "M30\n"
               "O100\n"
               "G1 X#1 Y#2 Z#3\n"
               "M99\n",
               blocks);
  std::fclose(f);
}

// Long lines: a zigzag of 30 mm rows at F8000, 0.1 mm apart.
void WriteLinesProgram(const std::string& path, long blocks) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "%%\nG90 G17 G21 G40 G49 G54 G1 X0 Y0 F8000\n");
  for (long i = 0; i < blocks; ++i) std::fprintf(f, "G1 X%d Y%.1f\n", i % 2 == 0 ? 30 : 0, i * 0.1);
  std::fclose(f);
}

// Arcs: a helix of half circles of radius 1 in G17, 0.001 mm down per arc.
void WriteArcsProgram(const std::string& path, long blocks) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "%%\nG90 G17 G21 G40 G49 G54 G1 X0 Y0 Z0 F3000\nG91\n");
  for (long i = 0; i < blocks; ++i) {
    std::fprintf(f, i % 2 == 0 ? "G2 X2 Y0 I1 J0 Z-0.001\n" : "G2 X-2 Y0 I-1 J0 Z-0.001\n");
  }
  std::fclose(f);
}

// Drilling: a grid of G81 holes (rows of 100, 2 mm apart), one hole a block,
// each a call of the library's cycle program, ended by M30 as a shop's
// program is (which runs the library's end program).
void WriteDrillProgram(const std::string& path, long holes) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "%%\nG90 G17 G21 G40 G49 G54 G0 X0 Y0 Z5\nG98 G81 X0 Y0 Z-2 R1 F300\n");
  for (long i = 1; i < holes; ++i) std::fprintf(f, "X%ld Y%ld\n", i % 100 * 2, i / 100 * 2);
  std::fprintf(f, "G80\nM30\n");
  std::fclose(f);
}

// A program file given on the command line, copied into the sandbox.
std::string gFileProgram;
void WriteFileProgram(const std::string& path, long) {
  std::error_code ec;
  fs::copy_file(gFileProgram, path, fs::copy_options::overwrite_existing, ec);
}

// Whether the file has a line with something else than blanks. It stops at
// the first such character: counting every line of a 100,000-line program
// read the whole file once more before the run, and the count was used for
// nothing but this.
bool HasProgramLine(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "r"), std::fclose);
  if (!f) return false;
  for (int c; (c = std::fgetc(f.get())) != EOF;) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

// ---- set-up ---------------------------------------------------------------------

bool LoadParameters() {
  std::ifstream in(fs::path(CNC_SOURCE_DIR) / "data" / "nand" / "params.txt");
  std::stringstream text;
  text << in.rdbuf();
  NandTable table;
  std::string error;
  if (!NandTable_Parse(text.str(), table, error)) {
    std::fprintf(stderr, "params.txt: %s\n", error.c_str());
    return false;
  }
  // Work set 1 at machine zero and no soft limits: the programs may go anywhere.
  for (int n : {305, 306, 307, 155}) table.values[static_cast<size_t>(n)] = 0;
  if (!NandTable_WriteFiles(table, Path_Map("/mnt/nand1-1"))) return false;
  Param_LoadSettingFile();
  Param_LoadCoordinateFile();
  return true;
}

bool gWithLibrary = true;  // --no-library: the run file alone

// The shipped library (M30 runs O10030, G81 O9081, ...), indexed as the
// controller's start-up indexes it; without it a cycle or M30 calls nothing
// and a G81 grid planned no move while the bench reported success.
bool LoadLibrary() {
  if (!gWithLibrary) return true;
  for (const auto& e : fs::directory_iterator(fs::path(CNC_SOURCE_DIR) / "data" / "nand")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("slib", 0) != 0) continue;
    std::error_code ec;
    fs::copy_file(e.path(), Path_Map("/mnt/nand1-1/" + name), fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), ec.message().c_str());
      return false;
    }
  }
  std::vector<LibraryProblem> problems;
  const int files = GcProg_IndexLibraries(&problems);
  for (const LibraryProblem& p : problems) std::fprintf(stderr, "library file %s left out (line %d)\n", p.file.c_str(), p.line);
  if (files == 0 || !problems.empty()) {
    std::fprintf(stderr, "the shipped library did not load\n");
    return false;
  }
  return true;
}


struct RunFigures {
  double wallS = 0;
  double cpuS = 0;    // program-run thread, less its waits for queue room
  double waitS = 0;   // program-run thread in the queue's waits
  int64_t out = 0;    // segments (sink) or nodes (planner) produced
  int64_t statements = 0;   // statements the run executed (library programs' too)
  int64_t macroBlocks = 0;  // of them macro blocks: a canned cycle's holes
  int messages = 0;   // operator messages (errors) during the run
  int alarms = 0;     // alarms raised during the run
};

double gWaitCpu = 0;  // program-run thread CPU time spent in clock waits

RunFigures RunOnce(long) {
  RunFigures f;
  const int firstMessage = gMsgCount.load();
  const size_t firstAlarm = gRaisedAlarms.size();
  InterpBench_BeginRun();
  gWaitCpu = 0;
  const int64_t firstStatement = gInterpStatementsRun.load();
  const int64_t firstMacroBlock = gInterpMacroBlocksRun.load();
  Run_SetProgramPath(kProgram);
  gStopRequest = 0;
  gAuxRun = 0;
  Run_Request({.resetRunState = true, .resume = 0, .startLine = 0, .posFileWanted = 0, .mode = ModeRequest::ProgramRun});

  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = ThreadCpuSeconds();
  Interp_RunThreadPoll();
  const double c1 = ThreadCpuSeconds();
  const auto t1 = std::chrono::steady_clock::now();

  f.wallS = std::chrono::duration<double>(t1 - t0).count();
  f.waitS = gWaitCpu;
  f.cpuS = c1 - c0 - gWaitCpu;
  f.out = InterpBench_EndRun();
  f.statements = gInterpStatementsRun.load() - firstStatement;
  f.macroBlocks = gInterpMacroBlocksRun.load() - firstMacroBlock;
  f.messages = gMsgCount.load() - firstMessage;
  // Errors that stop the interpreter (alarm 2 for a program in no indexed
  // file, a syntax error ...) are raised as alarms, not messages.
  f.alarms = static_cast<int>(gRaisedAlarms.size() - firstAlarm);
  if (f.alarms > 0) std::fprintf(stderr, "alarm %d, line %d %s\n", gRaisedAlarms.back().code, gRaisedAlarms.back().line,
                             gRaisedAlarms.back().detail.c_str());
  return f;
}

// What the run executed, counted as it ran (not the file's lines): blocks
// (statements of the run file and of the library programs it called), the
// macro blocks among them (each hole of a canned cycle is one), and what
// the back end got (segments or planned nodes).
void Report(const char* name, const RunFigures& f) {
  const char* what = InterpBench_OutName();
  const auto blocks = static_cast<double>(f.statements);
  std::printf("%-22s %8lld blocks run (%lld macro blocks / holes), %s %lld: %9.0f blocks/s of run-thread CPU (%.3f s), "
              "wall %.3f s, waits %.3f s%s%s\n",
              name, static_cast<long long>(f.statements), static_cast<long long>(f.macroBlocks), what,
              static_cast<long long>(f.out), blocks / f.cpuS, f.cpuS, f.wallS, f.waitS,
              f.messages != 0 || f.alarms != 0 ? ", ERRORS LOGGED" : "", f.out == 0 ? ", NOTHING PLANNED" : "");
}

// A run counts when it produced moves and logged no error: a figure for a
// run that stopped at its first line, or called nothing, is no figure.
int Verdict(const RunFigures& f) { return f.messages == 0 && f.alarms == 0 && f.out > 0 ? 0 : 1; }

int gRounds = 5;  // runs of each program; the best one is reported

int Best(const char* name, long blocks, void (*write)(const std::string&, long)) {
  write(Path_Map(kProgram), blocks);
  RunFigures best;
  best.cpuS = 1e30;
  for (int round = 0; round < gRounds; ++round) {
    RunFigures f = RunOnce(blocks);
    if (f.cpuS < best.cpuS) best = f;
  }
  Report(name, best);
  return Verdict(best);
}

// Where the throwaway sandbox goes: tmpfs (/dev/shm) where the host has it.
// Made and removed by every run of the bench, it is no step of the
// controller's, whose files are in place when it starts; in /tmp on a disk
// its parameter files' fsyncs, its two dozen folders and the removal's
// discards took more CPU than a short program's whole run, and the wall
// time six times over. The controller and the run read the files from the
// page cache on either.
fs::path ScratchFolder() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

std::string MakeSandbox() {
  const fs::path root = ScratchFolder() / ("interp_bench_" + std::to_string(::getpid()));
  fs::create_directories(root);
  Path_SetRoot(root.string());
  Path_PrepareSandbox();
  return root.string();
}

// Peak memory of one run of the plain program with `blocks` lines, in this
// process (the caller runs it in a child).
int MemoryChild(long blocks) {
  const std::string root = MakeSandbox();
  if (!LoadParameters() || !LoadLibrary()) {
    fs::remove_all(root);
    return 1;
  }
  WritePlainProgram(Path_Map(kProgram), blocks);
  const long before = PeakKb();
  const RunFigures f = RunOnce(blocks);
  std::printf("%8ld-line program: peak %ld KiB (%ld KiB before the run), %lld nodes, %.2f s\n", blocks, PeakKb(),
              before, static_cast<long long>(f.out), f.wallS);
  std::fflush(stdout);
  fs::remove_all(root);
  return Verdict(f);
}

int MemoryParent(const char* self, long small, long large) {
  int status = 0;
  for (long n : {small, large}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string arg = std::to_string(n);
      ::execl(self, self, "--memory-child", arg.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) status = 1;
  }
  return status;
}

}  // namespace


int main(int argc, char** argv) {
  SegQueue_Init();  // as the controller's start-up does, before any run
  VirtualClock_SetSleepHook([](int64_t) {
    // Waking the drain is the streaming side's work: it counts as waiting.
    const double c = ThreadCpuSeconds();
    InterpBench_RunWaits();
    std::this_thread::yield();
    gWaitCpu += ThreadCpuSeconds() - c;
  });
  long blocks = 100000;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc) blocks = std::max(1L, std::atol(argv[++i]));
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) only = argv[++i];
    if (std::strcmp(argv[i], "--no-library") == 0) gWithLibrary = false;
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) gRounds = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
      gFileProgram = fs::absolute(argv[++i]).string();
      only = "file";
    }
    if (!InterpBench_WithPlanner()) continue;
    if (std::strcmp(argv[i], "--memory-child") == 0 && i + 1 < argc) return MemoryChild(std::atol(argv[i + 1]));
    if (std::strcmp(argv[i], "--memory") == 0) {
      const long small = i + 1 < argc ? std::atol(argv[i + 1]) : 1000;
      const long large = i + 2 < argc ? std::atol(argv[i + 2]) : 1000000;
      return MemoryParent(argv[0], small, large);
    }
  }
  // The reports count what the run executed; this only refuses a file with
  // nothing in it.
  if (only == "file" && !HasProgramLine(gFileProgram)) {
    std::fprintf(stderr, "%s: no program lines\n", gFileProgram.c_str());
    return 1;
  }
  const std::string root = MakeSandbox();
  if (!LoadParameters() || !LoadLibrary()) {
    fs::remove_all(root);  // in memory where it is on tmpfs
    return 1;
  }
  std::printf("%s\n", InterpBench_Title());
  int status = 0;
  if (only.empty() || only == "plain") status |= Best("plain G1", blocks, WritePlainProgram);
  if (only.empty() || only == "macro") status |= Best("macro-heavy (G65/WHILE)", blocks / 5, WriteMacroProgram);
  if (only.empty() || only == "lines") status |= Best("30 mm lines at F8000", blocks, WriteLinesProgram);
  if (only.empty() || only == "arcs") status |= Best("arcs of radius 1", blocks, WriteArcsProgram);
  if ((only.empty() && gWithLibrary) || only == "drill") status |= Best("G81 holes", blocks / 10, WriteDrillProgram);
  if (only == "file") status |= Best(fs::path(gFileProgram).filename().c_str(), 0, WriteFileProgram);
  fs::remove_all(root);
  return status;
}
