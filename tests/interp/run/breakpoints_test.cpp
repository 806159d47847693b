// Breakpoints: the stored record and file, torn and short files, the return
// move in today's offsets, the resume (both modes, its refusals) and the
// path rules of USB programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/periph/usb_disk.h"
#include "interp/cutcomp/cutcomp.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "interp/exec/block_pipeline.h"
#include "interp/exec/executor.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "interp/run/break_resume.h"
#include "interp/run/breakpoints.h"
#include "interp/run/run_thread.h"
#include "planner/seg_queue.h"
#include "platform/fmt.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_files.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"

namespace {

using Names = std::vector<std::string>;

// Format of language text 867, which SetUp plugs into the language table. The first %d takes the
// tool needed and the second the tool loaded. The mismatch test also checks that formatting leaves
// this array as it was.
char gToolText[] = "Tool T%d needed, T%d loaded";

// Copies the eight bytes out with memcpy, so the offset needs no alignment. There is no bounds
// check: callers assert the file size first.
double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
  double v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// Same copy as DoubleAt for a 32-bit field, with the same need for a size check beforehand.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// A block of a 3-axis program: plane, tool length and work-set codes as given.
BlockState Block(int plane = 17, int toolLength = 49, int workSet = 54) {
  // Zeroes the positions, offsets and words, so a test sets just the values it is about. The G
  // groups then become -1, meaning no code, except the four given below.
  BlockState s{};
  s.prevG.fill(-1);
  s.prevG[1] = 1;
  s.prevG[2] = plane;
  s.prevG[8] = toolLength;
  s.prevG[12] = workSet;
  s.modalM = {-1, -1, 3, 8, -1};
  s.line = 12;
  s.offset = 345;
  // Deliberately unlike line (12), so that a mix-up of the two counters shows: a resume is
  // expected to give gDisplayLine 11 from line, but gLineCount 13 from this one.
  s.lineCount = 14;
  s.selectedProg = 7;
  s.repeatCount = 2;
  s.compD = 3;
  s.compRadius = 2.5;
  s.compSide = 1;
  return s;
}

// Puts the globals that a save or resume reads or writes into a known state before each test,
// since they outlive a single test. The machine has 3 axes at 1000 pulses per unit, no USB disks
// mounted, no run requested and an empty segment queue.
class BreakTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    for (auto& r : gParamTable) r.value = 0.0;
    gAxisCount = 3;
    gFakePlanPara = PlanPara{};
    gFakePlanPara.pulsesPerUnit = {1000, 1000, 1000, 1000, 1000};
    gPlanResidual.fill(0);
    // 1 stands for a last move in the positive direction, so a return move the other way counts as
    // a reversal.
    for (auto& d : gLastAxisDir) d = 1;
    gOutputWord = 0;
    gStopLine = 0;
    Run_ClearRequest();
    gRunResume = 0;
    gStartLine = 0;
    gPosFileUpdate = 1;
    gUsbCount = 0;
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/a.nc");
    gLangTexts[867].text = gToolText;
    // -1 lifts the write limit that FailedRewriteLeavesThePreviousRecordWhole sets, which would
    // otherwise cut the saves of later tests.
    gFakeWriteWholeFailAfter = -1;
    FakeCalls_Reset();
    SegQueue_Clear();
  }
  void TearDown() override {
    // The tool mismatch test leaves a node in the queue, and a resume looks at that queue.
    SegQueue_Clear();
    gLangTexts[867].text = nullptr;
    SandboxTest::TearDown();
  }

  // Fills mount slot i and raises the count to cover it. The count never shrinks here, so slots
  // can be filled in any order, but a skipped slot stays an empty text inside the counted range.
  static void Mount(int i, const char* dir) {
    Fmt_CopyTo(gUsbMounts[i], USB_MOUNT_TEXT_SIZE, dir);
    if (gUsbCount.load() <= i) gUsbCount = i + 1;
  }
};

// ---- the record ---------------------------------------------------------------

