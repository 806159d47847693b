// Alarm reporting with a small message table and a 12-line program file:
// classes, the logged line, the stop actions and their absence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/control/control_loop.h"
#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "interp/parse/lang_texts.h"
#include "tests/fakes/fake_axis_regs.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_io_outputs.h"
#include "tests/support/sandbox.h"
#include "ui/app_main.h"

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/part.nc";
constexpr const char* kClock = "2024/01/02 03:04:05";

class AlarmTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    texts_ = {"Spindle fault", "Low oil", "Ignored", "Stopped", "Card alarm", std::string(100, 'T')};
    const int codes[][2] = {{5, 1}, {6, 2}, {7, 0}, {101, 1}, {100, 1}, {8, 1}};
    for (auto& t : gLangTexts) t = LangText{};
    for (size_t i = 0; i < texts_.size(); ++i) {
      LangText& t = gLangTexts[1000 + 7 * i];  // order in the table does not matter
      t.value = codes[i][0];
      t.type = codes[i][1];
      t.text = texts_[i].data();
    }
    std::string program;
    for (int i = 1; i <= 12; ++i) {
      offsets_.push_back(static_cast<long>(program.size()));
      char line[40];
      std::snprintf(line, sizeof line, "N%d G01 X%d F500\n", i * 10, i);
      program += line;
    }
    WriteFile(kProgram, program);

    gStopRequest = 0;
    gLastAlarm = -1;
    gStopLine = 0;
    gProgramRunning = 1;
    gAuxRun = 0;
    gMsgCount = 0;
    gMsgRing = {};
    Alarm_SetPrefix("");
    Alarm_EndStop();
    App_SetClockText(kClock);
    Msg_SetClockHook(App_CopyClockText);  // as start-up registers it
    gFakeEeprom.fill(0);
    gFakeEepromWrites = 0;
    Alarm_ResetOutputs();  // no alarm's lamp stands from an earlier case
    gFakeAlarmOutputsOn = 0;
    gFakeAlarmOutputsOff = 0;
    gFakeControlBit2.clear();
    std::lock_guard<std::mutex> lock(gSnapshotMutex);
    gExecSnapshot.block.line = 42;
  }

  void TearDown() override {
    for (auto& t : gLangTexts) t = LangText{};
    SandboxTest::TearDown();
  }

  static const MsgEntry& Newest() { return gMsgRing[static_cast<size_t>((gMsgCount - 1) % MSG_RING_SIZE)]; }

  static uint32_t EepromStopLine() {
    uint32_t v;
    std::memcpy(&v, gFakeEeprom.data() + 972, 4);
    return v;
  }

  void ExpectNoStopActions() {
    EXPECT_EQ(gFakeEepromWrites, 0);
    EXPECT_EQ(gFakeAlarmOutputsOn.load(), 0);
    EXPECT_EQ(gFakeAlarmOutputsOff.load(), 0);
    EXPECT_TRUE(gFakeControlBit2.empty());
  }

  std::vector<std::string> texts_;
  std::vector<long> offsets_;
};

TEST_F(AlarmTest, ProgramErrorLogsTheLineAndStops) {
  Alarm_Raise(5, 9, offsets_[9], kProgram);

  ASSERT_EQ(gMsgCount.load(), 1);
  EXPECT_STREQ(Newest().text, "Spindle fault:L10[N100 G01 X10 F500]");
  EXPECT_STREQ(Newest().source, kClock);
  EXPECT_EQ(Newest().kind, 1);
  EXPECT_EQ(gStopRequest.load(), 1);
  EXPECT_EQ(gLastAlarm.load(), 5);
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_CopyTexts(text, prefix);
  EXPECT_STREQ(text, "Spindle fault");
  EXPECT_STREQ(prefix, ":L10[N100 G01 X10 F500]");
  EXPECT_EQ(gStopLine.load(), 42u);
  EXPECT_EQ(EepromStopLine(), 42u);
  EXPECT_EQ(gFakeAlarmOutputsOn.load(), 1);
  EXPECT_EQ(gFakeAlarmOutputsOff.load(), 0);
  EXPECT_EQ(gFakeControlBit2, std::vector<int>{1});
}

// From the stop request to the card's stop bit the stop is being set, so the
// status poll's idle reset cannot take the request without its bit.
TEST_F(AlarmTest, AStopIsBeingSetUntilItsStopBitIsWritten) {
  static bool setWhileWritten = false;
  setWhileWritten = false;
  gFakeControlBit2Hook = [](int) { setWhileWritten = Alarm_StopBeingSet() && gStopRequest.load() == 1; };
  EXPECT_FALSE(Alarm_StopBeingSet());
  Alarm_Raise(5, 9, offsets_[9], kProgram);
  gFakeControlBit2Hook = nullptr;
  EXPECT_TRUE(setWhileWritten);
  EXPECT_FALSE(Alarm_StopBeingSet()) << "the stop stays marked as being set";
}

