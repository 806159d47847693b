// Macro and system variables: ranges and which accesses wait for the
// machine, wait outcomes, inputs, outputs, parameter writes with their files
// and side effects, and the system-variable effects (messages, labels, axis
// switches, the tool-centre-point mode, posted keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/machine/plan_para.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/macro_vars.h"
#include "planner/rtcp_mode.h"
#include "planner/rtcp_state.h"
#include "platform/fmt.h"
#include "platform/shell.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_printer.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/interp/pipeline_fixture.h"
#include "tests/support/run_words.h"
#include "ui/app_main.h"
#include "tests/support/screen_hooks.h"

namespace {

using Names = std::vector<std::string>;
using Five = std::array<double, 5>;
// The calls around an access that has to wait for the machine, in the order they must come. Passed
// to FakeCalls_Names it filters the log down to these three; without an argument that function
// gives the whole log, which also catches calls nobody expected.
const Names kWait{"Plan_SyncWait", "Jog_WaitControlTick", "Io_PulseReg58"};
constexpr const char* kProgram = "/mnt/nand1-1/prog.nc";

// Fixture for accesses to # variables by number. A test writes or reads through the helpers, then
// compares the returned code, the stored value, the log of faked machine calls and, where a value
// is kept, the file behind it. Effects that show a comment find it in the file named by
// gLexFilePath, at byte gBlockOffset, so Line() has to run before such a write.
class MacroVarTest : public PipelineFixture {
 protected:
  // The variables, fake logs and run flags are globals that outlive a test, so each one a test may
  // have changed is put back here, after the base fixture has done its own setup.
  void SetUp() override {
    PipelineFixture::SetUp();
    TestHooks_MacroVar();  // its boxes and the spindle mode reach the recording screens
    gCommonVars.fill(0);
    gFakeTickInputWords.clear();
    gFakePrinterFrames.clear();
    gFakeMessageBoxes.clear();
    gFakeSpindleModes.clear();
    gUsbCount = 0;
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
    // Starts the flags at 1, so that a write which clears some of them can be told from one that
    // touches none.
    for (auto& r : gPlanRotary) r = 1;
    gPostedKey.flag = 0;
    gBreakSlot = 0;
    MacroVar_SetMsgText("");
    Fmt_CopyTo(gLexFilePath, sizeof gLexFilePath, kProgram);
    gBlockOffset = 0;
  }
  void TearDown() override {
    // A test that leaves through a failed ASSERT can still have this file open; it is closed
    // before the base fixture tears down.
    if (Rtcp_FileIsOpen()) Rtcp_CloseFile();
    PipelineFixture::TearDown();
  }