TEST_F(BreakTest, RecordCarriesToolOutputsAndPlaneOffsets) {
  // The compensation offset is the compensated point minus the block start, taken on the plane's
  // two axes. G18 uses X and Z: 11 - 10 = 1 and 22 - 30 = -8. G19 uses Y and Z: 11 - 20 = -9 and
  // 22 - 30 = -8. The axis outside the plane stays 0.
  struct Case {
    int plane;
    std::array<double, 3> compOffset;  // X, Y, Z
  };
  // Block start (10, 20, 30), compensated point (11, 22) in the plane's order.
  for (const Case& c : {Case{17, {1, 2, 0}}, Case{18, {1, 0, -8}}, Case{19, {0, -9, -8}}}) {
    BlockState s = Block(c.plane);
    s.machinePos = {10, 20, 30, 0, 0};
    s.compPoint = {11, 22};
    s.workOffset = {1, 2, 3, 0, 0};
    s.toolLenOffset = {0, 0, 0.5, 0, 0};
    // Differs from the loaded tool 4 on purpose: the record must take T from the parameter and not
    // from the block's own word.
    s.words[WORD_T] = 9;
    Param_Set(PARAM_TOOL, 4);
    gOutputWord = 0x8055;
    Break_Save(s, 1);

    const std::vector<uint8_t> file = ReadBytes("/mnt/nand1-1/.break1");
    ASSERT_EQ(file.size(), BREAK_FILE_SIZE) << c.plane;
    // The words start at byte 72 with 8 bytes apiece, so byte 208 is word 17, the T word.
    EXPECT_EQ(DoubleAt(file, 208), 4.0) << "T word holds parameter 800";
    EXPECT_EQ(WordAt(file, 268), 0x8055u) << "outputBits holds the real output word";
    EXPECT_EQ(WordAt(file, 232), 12u);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(DoubleAt(file, 280 + 8 * a), c.compOffset[a]) << c.plane << " axis " << a;
    }
    // The program position is the machine position less work offset and tool length: 10 - 1 = 9,
    // 20 - 2 = 18 and 30 - 3 - 0.5 = 26.5. Compensation does not enter into it.
    EXPECT_EQ(DoubleAt(file, 320), 9.0);
    EXPECT_EQ(DoubleAt(file, 328), 18.0);
    EXPECT_EQ(DoubleAt(file, 336), 26.5);
    // The path follows the 360-byte record as terminated text.
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 360), "/local/a.nc");
    EXPECT_EQ(gStopLine.load(), 12u);
  }
}

// The mount name is dropped when the path is stored, because the same disk may come back under
// another one. Break_Exists then has to search the disks mounted at that moment.
TEST_F(BreakTest, UsbProgramIsStoredBelowItsMountAndFoundOnAnotherDisk) {
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/udisk-sda1/jobs/a.nc");
  Break_Save(Block(), 2);
  const std::vector<uint8_t> file = ReadBytes("/mnt/nand1-1/.break2");
  ASSERT_EQ(file.size(), BREAK_FILE_SIZE);
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 360), "jobs/a.nc");

  // After a power cycle the disk mounts under another name.
  EXPECT_EQ(Break_Exists(2), 0) << "no disk holds it";
  WriteFile("/udisk-sdb1/jobs/a.nc", "G0 X1\n");
  // The first mount lacks the program, so the search has to go on to the second.
  Mount(0, "/udisk-sda9");
  Mount(1, "/udisk-sdb1");
  EXPECT_EQ(Break_Exists(2), 1);
  char path[PATH_TEXT_SIZE];
  int32_t line = 0;
  EXPECT_EQ(Break_ReadRecord(2, path, line), 1);
  // The record gives back the path as stored, relative to the mount; it is not joined to the disk
  // where the file was found.
  EXPECT_STREQ(path, "jobs/a.nc");
  EXPECT_EQ(line, 12);
}

// ---- torn and short files ------------------------------------------------------------