TEST_F(AlarmTest, StopLineOnlyForAMainRun) {
  gAuxRun = 1;
  Alarm_Raise(5, 0, 0, kProgram);
  gAuxRun = 0;
  gProgramRunning = 0;
  Alarm_Raise(5, 1, offsets_[1], kProgram);
  EXPECT_EQ(gFakeEepromWrites, 0);
  EXPECT_EQ(gStopLine.load(), 0u);
  EXPECT_EQ(gFakeAlarmOutputsOn.load(), 2);  // the other stop actions still run
}

TEST_F(AlarmTest, RepeatsOfAStandingAlarm) {
  Alarm_Raise(6, -1, -1, nullptr);
  Alarm_Raise(6, -1, -1, nullptr);
  EXPECT_EQ(gMsgCount.load(), 1);  // line-less: logged once while it stands
  gStopRequest = 0;
  Alarm_Raise(6, 2, offsets_[2], kProgram);
  Alarm_Raise(6, 2, offsets_[2], kProgram);
  EXPECT_EQ(gMsgCount.load(), 3);  // with a line: every time
}

TEST_F(AlarmTest, WarningClassLogsAndStopsWithoutTouchingTheMachine) {
  Alarm_Raise(6, -1, -1, nullptr);
  EXPECT_EQ(gStopRequest.load(), 2);
  ASSERT_EQ(gMsgCount.load(), 1);
  EXPECT_STREQ(Newest().text, "Low oil");
  EXPECT_EQ(Newest().kind, 2);
  ExpectNoStopActions();
}

TEST_F(AlarmTest, IgnoredAndUnknownCodesDoNothing) {
  for (int code : {7, 9999, -1}) {
    Alarm_Raise(code, 3, offsets_[3], kProgram);
    Alarm_Raise(code, -1, -1, nullptr);
  }
  EXPECT_EQ(gMsgCount.load(), 0);
  EXPECT_EQ(gStopRequest.load(), 0);
  EXPECT_EQ(gLastAlarm.load(), -1);
  ExpectNoStopActions();
  EXPECT_EQ(Alarm_FindRow(7), 1014);
  EXPECT_EQ(Alarm_FindRow(9999), -1);
}

// The modal-group alarm names the block's two codes: its detail fills the
// text's "%s"; a message file whose text has none shows it as it stands, and
// a number without a text shows its number with the detail.
TEST_F(AlarmTest, ADetailFillsTheTextItsConversion) {
  std::string named = "Two codes of one group: %s";
  LangText& t = gLangTexts[1300];
  t = LangText{ERR_MODAL_GROUP_TWICE, 1, named.data()};
  Alarm_RaiseDetail(ERR_MODAL_GROUP_TWICE, "G0 G1", 2, offsets_[2], kProgram);
  EXPECT_STREQ(Newest().text, "Two codes of one group: G0 G1:L3[N30 G01 X3 F500]");
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_CopyTexts(text, prefix);
  EXPECT_STREQ(text, "Two codes of one group: G0 G1") << "the status bar's text too";

  std::string plain = "Two codes of one group";
  t.text = plain.data();
  gStopRequest = 0;
  Alarm_RaiseDetail(ERR_MODAL_GROUP_TWICE, "M3 M4", 3, offsets_[3], kProgram);
  EXPECT_STREQ(Newest().text, "Two codes of one group:L4[N40 G01 X4 F500]");

  t = LangText{};
  gStopRequest = 0;
  Alarm_RaiseDetail(ERR_MODAL_GROUP_TWICE, "G0 G1", 4, offsets_[4], kProgram);
  EXPECT_STREQ(Newest().text, "Alarm 26:L5[N50 G01 X5 F500]");
}