  // The assignment travels in two globals, since MacroVar_Write takes no arguments. The return
  // value is 0 on success, 9 for a number above the range, or the code of a wait or effect that
  // ended the access.
  static int32_t Write(int32_t n, double v) {
    gAssignVar = n;
    gAssignValue = v;
    return MacroVar_Write();
  }
  // The value starts at -999, so a read that stores nothing is visible to the caller. The code
  // goes out only if the caller passes a place for it.
  static double Read(int32_t n, int32_t* result = nullptr) {
    double v = -999;
    const int32_t r = MacroVar_Read(n, &v);
    if (result) *result = r;
    return v;
  }
  // The block that assigns: one program line with the comment under test.
  void Line(const std::string& text) {
    WriteFile(kProgram, "G1 X1\n" + text + "\nG1 X2\n");
    // The first line, "G1 X1" with its newline, is 6 bytes long, so offset 6 is the start of the
    // text under test.
    gBlockOffset = 6;
  }
  static std::string Msg() {
    char out[OPERATOR_MSG_SIZE];
    MacroVar_CopyMsgText(out);
    return out;
  }
  static std::string Label() {
    char out[LABEL_TEXT_SIZE];
    MacroVar_CopyLabelText(out);
    return out;
  }
  static std::vector<double> Args(const char* name) { return FakeCalls_LastArgs(name); }
};

// ---- ranges and waits ----------------------------------------------------------

TEST_F(MacroVarTest, CommonVariablesNeverWait) {
  EXPECT_EQ(Write(100, 5), 0);
  // Plays #101 = #100 + 1: the read happens while the assignment is being prepared, before the
  // write.
  gAssignVar = 101;
  gAssignValue = Read(100) + 1;
  EXPECT_EQ(MacroVar_Write(), 0);
  EXPECT_EQ(Read(101), 6);
  // The array starts at #50, so #101 is entry 51.
  EXPECT_EQ(gCommonVars[51], 6);
  EXPECT_TRUE(gFakeCalls.empty());
  EXPECT_EQ(Read(499), 0);
  // The first and the last common variable; #500 is parameter 0.
  EXPECT_EQ(Write(50, 3), 0);
  EXPECT_EQ(Write(499, 4), 0);
  EXPECT_EQ(Read(50), 3);
  EXPECT_EQ(Read(499), 4);
  EXPECT_EQ(gCommonVars.front(), 3);
  EXPECT_EQ(gCommonVars.back(), 4);
  // Parameter 0 is put back after the check, so this test leaves the parameter table as it found
  // it.
  const double kept = Param_Get(0);
  Param_Set(0, 7);
  EXPECT_EQ(Read(500), 7);
  Param_Set(0, kept);
  EXPECT_TRUE(gFakeCalls.empty());
}

TEST_F(MacroVarTest, LocalsAndNumbersAboveTheRange) {
  // A write below #50 reports success and stores nothing here, whereas a read of such a number
  // gives 9. The upper end differs: from #2500 on, both directions give 9.
  EXPECT_EQ(Write(5, 7), 0);
  EXPECT_EQ(Write(-3, 7), 0);
  EXPECT_TRUE(gFakeCalls.empty());
  EXPECT_EQ(gCommonVars, (std::array<double, COMMON_VAR_COUNT>{}));
  int32_t r = 0;
  Read(2500, &r);
  EXPECT_EQ(r, 9);
  Read(49, &r);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(Write(2500, 1), 9);
  EXPECT_EQ(Write(2147483647, 1), 9);
}

TEST_F(MacroVarTest, WhichAccessesWait) {
  struct Case {
    int32_t n;
    bool readWaits, writeWaits;
  };
  // The rows sit on both sides of each border. Parameters wait on a write, but on a read only from
  // #850 to #889; #1552 to #1576 and #1895 to #1919 wait on a read but not on a write; the
  // remaining system variables listed wait both ways.
  for (const Case& c : {Case{849, false, true}, Case{850, true, true}, Case{889, true, true},
                        Case{890, false, true}, Case{1500, true, true}, Case{1551, true, true},
                        Case{1552, true, false}, Case{1575, true, false}, Case{1576, true, false},
                        Case{1577, true, true}, Case{1894, true, true}, Case{1895, true, false},
                        Case{1919, true, false}, Case{1920, true, true}, Case{2499, true, true}}) {
    SCOPED_TRACE(c.n);
    FakeCalls_Reset();
    Read(c.n);
    EXPECT_EQ(FakeCalls_Names(kWait), c.readWaits ? kWait : Names{});
    FakeCalls_Reset();
    Write(c.n, 0);
    EXPECT_EQ(FakeCalls_Names(kWait), c.writeWaits ? kWait : Names{});
  }
}

TEST_F(MacroVarTest, WaitThenTickThenAccessThenPulse) {
  Write(880, 12.5);
  // Read from the unfiltered log: the effect has to fall between the control tick and the closing
  // pulse, so motion queued earlier is finished before the position or the lamp changes.
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_SyncWait", "Jog_WaitControlTick", "Io_PresetAxisUnits", "Io_PulseReg58"}));
  FakeCalls_Reset();
  Write(1931, 1);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_SyncWait", "Jog_WaitControlTick", "Io_SetLed", "Io_PulseReg58"}));
}

TEST_F(MacroVarTest, WaitOutcomes) {
  SysVar_Set(1600, 3);
  P(360, 4);
  for (int wait : {101, -2, -1}) {
    SCOPED_TRACE(wait);
    // Four results are scripted because four accesses follow, two writes and two reads, and each
    // takes one.
    FakeCalls_Script("Plan_SyncWait", {wait, wait, wait, wait});
    EXPECT_EQ(Write(805, 7), wait);
    EXPECT_EQ(Write(1600, 8), wait);
    // #805 is parameter 305. A wait that did not succeed must stop the write before the parameter,
    // the live table, the file or the system variable changes.
    EXPECT_EQ(Param_Get(305), 0);
    EXPECT_EQ(gWorkOffsets[1][0], 0);
    EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 40), 0);
    EXPECT_EQ(SysVar_Get(1600), 3);
    int32_t r = 0;
    const double v = Read(1600, &r);
    EXPECT_EQ(r, wait);
    // With -1 the read still delivers the stored value next to the code; with the other two
    // results the caller's variable keeps its -999, as the parameter read below shows.
    if (wait == -1) {
      EXPECT_EQ(v, 3) << "the parser uses it: the stored value";
    }
    EXPECT_EQ(Read(860, &r), wait == -1 ? 4 : -999);
    // A failed wait skips the tick and also the pulse, so no half of the sequence is left over.
    EXPECT_EQ(FakeCalls_Count("Jog_WaitControlTick"), 0);
    EXPECT_EQ(FakeCalls_Count("Io_PulseReg58"), 0);
  }
}

// ---- inputs ----------------------------------------------------------------------