TEST_F(BreakTest, FailedRewriteLeavesThePreviousRecordWhole) {
  Break_Save(Block(), 1);
  const std::vector<uint8_t> before = ReadBytes("/mnt/nand1-1/.break1");
  ASSERT_EQ(before.size(), BREAK_FILE_SIZE);

  BlockState other = Block(18);
  other.line = 99;
  // 200 bytes is less than the full file, so the second save fails partway. The old file must
  // still be byte for byte the same, which rules out writing over it in place.
  gFakeWriteWholeFailAfter = 200;  // the disk fills up halfway through
  Break_Save(other, 1);
  EXPECT_EQ(ReadBytes("/mnt/nand1-1/.break1"), before);
  EXPECT_EQ(gStopLine.load(), 99u) << "the stop line follows the block even so";
}

TEST_F(BreakTest, ShortOrForeignFilesCountAsMissing) {
  // One byte short of the 360-byte record.
  std::vector<uint8_t> shortFile(359, 0);
  WriteBytes("/mnt/nand1-1/.break1", shortFile);
  EXPECT_EQ(Break_Resume(1), ERR_OPEN_PROGRAM);
  char path[PATH_TEXT_SIZE];
  int32_t line = -1;
  EXPECT_EQ(Break_ReadRecord(1, path, line), 0);
  EXPECT_EQ(Break_Exists(1), 0);

  // A folder under the slot's name can't be read as a record, and must give the same error as a
  // missing file.
  std::filesystem::create_directories(Host("/mnt/nand1-1/.break3"));
  EXPECT_EQ(Break_Resume(3), ERR_OPEN_PROGRAM);
  EXPECT_EQ(Break_Resume(4), ERR_OPEN_PROGRAM) << "no file at all";
  EXPECT_EQ(FakeCalls_Count("Jog_MoveResumeChecked"), 0);
}


TEST_F(BreakTest, PathFieldIsReadUpToItsEndOrItsTerminator) {
  BreakRecord rec;
  Break_BuildRecord(Block(), rec);
  // Takes the bare record without its path, so that two different path fields can be appended to
  // it below.
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&rec), reinterpret_cast<const uint8_t*>(&rec) + 360);

  std::vector<uint8_t> powerFail = bytes;  // the EEPROM's 40-byte field
  const std::string rel = "jobs/a.nc";
  // The zero fill makes a file of 360 + 40 bytes and also supplies the terminator behind the
  // shorter path. A path field of 40 bytes is thus accepted as well as the full-length one.
  powerFail.resize(400, 0);
  std::copy(rel.begin(), rel.end(), powerFail.begin() + 360);
  WriteBytes("/mnt/nand1-1/.break0", powerFail);
  char path[PATH_TEXT_SIZE];
  int32_t line = 0;
  ASSERT_EQ(Break_ReadRecord(0, path, line), 1);
  EXPECT_STREQ(path, "jobs/a.nc");

  // No writer leaves a path without its end: a cut one would name another
  // file.
  std::vector<uint8_t> unterminated = bytes;
  // Fills the path field with letters to its last byte, so no terminator is found and the record
  // is refused.
  unterminated.resize(440, 'a');
  WriteBytes("/mnt/nand1-1/.break5", unterminated);
  EXPECT_EQ(Break_ReadRecord(5, path, line), 0);
}

// ---- the return move -----------------------------------------------------------------

// Block start X 110 in G54 X 100: program position X 10.
BlockState ApproachBlock() {
  // The tool length offset stays 0 here, so the program position is 110 - 100 = 10.
  BlockState s = Block();
  s.machinePos = {110, 0, 0, 0, 0};
  s.compPoint = {110, 0};  // no compensation: the plane point is the machine position
  s.workOffset = {100, 0, 0, 0, 0};
  return s;
}

