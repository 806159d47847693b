// Stand-in for the parser module in tests: the per-block words and codes that
// its actions would write, which tests set directly.
#include "interp/parse/parser.h"

std::atomic<int32_t> gPassFlag{1};
int32_t gCurrentProg = 0;
int32_t gSelectedProg = 0;
std::array<double, WORD_COUNT> gBlockWords{};
std::array<int32_t, WORD_COUNT> gBlockWordSet{};
std::array<int32_t, MODAL_G_GROUPS> gModalG{};
ModalM gBlockM = Modal_None<MODAL_M_GROUPS>();
int32_t gBlockMachineMove = -1;
int32_t gRunStartProg = 0;
int32_t gAssignVar = 0;
double gAssignValue = 0;

// No block of the fake names a code again: a code's effect follows the
// modal state the test sets.
int32_t GcParse_BlockG(int) { return -1; }