TEST_F(MacroVarTest, InputsTakeThreeSamples) {
  struct Case {
    std::array<uint32_t, 3> words;
    double value;
  };
  const int k = 5;
  // The last two samples decide. Set, set, clear gives 0 and set, clear, set gives 0, while clear,
  // set, set gives 1: both must be set, and the first sample has no say.
  for (const Case& c : {Case{{1u << k, 1u << k, 0}, 0}, Case{{1u << k, 0, 1u << k}, 0},
                        Case{{0, 1u << k, 1u << k}, 1}, Case{{~0u, ~0u, ~0u}, 1}}) {
    FakeCalls_Reset();
    gFakeTickInputWords.assign(c.words.begin(), c.words.end());
    // Starts at a value the read does not return, so the 0 below must have been written.
    int32_t r = -5;
    EXPECT_EQ(Read(1520 + k, &r), c.value);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(SysVar_Get(1520 + k), c.value);
    // Three ticks and nothing else: reading an input neither waits for queued motion nor pulses.
    EXPECT_EQ(FakeCalls_Names(), (Names{"Jog_WaitControlTick", "Jog_WaitControlTick", "Jog_WaitControlTick"}));
  }
  // One past the last input is an ordinary variable.
  FakeCalls_Reset();
  // With 20 inputs the last one is #1539, so #1540 falls back to the stored value and the usual
  // wait.
  SysVar_Set(1540, 9);
  EXPECT_EQ(Read(1520 + 20), 9);
  EXPECT_EQ(FakeCalls_Names(), kWait);
  // The border moves with gInputCount: with 24 inputs, #1543 is input 23 and is read from bit 23.
  gInputCount = 24;
  gFakeTickInputWords = {1u << 23, 1u << 23, 1u << 23};
  EXPECT_EQ(Read(1543), 1);
}

// ---- outputs ------------------------------------------------------------------------

TEST_F(MacroVarTest, SingleOutputsQueueInStreamOrder) {
  ASSERT_EQ(Write(1553, 1), 0);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_QueueOutputs"}));
  // #1552 is output 0, so #1553 is bit 1: mask 2 names the output and bits 2 switches it on.
  EXPECT_EQ(Args("Plan_QueueOutputs"), (std::vector<double>{2, 2, 0}));
  EXPECT_EQ(Read(1553), 1.0);
  EXPECT_EQ(gProgOutputMask.load(), 2u);
  EXPECT_EQ(gProgOutputBits.load(), 2u);

  // The value is reduced to on or off before it is stored and queued: 0.4 counts as off, and -7
  // below counts as on and is kept as 1.
  ASSERT_EQ(Write(1552, 0.4), 0);
  EXPECT_EQ(SysVar_Get(1552), 0.0);
  EXPECT_EQ(Args("Plan_QueueOutputs"), (std::vector<double>{1, 0, 0}));
  ASSERT_EQ(Write(1553, -7), 0);
  EXPECT_EQ(SysVar_Get(1553), 1.0);
  ASSERT_EQ(Write(1553, 0), 0);
  // The mask collects each output the program has commanded, 1 | 2 = 3, and keeps a bit after that
  // output goes off; the state is in the other word.
  EXPECT_EQ(gProgOutputMask.load(), 3u);
  EXPECT_EQ(gProgOutputBits.load(), 0u);

  // A failure to queue has to come back to the caller as the result of the write.
  FakeCalls_Script("Plan_QueueOutputs", {101});
  EXPECT_EQ(Write(1575, 1), 101);
}

TEST_F(MacroVarTest, AllOutputsAtOnceAreNeitherStoredNorCommanded) {
  // A value from before, which none of the writes below may replace.
  SysVar_Set(1576, 42);
  struct Case {
    double value;
    double bits;
  };
  // The value is cut to 24 bits: 0x1FFFFFF loses its top bit, 1e20 and -1 switch on all 24, and
  // NaN switches on none. The mask names all 24 outputs in each case.
  for (const Case& c : {Case{5, 5}, Case{0x1FFFFFF, 0xFFFFFF}, Case{1e20, 0xFFFFFF}, Case{-1, 0xFFFFFF},
                        Case{std::nan(""), 0}}) {
    ASSERT_EQ(Write(1576, c.value), 0);
    EXPECT_EQ(Args("Plan_QueueOutputs"), (std::vector<double>{0xFFFFFF, c.bits, 0})) << c.value;
  }
  EXPECT_EQ(SysVar_Get(1576), 42);
  EXPECT_EQ(gProgOutputMask.load(), 0u);
  EXPECT_EQ(gProgOutputBits.load(), 0u);
}

// ---- parameters ------------------------------------------------------------------------

