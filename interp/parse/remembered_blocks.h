// The scanner's remembered blocks: a block's tokens recorded by its file
// offset and replayed when a block starts there again.
#pragma once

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
