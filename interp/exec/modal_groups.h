// Modal groups of the G and M codes, the switches that decide which codes run
// as macro programs, and the word store that maps the rotary letters A, B, C
// onto the machine's fourth and fifth axis.
#pragma once

#include <cstddef>

#include "interp/exec/executor.h"
#include "interp/parse/parser.h"

// Modal group of each G code (-1: not supported) and of each M code.
extern std::array<int32_t, G_CODE_COUNT> gGGroupTable;
extern std::array<int32_t, M_CODE_COUNT> gMGroupTable;

// Fills both tables. Called at every run start and resume (program-run
// thread); never blocks, never allocates.
void Interp_InitModalGroupTables();

// Which codes run as macro programs (constant answers).
int Interp_GMacroEnabled();        // motion G above 3 runs program MACRO_MOTION_BASE + G
int Interp_MGroup1MacroEnabled();  // M of group 1 runs program MACRO_M_BASE + M
int Interp_IsM19Block();           // the block's spindle-group M code is 19
int Interp_MGroup3MacroEnabled();  // coolant codes: never
int Interp_MGroup4MacroEnabled();  // clamp codes: never
int Interp_MotionGroupMap(int g);  // value stored for a motion-group G code

// The rotary letters' halves of the two below (out of line).
int Interp_RotaryLetterSlot(int index);
void Interp_SetRotaryWord(int index, double value);

inline bool Interp_IsRotaryLetter(int index) { return index == WORD_A || index == WORD_B || index == WORD_C; }

// Stores a word of the current block (gBlockWords, gBlockWordSet). A, B and C
// land in the slot of the axis that parameters 443/444 give that letter (a
// rotary axis folds the value into [0, 360)), or in the P slot when neither
// does. Program-run thread; never blocks, never allocates. Inline, as the
// next one: the parser asks both for every word it reads.
inline void Interp_SetWord(int index, double value) {
  if (index < 0 || index >= WORD_COUNT) return;
  if (Interp_IsRotaryLetter(index)) {
    Interp_SetRotaryWord(index, value);
    return;
  }
  gBlockWords[static_cast<size_t>(index)] = value;
  gBlockWordSet[static_cast<size_t>(index)] = 1;
}
// The slot Interp_SetWord would use for a word index, without storing.
inline int Interp_LetterToAxisSlot(int index) {
  return Interp_IsRotaryLetter(index) ? Interp_RotaryLetterSlot(index) : index;
}