TEST_F(MacroVarTest, OffsetParametersOfEnabledAxes) {
  gAxisEnabled[1] = 0;
  // The write to a disabled axis returns 0 so the program runs on, but neither the parameter nor
  // the file changes.
  ASSERT_EQ(Write(801, 3), 0);
  EXPECT_EQ(Param_Get(301), 0);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 8), 0);

  ASSERT_EQ(Write(805, 7), 0);
  EXPECT_EQ(Param_Get(305), 7);
  // The offset sets have five entries each, so #805 is entry 5: set 1, axis 0. In the file, entry
  // 5 of 8-byte doubles lies at byte 40.
  EXPECT_EQ(gWorkOffsets[1][0], 7);
  EXPECT_EQ(gWorkOffset[0], 0) << "the active set follows at the next block";
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 40), 7);

  // The local shift and tool offset reach their live tables within the write, unlike the work
  // offset above. #835 is entry 35, at byte 280, and #842 is entry 42, at byte 336.
  ASSERT_EQ(Write(835, 2), 0);
  EXPECT_EQ(gLocalShift[0], 2);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 280), 2);
  ASSERT_EQ(Write(842, 3), 0);
  EXPECT_EQ(gToolOffset[2], 3);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 336), 3);
  // #841 belongs to axis 1, which is still disabled, so the live offset stays 0 as well.
  ASSERT_EQ(Write(841, 3), 0);
  EXPECT_EQ(gToolOffset[1], 0);
  ASSERT_EQ(Write(834, 3), 0) << "axis 4 of a 3-axis machine";
  EXPECT_EQ(Param_Get(334), 0);
}

TEST_F(MacroVarTest, MachinePositionPresetsTheCard) {
  ASSERT_EQ(Write(880, 12.5), 0);
  // The write goes to the card and to gMachinePos together; the parameter behind #880 is left for
  // the poll.
  EXPECT_EQ(Args("Io_PresetAxisUnits"), (std::vector<double>{0, 12.5}));
  EXPECT_EQ(gMachinePos[0], 12.5);
  EXPECT_EQ(SysVar_Get(1515), 1.0);
  EXPECT_EQ(Param_Get(380), 0) << "the status poll brings the parameter";
}

TEST_F(MacroVarTest, ToolParametersReselectAndSave) {
  P(801, 20);  // 20 tools in the first table
  P(892, 4);
  P(948, 0);
  // #1300 is parameter 800, the selected tool. Choosing tool 3 fetches its X offset from parameter
  // 892, 890 plus 2, into both parameter 340 and the live offset.
  ASSERT_EQ(Write(1300, 3), 0);
  EXPECT_EQ(Param_Get(800), 3);
  EXPECT_EQ(Param_Get(340), 4);
  EXPECT_EQ(gToolOffset[0], 4);
  EXPECT_EQ(FileDouble(SETTING_FILE_PATH, 800 * 8), 3);

  P(800, 19);  // the last rows of the Z table: 946..949
  // Changing the row of the tool in use takes effect at once, without selecting it again. #1448 is
  // parameter 948, the Z row of tool 19: 930 plus 18.
  ASSERT_EQ(Write(1448, 9), 0);
  EXPECT_EQ(gToolOffset[2], 9);
  EXPECT_EQ(FileDouble(SETTING_FILE_PATH, 948 * 8), 9);

  // Shrinking the first table to 2 tools moves tool 3 out of it, so its Z must now come from
  // parameter 973, which #1473 writes.
  P(801, 2);  // tool 3 is the second table's first row
  P(800, 3);
  ASSERT_EQ(Write(1473, -6), 0);
  EXPECT_EQ(gToolOffset[2], -6);
}

TEST_F(MacroVarTest, SpindleModeSwitchIsNotSaved) {
  gSpindleAxis = 2;
  P(382, 40);
  P(380, 15);
  ASSERT_EQ(Write(579, 1), 0);
  // The card is switched only after the queue has drained and a tick has passed, and another tick
  // follows before the pulse.
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_SyncWait", "Jog_WaitControlTick", "Card_SetAxisIndependent",
                                      "Jog_WaitControlTick", "Io_PulseReg58"}));
  EXPECT_EQ(Args("Card_SetAxisIndependent"), (std::vector<double>{2, 1}));
  EXPECT_EQ(gFakeSpindleModes, (std::vector<int>{1}));
  EXPECT_EQ(gMachinePos[0], 15) << "reloaded from the parameters";
  // Parameter 382 holds 40, so a reload that still counted axis 2 would show 40 here.
  EXPECT_EQ(gMachinePos[2], 0) << "the spindle axis no longer takes part";
  // Parameter 79 would lie at byte 79 * 8 of the setting file; the 0 shows that the switch was not
  // written there.
  EXPECT_EQ(FileDouble(SETTING_FILE_PATH, 79 * 8), 0);

  FakeCalls_Reset();
  // 1.5 causes no second switch: the log holds just the wait sequence, and the mode stays 1.
  ASSERT_EQ(Write(579, 1.5), 0);
  EXPECT_EQ(FakeCalls_Names(), kWait);
  EXPECT_EQ(Param_Get(79), 1);
  ASSERT_EQ(Write(579, 0), 0);
  EXPECT_EQ(Args("Card_SetAxisIndependent"), (std::vector<double>{2, 0}));
}

