// Stand-in for the block state module: the captured block and its published
// line only, which tests set directly.
#include "interp/exec/block_state.h"

BlockState gBlockState{};
std::atomic<int32_t> gBlockStateLine{0};