TEST_F(BreakTest, ReturnMoveGoesToTheProgramPositionInTodaysOffsets) {
  struct Case {
    double g54x;
    int32_t pulses;
    double residual;
    double machineX;
  };
  Param_Set(PARAM_MACHINE_POS, 123.4567);
  for (const Case& c : {Case{100, -13457, 0.0003, 110}, Case{105, -8457, 0.0003, 115}}) {
    // The first work set takes five values, one per axis, so + 5 is the X of G54, which is read
    // back as gWorkOffsets[1][0].
    Param_Set(PARAM_WORK_SETS + 5, c.g54x);
    BlockState s = ApproachBlock();
    std::array<int32_t, AXIS_MAX> pulses{};
    ASSERT_EQ(Break_ApproachForBlock(s, pulses), 0);
    EXPECT_EQ(pulses[0], c.pulses) << c.g54x;
    // The first case leaves its residual in the global. Were it added to the second move, that
    // would come to -8456.4 pulses and round to -8456, so the residual has to be set afresh.
    EXPECT_NEAR(gPlanResidual[0], c.residual, 1e-9) << c.g54x;
    EXPECT_DOUBLE_EQ(s.machinePos[0], c.machineX);
    EXPECT_EQ(gWorkOffsets[1][0], c.g54x) << "live work sets reloaded";
  }
}

// The offset goes on the axis normal to the plane: Z for G17, Y for G18, X for G19. G43 adds the H
// value and G44 subtracts it, so H3 = 7.5 gives -7.5 on Y for G18 G44. H17 and G49 both give no
// offset.
TEST_F(BreakTest, ToolLengthOfTheSavedBlockIsReappliedOnThePlaneNormal) {
  struct Case {
    int plane;
    int code;
    double h;
    int axis;           // axis of the offset, -1 none
    double offset;
    int32_t hNumber;    // gBlockState.hNumber afterwards
  };
  Param_Set(PARAM_TOOL_LENGTHS + 2, 7.5);  // H3
  for (const Case& c : {Case{17, 43, 3, 2, 7.5, 3}, Case{18, 44, 3, 1, -7.5, 3}, Case{19, 43, 3, 0, 7.5, 3},
                        Case{17, 43, 17, -1, 0, 0}, Case{17, 49, 3, -1, 0, 0}}) {
    BlockState s = Block(c.plane, c.code);
    s.words[WORD_H] = c.h;
    // Old values on three axes, which must be replaced or cleared and not added to.
    s.toolLenOffset = {1, 1, 1, 0, 0};
    gBlockState.hNumber = 9;
    std::array<int32_t, AXIS_MAX> pulses{};
    ASSERT_EQ(Break_ApproachForBlock(s, pulses), 0);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(s.toolLenOffset[a], a == c.axis ? c.offset : 0.0) << c.plane << c.code;
    EXPECT_EQ(gBlockState.hNumber, c.hNumber);
    // Unlike gBlockState.hNumber, which becomes 0 for H17, gHNumber keeps the number as
    // programmed; G49 is what sets it to 0.
    EXPECT_EQ(gHNumber, c.code == 49 ? 0 : static_cast<int32_t>(c.h));
  }
}

// The codes are checked before anything acts on the machine: a refusal must come with no spindle
// or coolant output, no move and no run request.
TEST_F(BreakTest, CodesThatCannotBeRestoredAreRefused) {
  struct Case {
    int plane, toolLength, workSet;
    int32_t result;
  };
  // Away from the saved position 0, so a return move would have a real distance to cover.
  Param_Set(PARAM_MACHINE_POS, 5.0);
  for (const Case& c : {Case{0, 49, 54, ERR_BAD_PLANE}, Case{17, 40, 54, ERR_NOT_SUPPORTED},
                        Case{17, 49, 53, ERR_NOT_SUPPORTED}, Case{17, 49, -1, ERR_NOT_SUPPORTED}}) {
    FakeCalls_Reset();
    Break_Save(Block(c.plane, c.toolLength, c.workSet), 1);
    EXPECT_EQ(Break_Resume(1), c.result) << c.plane << " " << c.toolLength << " " << c.workSet;
    EXPECT_EQ(FakeCalls_Count("Jog_MoveResumeChecked"), 0);
    EXPECT_EQ(FakeCalls_Count("Io_ApplySpindleCoolantClamp"), 0);
    EXPECT_EQ(gRunRequest.load(), 0);
  }
}

