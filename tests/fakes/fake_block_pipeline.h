// Recording fake of the block pipeline (fake_block_pipeline.cpp): every block
// that reaches it becomes one trace row.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// One executed block: statement kind (3 block, 13 M-code macro block, 4
// macro block), 1-based line of the captured block state, selected program
// and the words given in the block ("X1 Y2.5", letters in word order, %g).
struct PipelineRow {
  int kind = 0;
  int line = 0;
  int prog = 0;
  std::string words;
  bool operator==(const PipelineRow&) const = default;
};

// Shown as {kind, line, prog, "words"} in test failures.
void PrintTo(const PipelineRow& row, std::ostream* os);

extern std::vector<PipelineRow> gFakePipelineRows;
// Result of the block (default 0); called after the row is recorded.
extern std::function<int32_t(const PipelineRow&)> gFakePipelineHook;

// The given words of the current block as the trace shows them.
std::string FakePipeline_Words();
