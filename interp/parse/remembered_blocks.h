// The scanner's remembered blocks: a block's tokens recorded by its file
// offset and replayed when a block starts there again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- remembered blocks (interp/parse/remembered_blocks.cpp) -------------------------

// Blocks of a loop are replayed from their recorded tokens (see remembered_blocks.cpp).
// When the token returned last came from such a replay: the block's serial
// (never 0, new for every recording, so a recorded block that is dropped or
// recorded again never matches an old serial) with the token's index in
// *index; else 0. The parser keys its compiled expressions by the two.
uint64_t GcLex_ReplayedBlock(uint32_t* index);
// During the replay of that block, after its token last returned: the next
// scan returns its token at index (later in the block) as a scan from there
// would, the tokens between left out. False, and nothing changed, when the
// scanner is not there.
bool GcLex_ReplayFrom(uint64_t block, uint32_t index);
// GcLex_ReplayFrom(block, index) and the scan after it in one: the token at
// index when the scanner is there, else the next token as GcLex_Scan gives it.
int GcLex_ScanFrom(uint64_t block, uint32_t index);

// Blocks are remembered in sets of this many ways, chosen by file offset.
inline constexpr size_t LEX_REMEMBERED_WAYS = 4;
// Tests: what the scanner did since the process began, counted as it goes
// (one increment a token or a block). A way that is never looked in, or a
// text whose blocks keep being scanned anew, shows in them.
struct LexMemoryCounts {
  uint64_t scanned = 0;   // tokens scanned from the text (GcLex_Scan, GcLex_ScanLanguage)
  uint64_t recorded = 0;  // blocks recorded whole
  uint64_t replays = 0;   // blocks replayed
  uint64_t replayed = 0;  // tokens replayed (the ones GcLex_ReplayFrom leaves out not counted)
  std::array<uint64_t, LEX_REMEMBERED_WAYS> foundInWay{};  // replays whose block was in way w of its set
};
LexMemoryCounts GcLex_MemoryCounts();