// ---- resume ----------------------------------------------------------------------------

TEST_F(BreakTest, ResumeTurnsSpindleOnMovesBackAndRestoresTheBlock) {
  Param_Set(PARAM_MACHINE_POS, 123.4567);
  Param_Set(PARAM_WORK_SETS + 5, 100);
  Param_Set(190, 1);  // backlash on X
  Param_Set(195, 0.02);
  // The return therefore reverses X, and the backlash of 0.02 is added in the direction of travel:
  // -13.457 - 0.02 = -13.477.
  gLastAxisDir[0] = 1;  // last X move was positive, the return is negative
  BlockState s = ApproachBlock();
  s.words[WORD_X] = 44;
  Break_Save(s, 1);

  ASSERT_EQ(Break_Resume(1), 0);
  // The order matters: the spindle and coolant outputs are applied before the axes travel back,
  // and the axes are coupled after the move.
  EXPECT_EQ(FakeCalls_Names({"Io_ApplySpindleCoolantClamp", "Jog_MoveResumeChecked", "Jog_CoupleAxes"}),
            (Names{"Io_ApplySpindleCoolantClamp", "Jog_MoveResumeChecked", "Jog_CoupleAxes"}));
  EXPECT_NEAR(FakeCalls_LastArgs("Jog_MoveResumeChecked")[0], -13.477, 1e-12);
  // 0 records that the last move was negative, so the next positive move counts as a reversal
  // again.
  EXPECT_EQ(gLastAxisDir[0].load(), 0);

  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(gRunResume.load(), 1);
  EXPECT_EQ(gNextBlockOffset, 345);
  EXPECT_EQ(gDisplayLine, 11);
  EXPECT_EQ(gLineCount, 13);
  EXPECT_EQ(gSelectedProg, 7);
  EXPECT_EQ(gRepeatCount, 2);
  EXPECT_EQ(gModalG[12], 54);
  EXPECT_EQ(gPrevModalG[2], 17);
  EXPECT_EQ(gModalM[2], 3);
  // The modal M codes come back, but the block's own M list must be empty, or codes of an earlier
  // block could be carried out again.
  for (int32_t m : gBlockM) EXPECT_EQ(m, -1);
  EXPECT_EQ(gModalWords[WORD_X], 44);
  EXPECT_EQ(gCompDNumber, 3);
  EXPECT_EQ(gCompSide, 1);
  EXPECT_DOUBLE_EQ(gMachinePos[0], 110);
  EXPECT_DOUBLE_EQ(gWorkOffset[0], 100);
  EXPECT_EQ(gPassFlag.load(), 1);
}

// The tool is compared only when the queue holds a segment. The first resume, with nothing queued,
// succeeds although T5 is loaded and the record was saved with T3.
TEST_F(BreakTest, ToolMismatchWithAQueuedToolShowsBoxAndDoesNotMove) {
  Param_Set(PARAM_TOOL, 3);
  Break_Save(Block(), 1);  // saved with T3
  Param_Set(PARAM_TOOL, 5);
  Param_Set(802, 1);

  EXPECT_EQ(Break_Resume(1), 0) << "an empty queue is not checked";
  FakeCalls_Reset();
  // The first resume set the run request, and the last check of this test expects it to be 0.
  Run_ClearRequest();
  // The queued block asks for T3 while T5 is loaded, which is what makes the second resume fail.
  if (SegmentNode* n = SegQueue_Append()) n->block.words[WORD_T] = 3;
  EXPECT_EQ(Break_Resume(1), ERR_TOOL_MISMATCH);
  EXPECT_EQ(FakeCalls_Names({"MacroVar_ShowMsgBox"}), Names{"MacroVar_ShowMsgBox"});
  char text[OPERATOR_MSG_SIZE];
  MacroVar_CopyMsgText(text);
  EXPECT_STREQ(text, "Tool T3 needed, T5 loaded");
  EXPECT_STREQ(gToolText, "Tool T%d needed, T%d loaded") << "the language text itself stays";
  EXPECT_EQ(FakeCalls_Count("Jog_MoveResumeChecked"), 0);
  EXPECT_EQ(gRunRequest.load(), 0);
}

