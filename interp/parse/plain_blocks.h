// The scanner's plain-block path: a block of plain words with number values
// read whole from the scanner's window, without tokens.
#pragma once

#include <cstdint>

// ---- plain blocks (interp/parse/plain_blocks.cpp) ------------------------------------

// At a block start: when the block is plain words with number values ("G1
// X12.5 Y-3 F800", nothing else before its line end, all of it in the
// buffer), consumes it and its line end with the same bookkeeping (block
// offsets, line counters, block start) as scanning its tokens would, and
// returns true. gLexValue is left as it was. The index pass calls it before
// each block: such a block is only counted there. Not while language
// sections are read or blocks are being remembered.
bool GcLex_SkipPlainBlock();
// Tests turn it off to compare an index pass with and without it.
void GcLex_SetPlainBlockSkipping(bool on);

// The execute pass reads a plain block the same way: its words as the
// parser would take them from its tokens (the letter's token and index,
// the number negated where a minus stood before it).
struct PlainWord {
  int token = 0;      // TOK_WORD, TOK_G, TOK_M, TOK_P or TOK_L
  int32_t index = 0;  // what the letter's token sets of gLexValue.integer (G, M: nothing, 0)
  double value = 0;
};
inline constexpr int LEX_PLAIN_WORDS_MAX = 16;
// At a block start, when the block is plain (as GcLex_SkipPlainBlock takes
// it), has at most LEX_PLAIN_WORDS_MAX words and every number is finite:
// its words into words[], their count returned, and the block's start
// captured (errors found in it name its first line), nothing consumed yet;
// else 0 and nothing changed. GcLex_EndPlainBlock then consumes the block
// and its line end with the bookkeeping of their tokens, gLexValue left as
// its last number set it. Not while blocks are remembered or replayed.
int GcLex_PlainBlock(PlainWord* words);
void GcLex_EndPlainBlock();
