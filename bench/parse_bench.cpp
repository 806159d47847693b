// Lines per second of the G-code scanner and parser over a generated program:
// the index pass and the execute pass, each timed on its own. The statement
// executor, the index, jumps, calls and variables are no-op stand-ins here,
// so the figures are those of reading and evaluating the program text only.
//
// parse_bench [--lines N]   (default 100000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/machine/alarm.h"
#include "interp/exec/executor.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/modal_groups.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/lang_file.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"

// ---- stand-ins for the modules around the parser --------------------------------

int32_t gRepeatLimit = 50000;
// Starts at 1, while the limit above is 50000; nothing in this bench changes either.
int32_t gRepeatCount = 1;
std::array<double, WORD_COUNT> gModalWords{};
std::array<int32_t, MODAL_G_GROUPS> gPrevModalG{};
std::array<int32_t, MODAL_M_GROUPS> gModalM{};

namespace {
long sStatements = 0;
long sAlarms = 0;
}  // namespace

// Like the real executor after a finished statement: the block's marks go.
StepResult Interp_ExecStatement(StatementKind) {
  // Adds to the same counter as GcProg_AddProgram below, so the printed statement count is the sum
  // of both.
  ++sStatements;
  gBlockWordSet.fill(0);
  // -1 stands for no code in a slot. Marks left standing here would carry over into the next
  // block.
  gBlockM.fill(-1);
  gModalG[G_GROUP_NONMODAL] = -1;
  return STEP_DONE;
}
void Alarm_Raise(int, int, long, const char*) { ++sAlarms; }
void Alarm_RaiseDetail(int, const char*, int, long, const char*) { ++sAlarms; }
void Lang_SectionDirective(LangDirective, double, std::string_view) {}
// Every variable n reads as n / 2, whatever the program assigned to it, so 101 gives 50.5 and each
// round evaluates the same numbers.
StepResult MacroVar_Read(int32_t n, double* value) {
  *value = n * 0.5;
  return STEP_DONE;
}
ProgRecord* GcProg_AddProgram(int, int, int, const char*) {
  ++sStatements;
  return nullptr;
}
void GcProg_AddLabel(int, int, int, int, const char*) {}
int GcProg_PushFrame(int, int, int, int, int, const int32_t*, const double*, int, const char*) { return 1; }
int GcProg_HeaderProgram(int n, int) { return n; }
int GcProg_Caller(int) { return -1; }
double GcProg_GetLocal(int, int n) { return n; }
bool GcProg_LocalUnsetInBareCall(int, int) { return false; }
bool GcProg_ReadLocal(int, int n, double& out) {
  out = n;
  return true;
}
void GcProg_SetBareCall(int, bool) {}
void GcProg_SetLocal(int, int, double) {}
int GcProg_Goto(int) { return 1; }
int GcProg_WhileJump(int) { return 1; }
int GcProg_EndJump(int) { return 1; }
int GcProg_Call(int, int, int) { return 1; }
int GcProg_PassArgs(int) { return 1; }
int GcProg_Return() { return 1; }

namespace {

// A mix of what programs hold: motion words, arcs, comments, expressions,
// variables, conditional jumps, calls and blank lines.
std::string MakeProgram(long lines) {
  // Ten line forms repeat in turn. For i = 12 the form is i % 10 = 2 and the line reads
  // "#112=[#1+5]*2/3", as 12 % 7 is 5.
  std::string text;
  text.reserve(static_cast<size_t>(lines) * 32);
  char line[160];
  for (long i = 0; i < lines; ++i) {
    // Runs from 0 to 124.875 and starts over every 1000 lines, so coordinates stay short however
    // long the program is.
    double x = (i % 1000) * 0.125;
    switch (i % 10) {
      case 0: std::snprintf(line, sizeof line, "N%ld G1 X%.3f Y%.3f F1200\n", i, x, x / 2); break;
      case 1: std::snprintf(line, sizeof line, "G2 X%.3f Y%.3f I5. J-2.5 (arc %ld)\n", x, -x, i); break;
      case 2: std::snprintf(line, sizeof line, "#%ld=[#1+%ld]*2/3\n", 100 + i % 300, i % 7); break;
      case 3: std::snprintf(line, sizeof line, "X[SIN[30]*10+#2] Z-[#101-1.5]\n"); break;
      case 4: std::snprintf(line, sizeof line, "IF [#1 GT 5] GOTO %ld\n", i); break;
      // The one form that ends in CR LF; the file is written in binary mode so that both bytes
      // reach the scanner.
      case 5: std::snprintf(line, sizeof line, "G0 Z5. ; retract\r\n"); break;
      case 6: std::snprintf(line, sizeof line, "\n"); break;
      case 7: std::snprintf(line, sizeof line, "M3 S[1000+#3*2] M8\n"); break;
      case 8: std::snprintf(line, sizeof line, "M98 P100 L2\n"); break;
      default: std::snprintf(line, sizeof line, "G1 X%.3f A[ATAN[1,2]] // note\n", x); break;
    }
    text += line;
  }
  return text;
}

// Times one whole pass, file opening and closing included. The pass number goes straight into
// gPassFlag: 0 indexes, 1 executes.
double PassSeconds(const std::string& path, int pass) {
  auto start = std::chrono::steady_clock::now();
  GcLex_Open(path.c_str());
  // These counters are globals shared by all passes, so each pass sets them back before it reads
  // from offset 0.
  gBlockOffset = gNextBlockOffset = gLineCount = gDisplayLine = gBlockLine = 0;
  gCountDisplayLines = 1;
  gPassFlag = pass;
  gCurrentProg = gSelectedProg = 0;
  GcLex_Reset();
  GcLex_Seek(0);
  GcParse_Parse();
  GcLex_Close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long lines = 100000;
  for (int i = 1; i + 1 < argc; ++i) {
    // A last argument "--lines" without a value is ignored, and text that is no number becomes 0
    // and is raised to 1, which keeps the program from being empty.
    if (std::strcmp(argv[i], "--lines") == 0) lines = std::max(1L, std::atol(argv[i + 1]));
  }
  Interp_InitModalGroupTables();
  std::string path = (std::filesystem::temp_directory_path() / "parse_bench.nc").string();
  std::string program = MakeProgram(lines);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(program.data(), 1, program.size(), f) != program.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  std::fclose(f);

  const char* names[] = {"index pass", "execute pass"};
  for (int pass = 0; pass <= 1; ++pass) {
    double best = 1e30;
    // The best of three rounds is kept, so a round slowed by other load or a cold file cache does
    // not count.
    for (int round = 0; round < 3; ++round) {
      // Cleared per round, so the printed count belongs to one pass and not to three.
      sStatements = 0;
      best = std::min(best, PassSeconds(path, pass));
    }
    std::printf("%-13s %ld lines (%zu bytes): %.0f lines/s, %.1f ms, %ld statements\n", names[pass], lines,
                program.size(), lines / best, best * 1e3, sStatements);
  }
  std::remove(path.c_str());
  // Never cleared between rounds: one alarm in any of the six passes makes the bench fail, after
  // the figures are printed.
  if (sAlarms != 0) {
    std::fprintf(stderr, "%ld errors reported while parsing the generated program\n", sAlarms);
    return 1;
  }
  return 0;
}
