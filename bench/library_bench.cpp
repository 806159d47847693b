// Start-up index of a builder's macro library: the time GcProg_IndexLibraries
// takes for libraries of 1,000, 10,000 and 100,000 programs (ten files each),
// per program, so that linear growth shows as a flat column; then what the
// library costs every run afterwards: the run file's index pass (which keeps
// the library records and trims them) and one program lookup, as a call
// makes it. The scanner, parser and index are real; the executor, jumps,
// variables, alarms and the parameters are the test fakes.
//
// The bound: 20 us per program (a start-up with 20,000 library programs
// indexes them in at most 0.4 s; the board is slower, still well within its
// start-up). A size over the bound prints "OVER THE BOUND" and the program
// exits 1. Before the number table a library of 20,000 programs took
// minutes (every block of every index pass walked the list).
//
// library_bench [--programs N[,N...]]   (default 1000,10000,100000)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interp/exec/modal_groups.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10;
constexpr double kBoundUsPerProgram = 20.0;

// One library program as a builder writes a cycle: comment, a loop, a jump,
// words with variables, M99. Eleven lines, about 200 bytes.
void AppendProgram(std::string& text, int number) {
  char block[320];
  std::snprintf(block, sizeof block,
                "O%d\n"
                "(cycle %d: feed to Z, back to R)\n"
                "#20 = 0\n"
                "WHILE [#20 LT #13] DO1\n"
                "G91 G0 X#0 Y#1\n"
                "G90 G0 Z#10\n"
                "IF [#11 GT #10] GOTO 5\n"
                "G1 Z#11 F#16\n"
                "N5 G0 Z#12\n"
                "#20 = #20 + 1\n"
                "END1\n"
                "M99\n",
                number, number);
  text += block;
}

// Ten library files of `programs` programs in all, numbered from 100000.
size_t WriteLibrary(const fs::path& nand, int programs) {
  for (const auto& e : fs::directory_iterator(nand)) fs::remove_all(e.path());
  size_t bytes = 0;
  for (int f = 0; f < kFiles; ++f) {
    std::string text;
    for (int p = f; p < programs; p += kFiles) AppendProgram(text, 100000 + p);
    std::ofstream(nand / ("slib_" + std::to_string(f) + ".nc"), std::ios::binary) << text;
    bytes += text.size();
  }
  return bytes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::vector<int> Sizes(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--programs") != 0) continue;
    sizes.clear();
    for (const char* p = argv[i + 1]; *p != '\0';) {
      char* end = nullptr;
      const long n = std::strtol(p, &end, 10);
      if (end == p) break;
      if (n > 0) sizes.push_back(static_cast<int>(std::min<long>(n, PROG_LIBRARY_PROGRAM_LIMIT)));
      p = *end == ',' ? end + 1 : end;
    }
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  Interp_InitModalGroupTables();
  const fs::path root = fs::temp_directory_path() / ("library_bench." + std::to_string(::getpid()));
  Path_SetRoot(root.string());
  const fs::path nand = Path_Map(PROG_LIBRARY_DIR);
  fs::create_directories(nand);
  const std::string run = "/mnt/nand1-1/run.nc";

  int status = 0;
  std::printf("%9s %10s %6s %12s %10s %14s %12s %10s\n", "programs", "bytes", "files", "index ms", "us/prog",
              "run pass ms", "lookup ns", "peak KiB");
  for (const int programs : Sizes(argc, argv)) {
    const size_t bytes = WriteLibrary(nand, programs);
    std::ofstream(Path_Map(run), std::ios::binary) << "G90 G0 X1\nM98 P100005\nN10 G81 X1 Y1 Z-1 R1\nM30\n";
    double best = 1e30;
    int indexed = 0;
    std::vector<LibraryProblem> problems;
    for (int round = 0; round < 3; ++round) {
      GcProg_Clear();
      const auto t0 = std::chrono::steady_clock::now();
      indexed = GcProg_IndexLibraries(&problems);
      best = std::min(best, Seconds(t0));
    }
    if (indexed != kFiles || !problems.empty()) {
      std::fprintf(stderr, "%d programs: %d files indexed, %zu problems\n", programs, indexed, problems.size());
      status = 1;
    }
    // A run's index pass over a short run file with the library kept.
    double runPass = 1e30;
    for (int round = 0; round < 3; ++round) {
      gCurrentProg = 0;
      const auto t0 = std::chrono::steady_clock::now();
      const int done = GcProg_IndexFile(run.c_str());
      runPass = std::min(runPass, Seconds(t0));
      if (done != 1 || GcProg_LabelOffset(0, 10) < 0) {
        std::fprintf(stderr, "%d programs: the run file's pass failed\n", programs);
        status = 1;
      }
    }
    // Every program looked up once, as a call finds its header.
    const auto t0 = std::chrono::steady_clock::now();
    long found = 0;
    for (int p = 0; p < programs; ++p) found += GcProg_HeaderOffset(100000 + p, nullptr) >= 0 ? 1 : 0;
    const double lookupNs = Seconds(t0) * 1e9 / programs;
    if (found != programs) {
      std::fprintf(stderr, "%d programs: %ld found\n", programs, found);
      status = 1;
    }
    const double usPerProgram = best * 1e6 / programs;
    std::printf("%9d %10zu %6d %12.1f %10.2f %14.3f %12.1f %10ld%s\n", programs, bytes, kFiles, best * 1e3,
                usPerProgram, runPass * 1e3, lookupNs, PeakKib(), usPerProgram > kBoundUsPerProgram ? "  OVER THE BOUND" : "");
    if (usPerProgram > kBoundUsPerProgram) status = 1;
  }
  GcProg_Clear();
  fs::remove_all(root);
  return status;
}