TEST_F(MacroVarTest, OtherParameters) {
  P(133, 5);
  // Parameter 133 keeps its 5 although the write reports success; parameter 200 below shows the
  // ordinary case, stored and saved.
  ASSERT_EQ(Write(633, 1), 0);
  EXPECT_EQ(Param_Get(133), 5);
  ASSERT_EQ(Write(700, 4), 0);
  EXPECT_EQ(Param_Get(200), 4);
  EXPECT_EQ(FileDouble(SETTING_FILE_PATH, 200 * 8), 4);
  EXPECT_EQ(Read(700), 4);
}

// Lengths and radii a program writes are the ones its next G43/G44 or
// G41/G42 takes (the live tables), and are kept in the setting file; the
// piece counts are kept in the EEPROM image, not in the file.
TEST_F(MacroVarTest, ToolLengthsRadiiAndPieceCountsTakeEffectWhereTheyAreKept) {
  struct Case {
    int32_t var;
    double value;
    const double* live;  // the live table entry, or none
  };
  // The rows take the first and last entry of each live table: #900 to #915 are lengths 0 to 15,
  // #920 to #935 radii 0 to 15. #916 lies between them, so it is saved as a parameter but reaches
  // neither table.
  for (const Case& c : {Case{900, 7, &gToolLengths[0]}, Case{915, -2, &gToolLengths[15]},
                        Case{920, 1.5, &gToolRadii[0]}, Case{935, 4, &gToolRadii[15]}, Case{916, 3, nullptr}}) {
    SCOPED_TRACE(c.var);
    // Both tables are emptied for each case; otherwise the entry set by the case before would
    // spoil the check that nothing changed.
    gToolLengths.fill(0);
    gToolRadii.fill(0);
    ASSERT_EQ(Write(c.var, c.value), 0);
    const int p = c.var - 500;
    EXPECT_EQ(Param_Get(p), c.value);
    EXPECT_EQ(FileDouble(SETTING_FILE_PATH, p * 8), c.value);
    if (c.live != nullptr) {
      EXPECT_EQ(*c.live, c.value);
    }
    const bool untouched = std::all_of(gToolLengths.begin(), gToolLengths.end(), [](double v) { return v == 0; }) &&
                           std::all_of(gToolRadii.begin(), gToolRadii.end(), [](double v) { return v == 0; });
    EXPECT_EQ(untouched, c.live == nullptr);
  }
  for (const int32_t var : {701, 702}) {
    SCOPED_TRACE(var);
    FakeCalls_Reset();
    ASSERT_EQ(Write(var, 5), 0);
    EXPECT_EQ(Param_Get(var - 500), 5);
    // The EEPROM call is given the parameter number, 201 or 202, and not the count itself.
    EXPECT_EQ(Args("Eeprom_StoreCounter"), (std::vector<double>{static_cast<double>(var - 500)}));
    EXPECT_EQ(FileDouble(SETTING_FILE_PATH, (var - 500) * 8), 0) << "not in the setting file";
  }
}

// ---- system effects ----------------------------------------------------------------------

TEST_F(MacroVarTest, OperatorMessageFormatting) {
  // The conversions of a message draw on #1510 to #1513 in turn, so four different values show
  // which one each conversion took.
  SysVar_Set(1510, 1.5);
  SysVar_Set(1511, 2);
  SysVar_Set(1512, 3);
  SysVar_Set(1513, 4);
  struct Case {
    std::string line;
    double value;
    std::string text;
  };
  const std::string longText(100, 'x');
  // The number shown is 3000 plus the value, so 12 gives 3012 and -3000 gives 0000. Conversions
  // such as %s or %d stay as text, and a fifth number finds no variable left and is copied too.
  // The whole message is cut at 79 characters: "[0000]:" takes 7, which leaves 72 of the 100 x. An
  // unclosed comment runs to the end of its line, and of two comments the first counts.
  for (const Case& c : {
           Case{"#1503 = 12 (SPINDLE %.2f OK)", 12, "[3012]:SPINDLE 1.50 OK"},
           Case{"(%s%n%d %%)", 12, "[3012]:%s%n%d %"},
           Case{"(%g %e %+08.1f %-5.0f| %.1f)", 1, "[3001]:1.5 2.000000e+00 +00003.0 4    | %.1f"},
           // Width and precision capped at 79 and 20, then cut with the text.
           Case{"(%99999999.99999999f)", 1, ("[3001]:" + std::string(57, ' ') + "1.50000000000000000000").substr(0, 79)},
           Case{"(" + longText + ")", -3000, "[0000]:" + std::string(72, 'x')},
           Case{"(OPEN", 7, "[3007]:OPEN"},
           Case{"G1 X1", 7, "[3007]:"},
           Case{"(A) (B)", -2999, "[0001]:A"},
       }) {
    SCOPED_TRACE(c.line);
    Line(c.line);
    ASSERT_EQ(Write(1503, c.value), 0);
    EXPECT_EQ(Msg(), c.text);
    // The variable keeps the number as written, not the one shown with 3000 added.
    EXPECT_EQ(SysVar_Get(1503), c.value);
  }
  Line("(x)");
  // 1000 is a command to clear the message; the comment on the line is not shown.
  ASSERT_EQ(Write(1503, 1000), 0);
  EXPECT_EQ(Msg(), "");
  // With the program file gone the write still succeeds, and the number is shown without a text.
  std::remove(Host(kProgram).c_str());
  ASSERT_EQ(Write(1503, 5), 0);
  EXPECT_EQ(Msg(), "[3005]:") << "no file: an empty comment";
}

