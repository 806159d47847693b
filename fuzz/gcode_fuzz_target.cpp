// Fuzz target over the G-code reader: the scanner, the parser and the
// expression evaluator run an index pass and an execute pass over arbitrary
// bytes. The statement executor, the program index, jumps, variables and the
// alarm reporter are the recording stand-ins the reader's tests use, so every
// statement the parser accepts is handed over and forgotten; what is checked
// is that no input crashes, hangs or reads out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/machine/machine_state.h"
#include "interp/exec/executor.h"
#include "interp/exec/modal_groups.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "platform/paths.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"

namespace {

std::string PrepareOnce() {
  static std::string path = [] {
    char tmpl[] = "/tmp/gcode-fuzz-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    Path_SetRoot(dir);
    if (!Path_PrepareSandbox()) std::abort();
    Interp_InitModalGroupTables();
    return Path_Map("/local/fuzz.nc");
  }();
  return path;
}

// One pass from byte 0 with fresh line counters, as a run starts.
void RunPass(int pass) {
  gPassFlag = pass;
  gStopRequest = 0;
  if (GcLex_Open("/local/fuzz.nc") == 1) {
    gBlockOffset = 0;
    gNextBlockOffset = 0;
    gLineCount = 0;
    gDisplayLine = 0;
    gBlockLine = 0;
    gCountDisplayLines = 1;
    GcLex_Reset();
    GcLex_Seek(0);
    GcParse_Parse();
  }
  GcLex_Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = PrepareOnce();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  FakeCalls_Reset();
  RunPass(0);
  RunPass(1);
  FakeCalls_Reset();
  gRaisedAlarms.clear();
  return 0;
}
