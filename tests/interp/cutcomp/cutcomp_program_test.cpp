// Cutter compensation inside the block pipeline: a G41 ... G40 program, block
// by block as the statement executor runs it (capture, pipeline, fold), with
// the planner seam bound to the recording move-submission fake.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "interp/exec/block_pipeline.h"
#include "tests/fakes/fake_move_submit.h"
#include "tests/interp/pipeline_fixture.h"

namespace {

struct Code {
  int group;
  int g;
};

class CutCompProgramTest : public PipelineFixture {
 protected:
  void SetUp() override {
    PipelineFixture::SetUp();
    gFakeSubmittedSegments.clear();
    gToolRadii[0] = 2;
    gCompRingStart = 0;
    gCompRingCount = 0;
    gBlockLine = -1;
  }

  // One block: its G codes and words, then what the executor does with it.
  int32_t Block(std::initializer_list<Code> codes, std::initializer_list<std::pair<int, double>> words) {
    for (Code c : codes) gModalG[static_cast<size_t>(c.group)] = c.g;
    Words(words);
    ++gBlockLine;
    Interp_CaptureBlockState();
    const int32_t r = Interp_RunBlock();
    if (r == 0 || r == -1) Interp_ResetBlockWords();
    return r;
  }

  static std::vector<std::array<double, 4>> Segments() {
    std::vector<std::array<double, 4>> out;
    for (const CompSegment& s : gFakeSubmittedSegments) out.push_back({s.start[0], s.start[1], s.end[0], s.end[1]});
    return out;
  }
};

TEST_F(CutCompProgramTest, SquareWithStartUpAndCancel) {
  ASSERT_EQ(Block({{2, 17}, {3, 90}, {1, 0}}, {{WORD_X, -10}, {WORD_Y, 0}}), 0);
  gFakeSubmittedSegments.clear();  // the rapid to the start, uncompensated
  ASSERT_EQ(Block({{7, 41}, {1, 1}}, {{WORD_D, 1}, {WORD_X, 0}, {WORD_Y, 0}, {WORD_F, 500}}), 0);
  ASSERT_EQ(Block({}, {{WORD_Y, 10}}), 0);
  ASSERT_EQ(Block({}, {{WORD_X, 10}}), 0);
  ASSERT_EQ(Block({}, {{WORD_Y, 0}}), 0);
  ASSERT_EQ(Block({}, {{WORD_X, 0}}), 0);
  ASSERT_EQ(Block({{7, 40}}, {{WORD_X, -10}, {WORD_Y, 0}}), 0);

  using S = std::array<double, 4>;
  EXPECT_EQ(Segments(), (std::vector<S>{{-10, 0, -2, 0},
                                        {-2, 0, -2, 12},
                                        {-2, 12, 12, 12},
                                        {12, 12, 12, -2},
                                        {12, -2, 0, -2},
                                        {0, -2, -10, 0}}));
  EXPECT_EQ(gCompRingCount, 0);
  // The machine position followed the programmed ends throughout.
  EXPECT_EQ(gMachinePos[0], -10);
  EXPECT_EQ(gMachinePos[1], 0);
  // Each segment carries its own block's line; the joins of a corner carry
  // the held block's.
  EXPECT_EQ(gFakeSubmittedSegments[0].state.line, 2);
  EXPECT_EQ(gFakeSubmittedSegments[5].state.line, 7);
}

TEST_F(CutCompProgramTest, FullRingRefusesTheBlockBeforeAnythingOfItRuns) {
  ASSERT_EQ(Block({{2, 17}, {3, 90}, {1, 0}}, {{WORD_X, -10}, {WORD_Y, 0}}), 0);
  ASSERT_EQ(Block({{7, 41}, {1, 1}}, {{WORD_D, 1}, {WORD_X, 0}, {WORD_Y, 0}, {WORD_F, 500}}), 0);
  ASSERT_EQ(Block({}, {{WORD_Y, 10}}), 0);
  for (double z : {-1.0, -2.0, -3.0, -4.0}) ASSERT_EQ(Block({}, {{WORD_Z, z}}), 0);
  const int submissions = FakeCalls_Count("Plan_SubmitMoves");
  const AxisTable before = gMachinePos;
  EXPECT_EQ(Block({}, {{WORD_X, 10}}), 55);
  EXPECT_EQ(gMachinePos, before);
  EXPECT_EQ(gCompRingCount, 5);
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), submissions);
}

TEST_F(CutCompProgramTest, ErrorsEndTheBlockWithoutSubmission) {
  // G41 without D: 52 from the pipeline, nothing submitted for the block.
  EXPECT_EQ(Block({{2, 17}, {3, 90}, {1, 1}, {7, 41}}, {{WORD_X, 5}, {WORD_F, 500}}), 52);
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
}

}  // namespace