// The box fills the same conversions as a #1503 message: the tool change
// names the tool it asks for. The text goes with the box: the message line
// must not ask on once the box has closed.
TEST_F(MacroVarTest, MessageBoxPausesTheTimerAndShowsTheText) {
  // Static because the hook is a lambda without captures, which can still reach a static local.
  static std::string shown;
  // Takes a copy of the message while the box is open; by the time Write returns the text has been
  // cleared and could not be checked.
  MacroVar_SetMessageBoxHook([](int n) {
    shown = Msg();
    return Popup_RunMessageBox(n);
  });
  SysVar_Set(1510, 2);
  Line("#1505 = 7 (PUT IN T%.0f %s %%)");
  ASSERT_EQ(Write(1505, 7), 0);
  // The box counts from 5000 where #1503 counts from 3000, so 7 becomes 5007; T2 comes from #1510.
  EXPECT_EQ(shown, "[5007]:PUT IN T2 %s %");
  EXPECT_EQ(Msg(), "") << "the box's text outlived the box";
  EXPECT_EQ(FakeCalls_Names({"RunLog_Timer", "Popup_MessageBox", "Io_PulseReg58"}),
            (Names{"RunLog_Timer", "Popup_MessageBox", "Io_PulseReg58"}));
  // The timer call with 0 precedes the box, so the time the operator needs to answer is not
  // counted as run time.
  EXPECT_EQ(Args("RunLog_Timer"), (std::vector<double>{0}));
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{-1}));
}

// A Stop key that closed the box ends the run's step with the stop, which
// stands at once (line-less: no library line leads it); the timer's restart
// and whatever follows the box never run.
TEST_F(MacroVarTest, MessageBoxClosedByAStopEndsTheStepWithTheStop) {
  gRaisedAlarms.clear();
  Line("#1505 = 1 (Put in tool T2, then press Enter)");
  FakeCalls_Script("Popup_MessageBox", {static_cast<int>(RunBoxAnswer::Stopped)});
  EXPECT_EQ(Write(1505, 1), ALARM_STOPPED);
  ASSERT_EQ(gRaisedAlarms.size(), 1u);
  EXPECT_EQ(gRaisedAlarms[0].code, ALARM_STOPPED);
  EXPECT_EQ(gRaisedAlarms[0].line, -1);
  // The closing pulse still comes after a stopped box, as it does after an ordinary access.
  EXPECT_EQ(FakeCalls_Names({"Popup_MessageBox", "Io_PulseReg58"}), (Names{"Popup_MessageBox", "Io_PulseReg58"}));
  gRaisedAlarms.clear();
  // The same write with an ordinary answer returns 0 and raises nothing, so the stop does not
  // carry over to the next box.
  FakeCalls_Script("Popup_MessageBox", {static_cast<int>(RunBoxAnswer::Ok)});
  EXPECT_EQ(Write(1505, 1), 0);
  EXPECT_TRUE(gRaisedAlarms.empty());
}

TEST_F(MacroVarTest, LabelPage) {
  Line("#1619 = 1 (A/B/C/D/12345/F/G)");
  ASSERT_EQ(Write(1619, 1), 0);
  EXPECT_EQ(Label(), "A/B/C/D/12345/F/G");
  // Slashes divide the label into rows 32 units apart, from 5 to 165. The fifth field is printed
  // as a code instead of text, and the seventh, G, stays in the label text but is not printed.
  EXPECT_EQ(gFakePrinterFrames, (std::vector<std::string>{"begin 0 0 384 250", "text 28 5 96 A", "text 28 37 96 B",
                                                         "text 28 69 96 C", "text 28 101 96 D",
                                                         "code 28 133 12 65 12345", "text 28 165 96 F", "end"}));
  gFakePrinterFrames.clear();
  // As with #1503, 1000 clears the text, and here it must not start a printer page either.
  ASSERT_EQ(Write(1619, 1000), 0);
  EXPECT_TRUE(gFakePrinterFrames.empty());
  EXPECT_EQ(Label(), "");

  const std::string longLabel(600, 'L');
  // The 600 letters are longer than a line is read: 499 characters less the opening bracket leave
  // 498.
  Line("(" + longLabel + ")");
  ASSERT_EQ(Write(1619, 2), 0);
  EXPECT_EQ(Label(), std::string(498, 'L')) << "a line is read 499 characters long, the comment after its '('";
}

