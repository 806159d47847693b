// Modal groups of the G and M codes, the switches that decide which codes run
// as macro programs, and the word store that maps the rotary letters A, B, C
// onto the machine's fourth and fifth axis.
#include "interp/exec/modal_groups.h"

#include <cmath>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "interp/exec/executor.h"
#include "interp/exec/modal_table.h"
#include "interp/parse/parser.h"

std::array<int32_t, G_CODE_COUNT> gGGroupTable{};
std::array<int32_t, M_CODE_COUNT> gMGroupTable{};

namespace {

template <size_t N, class Rows>
void Fill(std::array<int32_t, N>& table, const Rows& ranges) {
  for (const ModalCodes& r : ranges) {
    for (int code = r.first; code <= r.last; ++code) table[static_cast<size_t>(code)] = r.group;
  }
}

// 725 -> 5, -10 -> 350: the angle in [0, 360).
double FoldAngle(double v) {
  v -= 360.0 * std::trunc(v / 360.0);
  if (v < 0) v += 360.0;
  if (v >= 360.0) v -= 360.0;
  return v;
}

}  // namespace

void Interp_InitModalGroupTables() {
  gGGroupTable.fill(-1);
  Fill(gGGroupTable, kGGroupCodes);
  gMGroupTable.fill(M_GROUP_MACRO);
  Fill(gMGroupTable, kMGroupCodes);
}

int Interp_GMacroEnabled() { return 1; }
int Interp_MGroup1MacroEnabled() { return 1; }
int Interp_IsM19Block() { return gBlockM[M_GROUP_SPINDLE] == 19 ? 1 : 0; }
int Interp_MGroup3MacroEnabled() { return 0; }
int Interp_MGroup4MacroEnabled() { return 0; }
int Interp_MotionGroupMap(int g) { return g; }

// Parameters 443 and 444 name the letter of the fourth and fifth axis (444
// wins when both name it); a letter neither names lands in the P slot.
int Interp_RotaryLetterSlot(int index) {
  int slot = WORD_P;
  if (Param_Int(PARAM_AXIS4_LETTER) == index) slot = WORD_A;
  if (Param_Int(PARAM_AXIS5_LETTER) == index) slot = WORD_B;
  return slot;
}

void Interp_SetRotaryWord(int index, double value) {
  const int slot = Interp_RotaryLetterSlot(index);
  if (slot != WORD_P && gPlanRotary[static_cast<size_t>(slot)].load(std::memory_order_relaxed) != 0) {
    value = FoldAngle(value);
  }
  gBlockWords[static_cast<size_t>(slot)] = value;
  gBlockWordSet[static_cast<size_t>(slot)] = 1;
}
