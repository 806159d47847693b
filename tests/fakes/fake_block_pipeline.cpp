// Recording fake of the block pipeline: Interp_RunBlock and
// Interp_PrepMacroBlock record a trace row of the block (kind, line,
// selected program, given words) and answer gFakePipelineHook (default 0);
// the module's shared words are plain storage.
#include "tests/fakes/fake_block_pipeline.h"

#include <cstdio>

#include "interp/exec/block_pipeline.h"
#include "interp/exec/block_state.h"
#include "interp/exec/executor.h"
#include "interp/parse/parser.h"

std::atomic<int32_t> gSpindleTapMode{0};
int32_t gHNumber = 0;

void Interp_ResetCycleSeries(bool) {}
StepResult Interp_HoldBeforeTapping() { return STEP_DONE; }
StepResult Interp_HoldAfterTapping() { return STEP_DONE; }
void Interp_ResetTapHold() {}

std::vector<PipelineRow> gFakePipelineRows;
std::function<int32_t(const PipelineRow&)> gFakePipelineHook;

std::string FakePipeline_Words() {
  static constexpr char LETTERS[] = "XYZABCIJKRLHPQDFST";
  std::string out;
  for (int i = 0; i < WORD_COUNT; ++i) {
    if (gBlockWordSet[static_cast<size_t>(i)] != 1) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%s%c%g", out.empty() ? "" : " ", LETTERS[i], gBlockWords[static_cast<size_t>(i)]);
    out += text;
  }
  return out;
}

void PrintTo(const PipelineRow& row, std::ostream* os) {
  *os << "{" << row.kind << ", " << row.line << ", " << row.prog << ", \"" << row.words << "\"}";
}

namespace {
int32_t Record(int kind) {
  PipelineRow row{kind, gBlockState.line, gSelectedProg, FakePipeline_Words()};
  gFakePipelineRows.push_back(row);
  return gFakePipelineHook ? gFakePipelineHook(row) : 0;
}
bool IsMCodeMacroBlock() { return gBlockM[M_GROUP_MACRO] != -1 || gBlockM[M_GROUP_SPINDLE] == 19; }
}  // namespace

StepResult Interp_RunBlock() { return StepError(Record(IsMCodeMacroBlock() ? STMT_MCODE_MACRO : STMT_BLOCK)); }
StepResult Interp_PrepMacroBlock() { return StepError(Record(STMT_MACRO_BLOCK)); }