// A hold at the block's end (the M0 program's #1620 = 2) points the
// breakpoint past the block before the wait whose markers the hold keeps;
// a hold now (1) keeps the block it interrupts, and an auxiliary run,
// which a hold does not hold, points nothing.
TEST_F(MacroVarTest, AHoldAtTheBlockEndPointsItsBreakpointBeforeTheWait) {
  const Names order{"Interp_PointBreakPastBlock", "Plan_SyncWait"};
  struct Case {
    double value;
    int aux;
    Names calls;
  };
  // The value is cut to a whole number, so 2.7 acts as 2. For 2 the breakpoint call has to stand
  // before the wait in the log, and the remaining rows show the wait alone.
  for (const Case& c : {Case{2, 0, order}, Case{2.7, 0, order}, Case{1, 0, {"Plan_SyncWait"}},
                        Case{0, 0, {"Plan_SyncWait"}}, Case{2, 1, {"Plan_SyncWait"}}}) {
    SCOPED_TRACE(std::to_string(c.value) + " aux " + std::to_string(c.aux));
    FakeCalls_Reset();
    gAuxRun = c.aux;
    ASSERT_EQ(Write(1620, c.value), 0);
    EXPECT_EQ(FakeCalls_Names(order), c.calls);
  }
  // The last case leaves an auxiliary run and a pause request in the globals; both are reset for
  // whatever runs next.
  gAuxRun = 0;
  Test_SetPauseRequest(PauseRequest::None);
}

TEST_F(MacroVarTest, RunControlWords) {
  // Any value other than 1 would do here: the hold now sets the slot to 1, while the hold at the
  // block's end further down must leave the 5 in place.
  gBreakSlot = 5;
  ASSERT_EQ(Write(1620, 1), 0);
  EXPECT_EQ(gBreakSlot.load(), 1);
  EXPECT_EQ(Run_PauseRequest(), 1);
  gBreakSlot = 5;
  ASSERT_EQ(Write(1620, 2), 0);
  EXPECT_EQ(gBreakSlot.load(), 5);
  ASSERT_EQ(Write(1630, -1), 0);
  EXPECT_EQ(Run_State(), -1);

  // Arguments are cut, not rounded: 30.9 ends the program with 30.
  ASSERT_EQ(Write(1506, 30.9), 0);
  EXPECT_EQ(Args("RunLog_ProgramEnd"), (std::vector<double>{30}));
  ASSERT_EQ(Write(1507, 2), 0);
  EXPECT_EQ(Args("RunLog_Timer"), (std::vector<double>{2}));
  ASSERT_EQ(Write(1509, 1), 0);
  EXPECT_EQ(Args("Io_SetDriverSwitch"), (std::vector<double>{1}));
  // A value beyond the integer range stops at 2147483647 instead of wrapping. #1930 is lamp 0 and
  // #1961 is lamp 31.
  ASSERT_EQ(Write(1930, 1e12), 0);
  EXPECT_EQ(Args("Io_SetLed"), (std::vector<double>{0, 2147483647}));
  ASSERT_EQ(Write(1961, 1), 0);
  EXPECT_EQ(Args("Io_SetLed"), (std::vector<double>{31, 1}));
}

TEST_F(MacroVarTest, AxisEnable) {
  gAxisCount = 4;
  ASSERT_EQ(Write(1800, 0), 0);
  EXPECT_EQ(gAxisEnabled[0].load(), 0);
  EXPECT_EQ(Args("Jog_SetAxisCoupling"), (std::vector<double>{0}));
  // Unlike an output, where 0.4 counts as off, an axis is on for any of the nonzero values tried,
  // 0.5 included.
  ASSERT_EQ(Write(1800, 0.5), 0);
  EXPECT_EQ(gAxisEnabled[0].load(), 1);
  FakeCalls_Reset();
  // With four axes the last is #1803. The write to #1804 is stored as a plain variable but neither
  // switches axis 4 nor reaches the coupling.
  ASSERT_EQ(Write(1804, 0), 0);
  EXPECT_EQ(gAxisEnabled[4].load(), 1);
  EXPECT_EQ(FakeCalls_Count("Jog_SetAxisCoupling"), 0);
  EXPECT_EQ(SysVar_Get(1804), 0);
}