// A number the controller raises but the message file does not describe
// (msg1 missing or damaged) keeps its built-in class and shows its number.
TEST_F(AlarmTest, NumbersWithoutACodedMessageKeepTheirBuiltInClass) {
  Alarm_Raise(ERR_CARD_STARVED, -1, -1, nullptr);  // logged only
  ASSERT_EQ(gMsgCount.load(), 1);
  EXPECT_STREQ(Newest().text, "Alarm 17");
  EXPECT_EQ(Newest().kind, 2);
  ExpectNoStopActions();
  Alarm_Raise(ERR_NOT_FINITE, 2, offsets_[2], kProgram);
  ASSERT_EQ(gMsgCount.load(), 2);
  EXPECT_STREQ(Newest().text, "Alarm 15:L3[N30 G01 X3 F500]");
  EXPECT_EQ(Newest().kind, 1);
  EXPECT_EQ(gStopRequest.load(), 1);
  EXPECT_EQ(gFakeControlBit2.size(), 1u);
  EXPECT_EQ(gLastAlarm.load(), ERR_NOT_FINITE);
  EXPECT_EQ(Alarm_KnownCodeCount(), 65);
  EXPECT_EQ(Alarm_CodesWithoutText(), 59);  // the fixture describes 5 to 8, 100 and 101
}

// Every number the controller raises, without a row in the message file,
// still acts: all stop the machine but the card running dry and the running
// program's USB disk gone, which are logged and stop nothing.
TEST_F(AlarmTest, EveryRaisedNumberWithoutARowActsByItsBuiltInClass) {
  std::vector<int> codes;
  for (const auto& [first, last] : {std::pair{2, 36}, {51, 58}, {60, 62}, {70, 74}, {100, 102}, {200, 210}}) {
    for (int code = first; code <= last; ++code) codes.push_back(code);
  }
  EXPECT_EQ(static_cast<int>(codes.size()), Alarm_KnownCodeCount());
  for (const int code : codes) {
    SCOPED_TRACE(code);
    const int cls = code == ERR_CARD_STARVED || code == ERR_USB_PROGRAM_GONE ? 2 : 1;
    EXPECT_EQ(Alarm_BuiltinClass(code), cls);
    if (Alarm_FindRow(code) >= 0) continue;  // the fixture's message file describes it
    gStopRequest = 0;
    const int before = gMsgCount.load();
    Alarm_Raise(code, -1, -1, nullptr);
    ASSERT_EQ(gMsgCount.load(), before + 1);
    EXPECT_EQ(Newest().text, "Alarm " + std::to_string(code));
    EXPECT_EQ(Newest().kind, cls);
    EXPECT_EQ(gStopRequest.load(), cls);
  }
}

TEST_F(AlarmTest, StoppedMachineTakesOnlyFurtherStops) {
  gStopRequest = 1;
  Alarm_Raise(101, -1, -1, nullptr);
  Alarm_Raise(6, -1, -1, nullptr);
  EXPECT_EQ(gMsgCount.load(), 0);
  ExpectNoStopActions();
  Alarm_Raise(5, -1, -1, nullptr);
  EXPECT_EQ(gMsgCount.load(), 1);
}

TEST_F(AlarmTest, CardAlarmsDoNotWriteTheCard) {
  Alarm_Raise(100, -1, -1, nullptr);
  EXPECT_EQ(gStopLine.load(), 42u);
  EXPECT_EQ(gFakeAlarmOutputsOn.load(), 1);
  EXPECT_TRUE(gFakeControlBit2.empty());

  gStopRequest = 0;
  Alarm_ResetOutputs();               // the reset: the alarm's outputs go off
  Alarm_Raise(101, -1, -1, nullptr);  // "stopped" switches the alarm outputs off
  EXPECT_EQ(gFakeAlarmOutputsOff.load(), 2);
  EXPECT_EQ(gFakeAlarmOutputsOn.load(), 1);
  EXPECT_TRUE(gFakeControlBit2.empty());
}

// The alarm lamp (parameters 96, 98, 264): a stop switches it off, any other
// stopping alarm lights it until the reset, the card's stop that such an
// alarm set (seen as 101 once a soft limit clears itself) leaves it lit, and
// the reset puts it out, so it never lights through the next run.
TEST_F(AlarmTest, TheLampStandsWithItsAlarmUntilTheReset) {
  struct Step {
    const char* what;
    int code;  // raised, after the stop was released; 0: the reset
    int on, off;  // Io_AlarmOutputsOn / Off calls so far
  };
  const Step steps[] = {
      {"a stop: off", 101, 0, 1},
      {"the reset", 0, 0, 2},
      {"a stopping alarm lights it", 8, 1, 2},
      {"its card stop, once it cleared itself: still lit", 101, 1, 2},
      {"another stop while it stands: still lit", 101, 1, 2},
      {"the reset puts it out", 0, 1, 3},
      {"a stop after the reset: off", 101, 1, 4},
      {"a warning touches nothing", 6, 1, 4},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    gStopRequest = 0;
    gLastAlarm = -1;
    if (st.code == 0)
      Alarm_ResetOutputs();
    else
      Alarm_Raise(st.code, -1, -1, nullptr);
    EXPECT_EQ(gFakeAlarmOutputsOn.load(), st.on);
    EXPECT_EQ(gFakeAlarmOutputsOff.load(), st.off);
  }
  Alarm_ResetOutputs();
}