// In this mode the program is run again up to a start line in place of a return move. The pause
// and run states go back to 0, no outputs are applied, and the one call expected of the three is
// the axis coupling.
TEST_F(BreakTest, ResumeModeOneRerunsFromTheSavedLine) {
  gFakePlanPara.resumeMode = 1;
  Test_SetRunState(RunState::Paused);
  Test_SetPauseRequest(PauseRequest::Pause);
  Break_Save(Block(), 1);
  ASSERT_EQ(Break_Resume(1), 0);
  // The saved lineCount is 14, so the start line is 15.
  EXPECT_EQ(gStartLine.load(), 15) << "lineCount + 1";
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(gRunResume.load(), 0);
  // SetUp left this at 1, so the 0 comes from the resume.
  EXPECT_EQ(gPosFileUpdate.load(), 0);
  EXPECT_EQ(Run_State(), 0.0);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(FakeCalls_Names({"Jog_MoveResumeChecked", "Io_ApplySpindleCoolantClamp", "Jog_CoupleAxes"}),
            Names{"Jog_CoupleAxes"});
}

TEST_F(BreakTest, CountersAtTheirLimitsSaturate) {
  BlockState s = Block();
  // The start line is lineCount + 1, which would overflow here and has to stay at INT32_MAX.
  s.lineCount = INT32_MAX;
  Break_Save(s, 1);
  gFakePlanPara.resumeMode = 1;
  ASSERT_EQ(Break_Resume(1), 0);
  EXPECT_EQ(gStartLine.load(), INT32_MAX);
  s.line = INT32_MIN;
  Break_Save(s, 1);
  // The stop line is unsigned, so a negative line must become 0 and not wrap round to a huge
  // number.
  EXPECT_EQ(gStopLine.load(), 0u);
}

// The first %s takes the file's path, the second the reason in brackets. The tests below match on
// both parts.
char gDamagedText[] = "%s damaged (%s): nothing resumed from it";

// The resume asks first: a slot with nothing to resume says so in the
// message list and on the message line (the idle note), a damaged file's
// fault first; a sound record is resumable and says nothing.
char gNothingText[] = "Nothing to resume: only a crash or a power failure keeps a breakpoint";

