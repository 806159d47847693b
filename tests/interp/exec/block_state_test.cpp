// Block state: what the capture copies (and what it must leave alone), the
// fold of a block into the modal state, and the stored 280-byte prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tests/interp/block_fixture.h"

namespace {

// Sets the global modal and block words, calls Interp_CaptureBlockState and Interp_ResetBlockWords
// as a run would, and compares gBlockState and the modal arrays afterwards. The capture comes
// before the fold, so a captured block holds what earlier blocks left behind and not its own
// words. The capture tests share gBlockState, and a reference or pointer into it follows later
// writes. The last test leaves the globals alone and sends a local BlockState through its byte
// form and back.
class BlockStateTest : public BlockFixture {};

// Runs one statement the way the executor does on success.
void ExecOk() {
  // The capture must read gModalWords before the fold writes this block's words into it; swapped,
  // a block would be recorded with its own words already in force.
  Interp_CaptureBlockState();
  Interp_ResetBlockWords();
}

TEST_F(BlockStateTest, WordsFoldAfterTheBlockAndOnlyTheBlocksWordsAreMarked) {
  gModalG[1] = 1;  // G1 X10
  Words({{WORD_X, 10}});
  Interp_CaptureBlockState();
  // X10 is marked and waiting in the block words here, so a capture that read those instead of the
  // modal words would show 10.
  EXPECT_EQ(gBlockState.words[WORD_X], 0) << "captured before its own words fold";
  Interp_ResetBlockWords();

  Words({{WORD_Y, 5}});  // Y5
  Interp_CaptureBlockState();
  // G1 and X10 belong to the first block, which has folded by now, so the second capture sees both
  // as the state before Y5.
  EXPECT_EQ(gBlockState.prevG[1], 1);
  EXPECT_EQ(gBlockState.words[WORD_X], 10);
  // The first fold has cleared the X mark, and the capture has to leave the Y mark standing,
  // because the coming fold depends on it.
  for (int i = 0; i < WORD_COUNT; ++i) EXPECT_EQ(gBlockWordSet[i], i == WORD_Y ? 1 : 0) << i;
}

// The fold looks at the marks two at a time: every word alone, both of a
// pair, and a word beside a marked-off neighbour must fold exactly as given.
TEST_F(BlockStateTest, EachGivenWordFoldsAndNoOtherDoes) {
  std::vector<std::vector<int>> cases;
  for (int i = 0; i < WORD_COUNT; ++i) cases.push_back({i});
  // Walks the pairs as the fold sees them, (0,1), (2,3) and so on. With 18 words that makes 9
  // pairs on top of the 18 single words.
  for (int i = 0; i + 1 < WORD_COUNT; i += 2) cases.push_back({i, i + 1});
  cases.push_back({WORD_X, WORD_Z, WORD_F});  // a plain feed move
  cases.push_back({WORD_B, WORD_C});          // across a pair's border
  for (const std::vector<int>& given : cases) {
    for (int i = 0; i < WORD_COUNT; ++i) {
      // Old and new values differ for each slot, so a fold from the wrong index shows up as well
      // as a missing one: word 3 starts at -4 and may only become 103.
      gModalWords[i] = -1 - i;
      gBlockWords[i] = 100 + i;  // a slot keeps its last value, given or not
      gBlockWordSet[i] = 0;
    }
    for (int w : given) gBlockWordSet[w] = 1;
    Interp_ResetBlockWords();
    for (int i = 0; i < WORD_COUNT; ++i) {
      // Failure texts name a case by its first word, so the single word 2 and the pair 2, 3 both
      // print as case 2.
      const bool isGiven = std::find(given.begin(), given.end(), i) != given.end();
      EXPECT_EQ(gModalWords[i], isGiven ? 100 + i : -1 - i) << "word " << i << " of case " << given.front();
      EXPECT_EQ(gBlockWordSet[i], 0) << "mark " << i << " of case " << given.front();
    }
  }
}

TEST_F(BlockStateTest, SpindleAndCoolantBecomeModalProgramControlDoesNot) {
  gBlockM[2] = 3;
  gBlockM[3] = 8;
  ExecOk();
  EXPECT_EQ(gModalM[2], 3);
  EXPECT_EQ(gModalM[3], 8);
  // -1 stands for no code in the group; 0 could not, since M0 is a code.
  EXPECT_EQ(gBlockM[2], -1);

  gBlockM[0] = 30;  // M30
  gBlockM[1] = 6;   // a general M code
  // Groups 2 and 3 hold -1 in this second block. The fold has to skip such groups, or the
  // spindle's 3 would be overwritten with -1.
  ExecOk();
  EXPECT_EQ(gModalM[0], -1);
  EXPECT_EQ(gModalM[1], -1);
  EXPECT_EQ(gBlockM[0], -1);
  EXPECT_EQ(gModalM[2], 3) << "untouched groups keep their codes";
}

TEST_F(BlockStateTest, NonModalGroupIsClearedAndBecomesThePreviousCodes) {
  gModalG[0] = 4;
  gModalG[1] = 2;
  ExecOk();
  EXPECT_EQ(gModalG[0], -1);
  // Group 0 is cleared before the codes are copied to gPrevModalG; with the steps the other way
  // round this would read 4.
  EXPECT_EQ(gPrevModalG[0], -1);
  EXPECT_EQ(gPrevModalG[1], 2);
}

TEST_F(BlockStateTest, CaptureCopiesCountersCompensationOutputsAndS) {
  // The inputs differ from field to field, so two fields swapped in the capture would not pass.
  gSelectedProg = 7;
  gCurrentProg = 8;
  gRepeatLimit = 3;
  gRepeatCount = 2;
  gBlockLine = 41;
  gBlockOffset = 1234;
  gLineCount = 55;
  gCompDNumber = 4;
  gCompRadius = 2.5;
  gCompSide = 1;
  gCompPos = {1.5, -2.5};
  gProgOutputMask = 0x1000002u;
  gProgOutputBits = 0x2u;
  gModalWords[WORD_S] = 12000;
  gMachinePos = {1, 2, 3, 0, 0};
  gWorkOffset = {4, 5, 6, 0, 0};
  gToolLenOffset = {0, 0, 7, 0, 0};
  gModalG[8] = 43;
  Interp_CaptureBlockState();

  // A reference, not a copy: the checks after Interp_SetBlockPosition below read the new values
  // through the same name.
  const BlockState& s = gBlockState;
  EXPECT_EQ(s.selectedProg, 7);
  EXPECT_EQ(s.currentProg, 8);
  EXPECT_EQ(s.repeatLimit, 3);
  EXPECT_EQ(s.repeatCount, 2);
  // The capture stores gBlockLine plus one, 41 giving 42, while the byte offset and the line count
  // go over unchanged.
  EXPECT_EQ(s.line, 42);
  EXPECT_EQ(gBlockStateLine.load(), 42) << "the GUI's copy";
  EXPECT_EQ(s.offset, 1234);
  EXPECT_EQ(s.lineCount, 55);
  EXPECT_EQ(s.compD, 4);
  EXPECT_EQ(s.compRadius, 2.5);
  EXPECT_EQ(s.compSide, 1);
  EXPECT_EQ(s.compPoint[1], -2.5);
  EXPECT_EQ(s.outputMask, 0x1000002u);
  EXPECT_EQ(s.outputBits, 0x2u);
  EXPECT_EQ(s.spindleS, 12000);
  EXPECT_EQ(s.machinePos[2], 3);
  EXPECT_EQ(s.workOffset[1], 5);
  EXPECT_EQ(s.toolLenOffset[2], 7);
  EXPECT_EQ(s.modalG[8], 43);
  EXPECT_EQ(s.fromCalledFile, 0);

  // Unlike the capture, this call takes the line as it is to be stored: 5 stays 5 and nothing is
  // added. It also has to update gBlockStateLine.
  Interp_SetBlockPosition(5, 77, 9);  // the pause points back into the run file
  EXPECT_EQ(s.line, 5);
  EXPECT_EQ(s.offset, 77);
  EXPECT_EQ(s.lineCount, 9);
  EXPECT_EQ(gBlockStateLine.load(), 5);
}

TEST_F(BlockStateTest, ThreeAxesLeaveEntriesThreeAndFourAlone) {
  // Marks the two unused entries of each destination table, so that a copy of all five entries
  // instead of three would be noticed.
  for (AxisTable* t : {&gBlockState.machinePos, &gBlockState.workOffset, &gBlockState.toolLenOffset,
                       &gBlockState.toolOffset, &gBlockState.localShift}) {
    (*t)[3] = 333;
    (*t)[4] = 444;
  }
  // The sources carry 9 in entries 3 and 4 too; left at their old values, an overlong copy might
  // go unseen.
  for (AxisTable* t : {&gMachinePos, &gWorkOffset, &gToolLenOffset, &gToolOffset, &gLocalShift}) t->fill(9);
  Interp_CaptureBlockState();
  for (const AxisTable* t : {&gBlockState.machinePos, &gBlockState.workOffset, &gBlockState.toolLenOffset,
                             &gBlockState.toolOffset, &gBlockState.localShift}) {
    EXPECT_EQ((*t)[2], 9);
    EXPECT_EQ((*t)[3], 333);
    EXPECT_EQ((*t)[4], 444);
  }
}

TEST_F(BlockStateTest, CalledFileBlockChangesOnlyTheFlagAndTheLaterPipelineFields) {
  gBlockLine = 9;
  gBlockOffset = 100;
  gMachinePos[0] = 5;
  gModalWords[WORD_X] = 5;
  Interp_CaptureBlockState();
  // Has to be a copy by value, because the second capture works on the same gBlockState.
  const BlockState runFileBlock = gBlockState;

  // Zero here is what makes the capture set fromCalledFile and keep the run file's position, words
  // and offsets.
  gCountDisplayLines = 0;  // now inside a called file
  gBlockLine = 99;
  gBlockOffset = 7777;
  gLineCount = 500;
  gSelectedProg = 9081;
  gMachinePos[0] = 50;
  gWorkOffset[0] = 11;
  gModalWords[WORD_X] = 50;
  gModalG[1] = 3;
  gCompDNumber = 3;
  Interp_CaptureBlockState();
  Interp_ProgramPosition();  // the pipeline still writes the ...Now tables
  gBlockState.hNumber = 2;   // and the H number

  BlockState expect = runFileBlock;
  expect.fromCalledFile = 1;
  expect.hNumber = 2;
  // The capture does not own these four tables, so the expectation takes them from the result; the
  // check for 11 below proves separately that they were written.
  expect.workOffsetNow = gBlockState.workOffsetNow;
  expect.toolLenOffsetNow = gBlockState.toolLenOffsetNow;
  expect.toolOffsetNow = gBlockState.toolOffsetNow;
  expect.localShiftNow = gBlockState.localShiftNow;
  EXPECT_EQ(gBlockState.workOffsetNow[0], 11);
  // Comparing the whole struct at once also covers fields that the test does not name.
  EXPECT_EQ(std::memcmp(&gBlockState, &expect, sizeof expect), 0);
  // Still the run file's line, 9 + 1, and not 100 from the called file.
  EXPECT_EQ(gBlockStateLine.load(), 10);
}

TEST_F(BlockStateTest, PrefixLandsAtItsByteOffsetsAndReadsBack) {
  BlockState s{};
  for (int g = 0; g < MODAL_G_GROUPS; ++g) s.prevG[g] = 100 + g;
  for (int m = 0; m < MODAL_M_GROUPS; ++m) s.modalM[m] = 200 + m;
  for (int w = 0; w < WORD_COUNT; ++w) s.words[w] = 0.5 + w;
  // From here to compD each integer holds its own byte offset, which lets one loop below check
  // eight fields.
  s.selectedProg = 216;
  s.currentProg = 220;
  s.repeatLimit = 224;
  s.repeatCount = 228;
  s.line = 232;
  s.offset = 236;
  s.lineCount = 240;
  s.compD = 244;
  s.compRadius = 248.25;
  s.compSide = 256;
  s.hNumber = 260;
  // Four different bytes make the byte order visible: the lowest, 0xD0, has to come first, at
  // offset 264.
  s.outputMask = 0xA0B0C0D0u;
  s.outputBits = 0x01020304u;
  s.spindleS = 272.5;
  s.machinePos[0] = 99;  // not stored

  std::array<uint8_t, BLOCK_STATE_PREFIX_SIZE> bytes{};
  BlockState_SerialisePrefix(s, bytes);

  // The readers go through memcpy because a byte array gives no alignment for a double or an
  // int32_t.
  auto i32 = [&](size_t at) { int32_t v; std::memcpy(&v, &bytes[at], 4); return v; };
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, &bytes[at], 4); return v; };
  auto f64 = [&](size_t at) { double v; std::memcpy(&v, &bytes[at], 8); return v; };
  EXPECT_EQ(i32(0), 100);
  // The offsets follow from the sizes: 13 G codes of 4 bytes end at 52, 5 M codes at 72, and 18
  // words of 8 bytes at 216.
  EXPECT_EQ(i32(48), 112);
  EXPECT_EQ(i32(52), 200);
  EXPECT_EQ(i32(68), 204);
  EXPECT_EQ(f64(72), 0.5);
  EXPECT_EQ(f64(208), 17.5) << "T word";
  for (size_t at = 216; at <= 244; at += 4) EXPECT_EQ(i32(at), static_cast<int32_t>(at));
  EXPECT_EQ(f64(248), 248.25);
  EXPECT_EQ(i32(256), 256);
  EXPECT_EQ(i32(260), 260);
  EXPECT_EQ(bytes[264], 0xD0) << "little-endian";
  EXPECT_EQ(u32(264), 0xA0B0C0D0u);
  EXPECT_EQ(u32(268), 0x01020304u);
  EXPECT_EQ(f64(272), 272.5);

  BlockState back{};
  back.machinePos[0] = -1;
  BlockState_DeserialisePrefix(bytes, back);
  // Compares the structs in memory, so it relies on the stored fields being the first 280 bytes of
  // BlockState.
  EXPECT_EQ(std::memcmp(&back, &s, BLOCK_STATE_PREFIX_SIZE), 0);
  EXPECT_EQ(back.machinePos[0], -1) << "fields past the prefix are not read";
  std::array<uint8_t, BLOCK_STATE_PREFIX_SIZE> again{};
  BlockState_SerialisePrefix(back, again);
  EXPECT_EQ(again, bytes);
}

}  // namespace