// The batch runner reports the alarm that ended a run: the first stop since
// its mark, with its texts as they were, not the card's 101 that follows a
// cleared soft limit nor a warning before it.
TEST_F(AlarmTest, FirstStopSinceTheMarkKeepsItsTexts) {
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_Raise(5, -1, -1, nullptr);  // before the mark
  gStopRequest = 0;
  Alarm_MarkFirstStop();
  EXPECT_EQ(Alarm_CopyFirstStop(text, prefix), -1);
  EXPECT_STREQ(text, "");
  Alarm_Raise(6, -1, -1, nullptr);  // a warning does not end the run
  gStopRequest = 0;
  Alarm_SetPrefix("X+:");
  Alarm_Raise(8, 1, offsets_[1], kProgram);
  gStopRequest = 0;  // the stop was reset
  Alarm_SetPrefix("");
  Alarm_Raise(101, -1, -1, nullptr);
  ASSERT_EQ(gLastAlarm.load(), 101);
  EXPECT_EQ(Alarm_CopyFirstStop(text, prefix), 8);
  EXPECT_EQ(std::string(text), texts_[5].substr(0, ALARM_TEXT_SIZE - 1));
  EXPECT_STREQ(prefix, ":L2[N20 G01 X2 F500]");
}

// What the screen shows for a stop: the alarm that began it, also once the
// card's stop that alarm set stands as 101 (a limit's alarm clears itself
// first), until the idle reset ends the stop; the stop key's own 101 is no
// cause, and a refused request's reason stands with the stop.
TEST_F(AlarmTest, AStopKeepsItsCauseAndARefusalUntilItsReset) {
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), -1);
  Alarm_SetPrefix(" X+:");
  Alarm_Raise(5, -1, -1, nullptr);
  gStopRequest = 0;  // the limit's alarm clears itself ...
  gLastAlarm = -1;
  Alarm_SetPrefix("");
  Alarm_Raise(101, -1, -1, nullptr);  // ... and the card's stop bit stands
  ASSERT_EQ(gLastAlarm.load(), 101);
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), 5);
  EXPECT_STREQ(text, "Spindle fault");
  EXPECT_STREQ(prefix, " X+:");
  Alarm_Raise(8, -1, -1, nullptr);  // a later stop of the same stop is no new cause
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), 5);
  EXPECT_EQ(Alarm_Refusal(), -1);
  const int before = gMsgCount.load();
  Alarm_Refuse(1028);  // a text of the table: "Card alarm"
  EXPECT_EQ(Alarm_Refusal(), 1028);
  EXPECT_EQ(gMsgCount.load(), before + 1);
  EXPECT_STREQ(Newest().text, "Card alarm");
  Alarm_EndStop();
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), -1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(Alarm_Refusal(), -1);

  // The stop key on a machine that stands: a stop without a cause.
  gStopRequest = 0;
  gLastAlarm = -1;
  Alarm_Raise(101, -1, -1, nullptr);
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), -1);
  // An alarm while no stop stands begins a stop of its own.
  gStopRequest = 0;
  Alarm_Raise(6, -1, -1, nullptr);  // a warning is no cause
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), -1);
  gStopRequest = 0;
  Alarm_Raise(8, -1, -1, nullptr);
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), 8);
}

TEST_F(AlarmTest, LineLessAlarmCarriesThePrefix) {
  Alarm_SetPrefix("X+ limit ");
  Alarm_Raise(6, -1, -1, nullptr);
  EXPECT_STREQ(Newest().text, "X+ limit Low oil");
}

TEST_F(AlarmTest, UnreadableLineIsStillLogged) {
  Alarm_Raise(5, 2, 0, "/mnt/nand1-1/missing.nc");
  ASSERT_EQ(gMsgCount.load(), 1);
  EXPECT_STREQ(Newest().text, "Spindle fault:L3[]");
  gStopRequest = 0;
  Alarm_Raise(5, 4, 1 << 20, kProgram);  // offset past the end
  EXPECT_STREQ(Newest().text, "Spindle fault:L5[]");
  EXPECT_EQ(gFakeControlBit2.size(), 2u);
}