TEST_F(BreakTest, NothingToResumeIsSaidBeforeAnythingMoves) {
  gLangTexts[TEXT_BREAK_DAMAGED].text = gDamagedText;
  gLangTexts[TEXT_NOTHING_TO_RESUME].text = gNothingText;
  // Clears the note so that a text from an earlier test can't pass for this one's.
  MachineState_SetIdleNote("");
  WriteBytes("/mnt/nand1-1/.break1", std::vector<uint8_t>(359, 0));
  // Slot 1 holds a short file and expects two messages, the damage before the general note. Slot 4
  // has no file and expects just the note.
  struct Case {
    int slot;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, {"/mnt/nand1-1/.break1 damaged (", gNothingText}},
      {4, {gNothingText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const int first = gMsgCount.load();
    EXPECT_EQ(Break_Resumable(c.slot), 0);
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    // The snapshot returns the running message count, so the difference from first is the number
    // of messages this call added.
    ASSERT_EQ(Msg_Snapshot(ring), first + static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // The count keeps growing while the ring has a fixed size, so the index is taken modulo that
      // size.
      const std::string line = ring[static_cast<size_t>((first + static_cast<int>(i)) % MSG_RING_SIZE)].text;
      // rfind with position 0 matches only at the start of the line, which leaves the reason after
      // the bracket open.
      EXPECT_EQ(line.rfind(c.lines[i], 0), 0u) << line;
    }
    EXPECT_EQ(MachineState_IdleNote(), c.lines.back());
  }
  EXPECT_EQ(FakeCalls_Count("Jog_MoveResume"), 0);
  EXPECT_EQ(FakeCalls_Count("Jog_MoveResumeChecked"), 0);
  // A sound record in another slot must be reported as resumable without adding a message.
  Break_Save(Block(), 2);
  const int first = gMsgCount.load();
  EXPECT_EQ(Break_Resumable(2), 1);
  EXPECT_EQ(gMsgCount.load(), first);
  gLangTexts[TEXT_BREAK_DAMAGED].text = nullptr;
  gLangTexts[TEXT_NOTHING_TO_RESUME].text = nullptr;
}

// A torn or foreign breakpoint file is named and nothing resumes from it,
// in either resume mode: no return move, no outputs, no run.
TEST_F(BreakTest, ADamagedRecordIsNamedAndNothingResumes) {
  gLangTexts[TEXT_BREAK_DAMAGED].text = gDamagedText;
  BreakRecord rec;
  Break_BuildRecord(Block(), rec);
  const auto* raw = reinterpret_cast<const uint8_t*>(&rec);
  // Builds a valid file by hand: the record, zeros up to the full size, then the path right behind
  // the record. The zeros also terminate the path.
  std::vector<uint8_t> sound(raw, raw + BREAK_RECORD_SIZE);
  sound.resize(BREAK_FILE_SIZE, 0);
  const std::string program = "/local/a.nc";
  std::copy(program.begin(), program.end(), sound.begin() + BREAK_RECORD_SIZE);
  // Returns a copy of the sound file with n bytes replaced at one place, so a case carries a
  // single fault and its message can be tied to it. The range must lie inside the file, as nothing
  // checks it.
  auto with = [&](size_t at, const void* v, size_t n) {
    std::vector<uint8_t> b = sound;
    std::memcpy(b.data() + at, v, n);
    return b;
  };
  const int32_t badG = 4711, badM = -7, negative = -1;
  const double nan = std::nan("");
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(BREAK_FILE_SIZE);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  // The G codes start at byte 0 with 4 bytes apiece, so 4 * 2 hits group 2, the plane. The M codes
  // start at 52 and the words at 72.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // The reason expected in brackets, or null where it is left open: which check random bytes
    // fail first is not laid down.
    const char* what;
  } cases[] = {
      {"cut to 100 bytes", std::vector<uint8_t>(sound.begin(), sound.begin() + 100), "100 bytes"},
      {"one byte more", [&] { auto b = sound; b.push_back(0); return b; }(), "441 bytes"},
      {"random bytes", noise, nullptr},
      {"G code", with(4 * 2, &badG, 4), "G code 4711"},
      {"M code", with(52 + 4, &badM, 4), "M code -7"},
      {"negative offset", with(offsetof(BlockState, offset), &negative, 4), "line or offset"},
      {"word not a number", with(72 + 8 * WORD_F, &nan, 8), "not a number"},
      {"position not a number", with(offsetof(BreakRecord, programPos) + 8, &nan, 8), "not a number"},
      {"control character in the path", with(BREAK_RECORD_SIZE + 3, "\n", 1), "program path"},
  };
  // Both modes are run because they take different routes after reading the record, and the damage
  // has to stop either one.
  for (int mode : {0, 1}) {
    gFakePlanPara.resumeMode = mode;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", resume mode " + std::to_string(mode));
      WriteBytes("/mnt/nand1-1/.break1", c.bytes);
      FakeCalls_Reset();
      const int first = gMsgCount.load();
      EXPECT_EQ(Break_Resume(1), ERR_OPEN_PROGRAM);
      EXPECT_EQ(FakeCalls_Count("Jog_MoveResumeChecked"), 0);
      EXPECT_EQ(FakeCalls_Count("Io_ApplySpindleCoolantClamp"), 0);
      EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 0);
      EXPECT_EQ(gRunRequest.load(), 0);
      std::array<MsgEntry, MSG_RING_SIZE> ring{};
      const int n = Msg_Snapshot(ring);
      // Exactly one message per refused resume: neither silence nor a second line.
      ASSERT_EQ(n, first + 1);
      const std::string line = ring[static_cast<size_t>(first % MSG_RING_SIZE)].text;
      EXPECT_EQ(line.rfind("/mnt/nand1-1/.break1 damaged (", 0), 0u) << line;
      if (c.what != nullptr) {
        EXPECT_NE(line.find(std::string("(") + c.what + ")"), std::string::npos) << line;
      }
    }
  }
  // The mode is still 1 from the last pass of the loop. The same bytes without a fault must
  // resume, which shows that the refusals came from the faults and not from the hand-built file.
  WriteBytes("/mnt/nand1-1/.break1", sound);
  EXPECT_EQ(Break_Resume(1), 0) << "the sound record resumes";
  gLangTexts[TEXT_BREAK_DAMAGED].text = nullptr;
}

