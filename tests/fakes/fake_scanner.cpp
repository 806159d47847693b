// Stand-in for the scanner module in tests: its block bookkeeping words only,
// which tests set directly.
#include "interp/scanner.h"

int32_t gBlockOffset = 0;
int32_t gNextBlockOffset = 0;
int32_t gLineCount = 0;
int32_t gDisplayLine = 0;
int32_t gBlockLine = 0;
int32_t gCountDisplayLines = 1;

char gLexFilePath[PATH_TEXT_SIZE] = {};