TEST_F(AlarmTest, LongLinesAreCutNotDropped) {
  const std::string longLine(300, 'L');
  WriteFile("/mnt/nand1-1/long.nc", longLine + "\r\nN2\r\n");
  Alarm_Raise(8, 0, 0, "/mnt/nand1-1/long.nc");  // 100-character alarm text

  ASSERT_EQ(gMsgCount.load(), 1);
  std::string logged = Newest().text;
  EXPECT_LE(logged.size(), 117u);
  EXPECT_EQ(logged.substr(0, 100), std::string(100, 'T'));
  EXPECT_NE(logged.find(":L1[L"), std::string::npos);
  EXPECT_EQ(logged.back(), ']');
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_CopyTexts(text, prefix);
  EXPECT_EQ(std::string(text), std::string(79, 'T'));
  EXPECT_EQ(std::strlen(prefix), 79u);
  EXPECT_EQ(prefix[78], ']');

  // A DOS line end is not part of the logged line.
  gStopRequest = 0;
  WriteFile("/mnt/nand1-1/dos.nc", "G0 X1\r\nG0 X2\r\n");
  Alarm_Raise(5, 1, 7, "/mnt/nand1-1/dos.nc");
  EXPECT_STREQ(Newest().text, "Spindle fault:L2[G0 X2]");

  // A long prefix with a long text is cut to what the ring keeps.
  Alarm_SetPrefix(std::string(79, 'P').c_str());
  gStopRequest = 0;
  Alarm_Raise(8, -1, -1, nullptr);
  EXPECT_EQ(std::string(Newest().text).size(), 117u);
}

// A move the card cannot be given stops whatever class the message file
// gives its code (ignored, only logged): the run's walk has ended.
TEST_F(AlarmTest, AStopTheRunCannotGoOnFromStopsWhateverTheClass) {
  for (int code : {7, 6}) {  // class 0, class 2
    SCOPED_TRACE(code);
    gStopRequest = 0;  // the reset after the first
    gLastAlarm = -1;
    Alarm_ResetOutputs();
    gFakeAlarmOutputsOn = 0;
    gFakeControlBit2.clear();
    Alarm_RaiseStop(code, 2, offsets_[2], kProgram);
    EXPECT_EQ(gStopRequest.load(), 1);
    EXPECT_EQ(gLastAlarm.load(), code);
    EXPECT_STREQ(Newest().text, (texts_[code == 7 ? 2 : 1] + ":L3[N30 G01 X3 F500]").c_str());
    EXPECT_EQ(gFakeControlBit2, std::vector<int>{1}) << "the card stops";
    EXPECT_EQ(gFakeAlarmOutputsOn.load(), 1);
    EXPECT_EQ(EepromStopLine(), 42u);
  }
}

// The ends of an alarm clear only what they end: a stop raised meanwhile on
// another thread stands, with its code.
TEST_F(AlarmTest, AnAlarmsEndLeavesAStopRaisedMeanwhileStanding) {
  Alarm_Raise(6, -1, -1, nullptr);  // a warning
  Alarm_Cleared(5);                 // another code's end
  EXPECT_EQ(gStopRequest.load(), 2);
  Alarm_SetPrefix(" X+:");
  Alarm_Cleared(6);
  EXPECT_EQ(gStopRequest.load(), 0);
  EXPECT_EQ(gLastAlarm.load(), -1);
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_CopyTexts(text, prefix);
  EXPECT_STREQ(prefix, "");

  Alarm_Raise(6, -1, -1, nullptr);
  Alarm_Raise(5, -1, -1, nullptr);  // a stop comes while the warning's time runs out
  Alarm_Cleared(6);
  EXPECT_EQ(gStopRequest.load(), 1);
  EXPECT_EQ(gLastAlarm.load(), 5);

  // The idle reset: a stop raised between its two halves keeps the machine
  // stopped; without one the stop is released.
  Alarm_SetPrefix(" Y-:");
  Alarm_ForgetStop();
  EXPECT_EQ(gLastAlarm.load(), -1);
  EXPECT_EQ(Alarm_CopyStopCause(text, prefix), -1);
  Alarm_CopyTexts(text, prefix);
  EXPECT_STREQ(prefix, "") << "the ended alarm's axes would lead the next one";
  Alarm_Raise(8, -1, -1, nullptr);
  Alarm_ReleaseStop();
  EXPECT_EQ(gStopRequest.load(), 1);
  EXPECT_EQ(gLastAlarm.load(), 8);
  Alarm_ForgetStop();
  Alarm_ReleaseStop();
  EXPECT_EQ(gStopRequest.load(), 0);
}

}  // namespace