TEST_F(MacroVarTest, ToolCentrePointModeAndItsFile) {
  // The test supplies the disk itself: a directory at the mapped path and one entry in the mount
  // list, which is where the file is to be created.
  std::filesystem::create_directories(Host("/udisk-sda1"));
  gUsbCount = 1;
  Fmt_CopyTo(gUsbMounts[0], sizeof gUsbMounts[0], "/udisk-sda1");
  gWorkOffset[0] = 2;
  P(380, 12);
  ASSERT_EQ(Write(1994, 1), 0);
  EXPECT_EQ(gMachinePos[0], 12) << "offsets reloaded first";
  // The mode is enabled with the program position: machine 12 from parameter 380 less the work
  // offset 2 gives 10. Without the reload the stale machine position would go in.
  EXPECT_EQ(Args("Rtcp_Enable"), (std::vector<double>{10, 0, 0, 0, 0}));
  EXPECT_TRUE(Exists("/udisk-sda1/rtcp.txt"));
  EXPECT_EQ(ReadText("/udisk-sda1/rtcp.txt"), "");
  EXPECT_TRUE(Rtcp_FileIsOpen());

  // The count is taken before switching off, so that the sync seen afterwards belongs to closing
  // the file, which puts its contents on the disk before it can be pulled out.
  const long syncs = Sys_SyncCount();
  ASSERT_EQ(Write(1994, 0), 0);
  EXPECT_EQ(FakeCalls_Count("Rtcp_Disable"), 1);
  EXPECT_FALSE(Rtcp_FileIsOpen());
  EXPECT_GT(Sys_SyncCount(), syncs);

  gUsbCount = 0;  // no USB disk: no file, the mode still switches
  std::memset(gUsbMounts, 0, sizeof gUsbMounts);
  ASSERT_EQ(Write(1994, 1), 0);
  EXPECT_EQ(FakeCalls_Count("Rtcp_Enable"), 2);
  EXPECT_FALSE(Rtcp_FileIsOpen());
}

TEST_F(MacroVarTest, PostedKeyAndRotaryFlags) {
  // The low 16 bits are the key code and the bits above them its state: 0x10041 splits into 0x41,
  // which is 65, and 1.
  ASSERT_EQ(Write(2037, 65601), 0);  // 0x10041
  EXPECT_EQ(gPostedKey.flag.load(), 1);
  EXPECT_EQ(gPostedKey.code.load(), 65);
  EXPECT_EQ(gPostedKey.state.load(), 1);
  // 1e15 is held at the largest 32-bit integer, 0x7FFFFFFF, whose low 16 bits are 0xFFFF.
  ASSERT_EQ(Write(2037, 1e15), 0);
  EXPECT_EQ(gPostedKey.code.load(), 0xFFFF);

  // Zero clears flags 3 and 4 and leaves flag 2 as SetUp set it.
  ASSERT_EQ(Write(1618, 0), 0);
  EXPECT_EQ(gPlanRotary[2].load(), 1);
  EXPECT_EQ(gPlanRotary[3].load(), 0);
  EXPECT_EQ(gPlanRotary[4].load(), 0);
  gAxisCount = 5;
  P(449, 1);
  // With five axes and parameter 449 at 1, the write sets flag 3 again and clears flag 0, so it
  // rewrites more than the flags the zero had cleared.
  ASSERT_EQ(Write(1618, 1), 0);
  EXPECT_EQ(gPlanRotary[3].load(), 1);
  EXPECT_EQ(gPlanRotary[0].load(), 0);
}

// A program stop names its block: the comment of the calling line as a
// #1503 = 0 message; a line without one leaves the message; the resume ends
// it only while it is still the stop's.
TEST_F(MacroVarTest, ProgramStopShowsItsBlocksCommentUntilTheResume) {
  SysVar_Set(1510, 3);
  WriteFile("/local/part.nc", "G1 X1\nM0 (CHECK T%.0f)\nM0\n");
  // Offset 6 is the start of the second line. That line is 17 bytes with its newline, so the bare
  // M0 used further down starts at 23.
  MacroVar_ShowStopComment("/local/part.nc", 6);
  EXPECT_EQ(Msg(), "[3000]:CHECK T3");
  MacroVar_EndStopComment();
  EXPECT_EQ(Msg(), "");
  MacroVar_SetMsgText("[3004]:OIL");
  MacroVar_ShowStopComment("/local/part.nc", 23);  // "M0": no comment
  EXPECT_EQ(Msg(), "[3004]:OIL");
  MacroVar_EndStopComment();
  EXPECT_EQ(Msg(), "[3004]:OIL") << "not the stop's message";
  MacroVar_ShowStopComment("/local/part.nc", 6);
  // The resume compares the message with the one the stop put up; clearing without that check
  // would wipe a newer message off the screen.
  MacroVar_SetMsgText("[3005]:NEXT");  // replaced before the resume
  MacroVar_EndStopComment();
  EXPECT_EQ(Msg(), "[3005]:NEXT");
}

TEST_F(MacroVarTest, CommentReaders) {
  Line("G0 (PART 7) X5");
  // The offset names the line, not the bracket: the reader finds the comment in the middle of the
  // block. The two readers differ in where the text goes, the operator message or the label.
  MacroVar_ReadComment80(6);
  EXPECT_EQ(Msg(), "PART 7");
  MacroVar_ReadComment500(6);
  EXPECT_EQ(Label(), "PART 7");
  // An offset far past the end of the file gives an empty comment and replaces the text from
  // before, so no stale message remains.
  MacroVar_ReadComment80(1 << 30);
  EXPECT_EQ(Msg(), "");
}

}  // namespace