// ---- path rules -------------------------------------------------------------------------

TEST_F(BreakTest, StripAndStorageOfProgramPaths) {
  // Two rules on the same paths. Stripping removes the USB mount folder and leaves other absolute
  // paths alone. The storage number is 0 for /local, 2 for /share and 1 for USB, which includes
  // relative and empty paths, since USB programs are stored without their mount.
  struct Case {
    const char* path;
    const char* below;
    int32_t storage;
  };
  for (const Case& c : {Case{"/udisk-sda1/jobs/a.nc", "jobs/a.nc", 1}, Case{"/udisk-sda1", "", 1},
                        Case{"/udisk-sda1/", "", 1}, Case{"/local/a.nc", "/local/a.nc", 0},
                        Case{"/share/b.nc", "/share/b.nc", 2}, Case{"jobs/a.nc", "jobs/a.nc", 1}, Case{"", "", 1}}) {
    char out[PATH_TEXT_SIZE];
    GcProg_StripMountDir(c.path, out);
    EXPECT_STREQ(out, c.below) << c.path;
    // GcProg_PathStorage takes no argument and reads the global program path, so it has to be set
    // first.
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, c.path);
    EXPECT_EQ(GcProg_PathStorage(), c.storage) << c.path;
  }
}

TEST_F(BreakTest, SearchFindsRegularFilesOnTheMountsInOrder) {
  WriteFile("/udisk-sdb1/jobs/a.nc", "G0\n");
  WriteFile("/udisk-sdc1/jobs/a.nc", "G0\n");
  // The first mount has a folder where the program should be. The search must pass over it, and
  // then take sdb1 before sdc1 because of the mount order.
  std::filesystem::create_directories(Host("/udisk-sda1/jobs/a.nc"));  // a folder of that name
  Mount(0, "/udisk-sda1");
  Mount(1, "/udisk-sdb1");
  Mount(2, "/udisk-sdc1");
  char out[PATH_TEXT_SIZE];
  EXPECT_EQ(GcProg_FindInSearchDirs("jobs/a.nc", out), 1);
  EXPECT_STREQ(out, "/udisk-sdb1/jobs/a.nc");
  EXPECT_EQ(GcProg_FindInSearchDirs("/local/x.nc", out), 1) << "absolute names are taken as they are";
  EXPECT_STREQ(out, "/local/x.nc");
  EXPECT_EQ(GcProg_FindInSearchDirs("", out), 0) << "the mount folder itself is no program";
  // A folder of this name exists on the three mounts, yet only a regular file counts as found.
  EXPECT_EQ(GcProg_FindInSearchDirs("jobs", out), 0);
  // Joined to "/udisk-sda1/", which has 12 characters, the name would come to 87.
  EXPECT_EQ(GcProg_FindInSearchDirs(std::string(75, 'a').c_str(), out), 0) << "would not fit once joined";
  // The buffer last held "/local/x.nc", so a failed search has to empty it and not leave an old
  // path behind.
  EXPECT_STREQ(out, "");
}

}  // namespace
