// Stand-in for the scanner module in tests: its block bookkeeping words,
// which tests set directly, and logged seeks and resets.
#include "interp/parse/scanner.h"
#include "tests/fakes/call_log.h"

int32_t gBlockOffset = 0;
int32_t gNextBlockOffset = 0;
int32_t gLineCount = 0;
std::atomic<int32_t> gDisplayLine{0};
int32_t gBlockLine = 0;
int32_t gCountDisplayLines = 1;

char gLexFilePath[PATH_TEXT_SIZE] = {};

// Logged with the offset (the planner ends a parse with -1 and a reset).
void GcLex_Seek(int offset) { FakeCalls_Record("GcLex_Seek", {static_cast<double>(offset)}); }
void GcLex_Reset() { FakeCalls_Record("GcLex_Reset"); }
