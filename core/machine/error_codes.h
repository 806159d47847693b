// The numbered errors and alarms the operator sees, each named once. The
// number selects the text in the message language file ("#1000 =n") and is
// what the message ring and the conformance corpus record, so none may
// change. The alarm table below gives each its class and its coded message.
// Also the results of one block step that are not errors.
#pragma once

#include <cstdint>

// ---- program errors (scanner, parser, interpreter, planner) --------------------
inline constexpr int32_t ERR_PROGRAM_NOT_INDEXED = 2;  // the call is not made, the parse goes on
inline constexpr int32_t ERR_END_LABEL = 3;            // END has no WHILE label
inline constexpr int32_t ERR_WHILE_LABEL = 4;          // WHILE has no END label
inline constexpr int32_t ERR_GOTO_LABEL = 5;
inline constexpr int32_t ERR_NO_CALLER = 6;            // M99 without an enclosing program
inline constexpr int32_t ERR_SYNTAX = 7;
inline constexpr int32_t ERR_NO_ROOM = 8;              // nesting too deep, memory or queue exhausted
inline constexpr int32_t ERR_VAR_WRITE = 9;            // also a number that names no variable
inline constexpr int32_t ERR_DIV_ZERO = 10;
inline constexpr int32_t ERR_LOOP_NUMBER = 11;         // DO/END number above 999
inline constexpr int32_t ERR_M_RANGE = 12;
inline constexpr int32_t ERR_G_RANGE = 13;
inline constexpr int32_t ERR_VAR_READ = 14;
inline constexpr int32_t ERR_NOT_FINITE = 15;          // NaN or infinity stored or used
inline constexpr int32_t ERR_OPEN_PROGRAM = 16;        // a program or breakpoint file cannot be opened
inline constexpr int32_t ERR_CARD_STARVED = 17;        // the motion card ran empty
inline constexpr int32_t ERR_RECURSIVE_CALL = 18;      // call of a program that is still running
inline constexpr int32_t ERR_USB_PROGRAM_GONE = 19;    // the USB disk of the running program was removed
inline constexpr int32_t ERR_MACRO_REQUESTS = 20;      // more than one macro call in a block
inline constexpr int32_t ERR_BAD_CHARACTER = 21;
inline constexpr int32_t ERR_DWELL_IN_AUX_RUN = 22;    // G4 with P not above 0 in an auxiliary run
inline constexpr int32_t ERR_PROBE_WITHOUT_P = 23;     // G31 without P
inline constexpr int32_t ERR_PROBE_INPUT = 24;         // G31 input outside 1..gInputCount
inline constexpr int32_t ERR_TOOL_MISMATCH = 25;       // the tool differs from the breakpoint's
inline constexpr int32_t ERR_MODAL_GROUP_TWICE = 26;   // two codes of one modal group in a block (text names them)
// A canned cycle refused before its hole's first move: a word it needs was
// not given since its series of holes began (R level, bottom, dwell, a Q
// above 0), its R level and bottom the wrong way round, or its repeat count
// not a whole number of at least 0.
inline constexpr int32_t ERR_CYCLE_NO_R = 27;
inline constexpr int32_t ERR_CYCLE_NO_Z = 28;
inline constexpr int32_t ERR_CYCLE_NO_P = 29;
inline constexpr int32_t ERR_CYCLE_NO_Q = 30;
inline constexpr int32_t ERR_CYCLE_LEVELS = 31;
inline constexpr int32_t ERR_CYCLE_REPEAT = 32;
inline constexpr int32_t ERR_FEED_NOT_POSITIVE = 33;   // a move at F0 or a negative F
inline constexpr int32_t ERR_NO_BLOCK_TO_RUN = 34;     // the program file holds no block the run could start in
// A canned cycle under G18 or G19: the library's cycles drill along Z only,
// so the hole is refused before its first move rather than drilled along
// an axis the plane does not name.
inline constexpr int32_t ERR_CYCLE_PLANE = 35;
inline constexpr int32_t ERR_FILE_CHANGED = 36;       // a library or run file changed under the run (text names program, file)
inline constexpr int32_t ERR_NOT_SUPPORTED = 51;       // G code or modal value not supported or not restorable
inline constexpr int32_t ERR_COMP_D_WORD = 52;         // compensation needs D1 to D16
inline constexpr int32_t ERR_BAD_ARC = 53;             // no arc through the given points
inline constexpr int32_t ERR_BAD_PLANE = 54;           // plane not G17, G18, G19
inline constexpr int32_t ERR_COMP_RING_FULL = 55;
inline constexpr int32_t ERR_COMP_SEQUENCE = 56;       // compensation cannot start or end here
inline constexpr int32_t ERR_COMP_GEOMETRY = 57;       // compensated path cannot be computed
inline constexpr int32_t ERR_RTCP_NOT_COMPUTABLE = 58; // tool-centre move: unreachable or non-finite target
// A resume's return move or a run-from-line approach that did not arrive: a
// limit stopped it, an input stopped it, or an axis ended elsewhere.
inline constexpr int32_t ERR_APPROACH_LIMIT = 60;
inline constexpr int32_t ERR_APPROACH_INPUT = 61;
inline constexpr int32_t ERR_APPROACH_SHORT = 62;
inline constexpr int32_t ERR_NO_PULSE_RATE = 70;       // + machine axis 0..4: it moves with pulses per unit 0

// ---- alarms (machine and card) ------------------------------------------------
inline constexpr int32_t ALARM_CARD = 100;             // motion card alarm
inline constexpr int32_t ALARM_STOPPED = 101;          // stop requested; ends every wait and step
inline constexpr int32_t ALARM_CARD_FAULT = 102;
inline constexpr int32_t ALARM_SOFT_LIMIT_HELD = 200;
inline constexpr int32_t ALARM_HARD_LIMIT_HELD = 201;
inline constexpr int32_t ALARM_DRIVE = 202;
inline constexpr int32_t ALARM_SOFT_LIMIT = 203;
inline constexpr int32_t ALARM_HARD_LIMIT = 204;
inline constexpr int32_t ALARM_INPUT_FIRST = 205;      // alarm inputs 1..6: 205..210

// ---- the alarm table ---------------------------------------------------------------
// What an alarm does (the class the message file gives it): ignored, stop the
// machine, or only logged (any class above 1 logs).
enum AlarmClass : int32_t {
  ALARM_CLASS_IGNORED = 0,
  ALARM_CLASS_STOP = 1,
  ALARM_CLASS_LOGGED = 2,
};

// Every number above that the controller raises, with its class and the
// coded message that carries its text: the shipped message file fills its
// "#1000" rows in order from text 1000, so the row of code 7 is text 1005.
// The built-in classes (a message file without the row) and the check of the
// shipped message file both read this table; a new alarm is a name above, a
// row here and a row in the message files.
struct AlarmRow {
  int32_t code;
  AlarmClass cls;
  int32_t text;  // the language text number of its coded message, 1000..1499
};

inline constexpr AlarmRow kAlarmTable[] = {
    {ERR_PROGRAM_NOT_INDEXED, ALARM_CLASS_STOP, 1000},
    {ERR_END_LABEL, ALARM_CLASS_STOP, 1001},
    {ERR_WHILE_LABEL, ALARM_CLASS_STOP, 1002},
    {ERR_GOTO_LABEL, ALARM_CLASS_STOP, 1003},
    {ERR_NO_CALLER, ALARM_CLASS_STOP, 1004},
    {ERR_SYNTAX, ALARM_CLASS_STOP, 1005},
    {ERR_NO_ROOM, ALARM_CLASS_STOP, 1006},
    {ERR_VAR_WRITE, ALARM_CLASS_STOP, 1007},
    {ERR_DIV_ZERO, ALARM_CLASS_STOP, 1008},
    {ERR_LOOP_NUMBER, ALARM_CLASS_STOP, 1009},
    {ERR_M_RANGE, ALARM_CLASS_STOP, 1010},
    {ERR_G_RANGE, ALARM_CLASS_STOP, 1011},
    {ERR_VAR_READ, ALARM_CLASS_STOP, 1012},
    {ERR_NOT_FINITE, ALARM_CLASS_STOP, 1013},
    {ERR_OPEN_PROGRAM, ALARM_CLASS_STOP, 1014},
    {ERR_CARD_STARVED, ALARM_CLASS_LOGGED, 1015},
    {ERR_RECURSIVE_CALL, ALARM_CLASS_STOP, 1016},
    {ERR_USB_PROGRAM_GONE, ALARM_CLASS_LOGGED, 1017},
    {ERR_MACRO_REQUESTS, ALARM_CLASS_STOP, 1018},
    {ERR_BAD_CHARACTER, ALARM_CLASS_STOP, 1019},
    {ERR_DWELL_IN_AUX_RUN, ALARM_CLASS_STOP, 1020},
    {ERR_PROBE_WITHOUT_P, ALARM_CLASS_STOP, 1021},
    {ERR_PROBE_INPUT, ALARM_CLASS_STOP, 1022},
    {ERR_TOOL_MISMATCH, ALARM_CLASS_STOP, 1023},
    {ERR_NOT_SUPPORTED, ALARM_CLASS_STOP, 1024},
    {ERR_COMP_D_WORD, ALARM_CLASS_STOP, 1025},
    {ERR_BAD_ARC, ALARM_CLASS_STOP, 1026},
    {ERR_BAD_PLANE, ALARM_CLASS_STOP, 1027},
    {ERR_COMP_RING_FULL, ALARM_CLASS_STOP, 1028},
    {ERR_COMP_SEQUENCE, ALARM_CLASS_STOP, 1029},
    {ERR_COMP_GEOMETRY, ALARM_CLASS_STOP, 1030},
    {ERR_RTCP_NOT_COMPUTABLE, ALARM_CLASS_STOP, 1031},
    {ERR_APPROACH_LIMIT, ALARM_CLASS_STOP, 1032},
    {ERR_APPROACH_INPUT, ALARM_CLASS_STOP, 1033},
    {ERR_APPROACH_SHORT, ALARM_CLASS_STOP, 1034},
    {ERR_NO_PULSE_RATE, ALARM_CLASS_STOP, 1035},
    {ERR_NO_PULSE_RATE + 1, ALARM_CLASS_STOP, 1036},
    {ERR_NO_PULSE_RATE + 2, ALARM_CLASS_STOP, 1037},
    {ERR_NO_PULSE_RATE + 3, ALARM_CLASS_STOP, 1038},
    {ERR_NO_PULSE_RATE + 4, ALARM_CLASS_STOP, 1039},
    {ALARM_CARD, ALARM_CLASS_STOP, 1040},
    {ALARM_STOPPED, ALARM_CLASS_STOP, 1041},
    {ALARM_CARD_FAULT, ALARM_CLASS_STOP, 1042},
    {ALARM_SOFT_LIMIT_HELD, ALARM_CLASS_STOP, 1043},
    {ALARM_HARD_LIMIT_HELD, ALARM_CLASS_STOP, 1044},
    {ALARM_DRIVE, ALARM_CLASS_STOP, 1045},
    {ALARM_SOFT_LIMIT, ALARM_CLASS_STOP, 1046},
    {ALARM_HARD_LIMIT, ALARM_CLASS_STOP, 1047},
    {ALARM_INPUT_FIRST, ALARM_CLASS_STOP, 1048},
    {ALARM_INPUT_FIRST + 1, ALARM_CLASS_STOP, 1049},
    {ALARM_INPUT_FIRST + 2, ALARM_CLASS_STOP, 1050},
    {ALARM_INPUT_FIRST + 3, ALARM_CLASS_STOP, 1051},
    {ALARM_INPUT_FIRST + 4, ALARM_CLASS_STOP, 1052},
    {ALARM_INPUT_FIRST + 5, ALARM_CLASS_STOP, 1053},
    {ERR_MODAL_GROUP_TWICE, ALARM_CLASS_STOP, 1054},
    {ERR_CYCLE_NO_R, ALARM_CLASS_STOP, 1055},
    {ERR_CYCLE_NO_Z, ALARM_CLASS_STOP, 1056},
    {ERR_CYCLE_NO_P, ALARM_CLASS_STOP, 1057},
    {ERR_CYCLE_NO_Q, ALARM_CLASS_STOP, 1058},
    {ERR_CYCLE_LEVELS, ALARM_CLASS_STOP, 1059},
    {ERR_CYCLE_REPEAT, ALARM_CLASS_STOP, 1060},
    {ERR_FEED_NOT_POSITIVE, ALARM_CLASS_STOP, 1061},
    {ERR_NO_BLOCK_TO_RUN, ALARM_CLASS_STOP, 1062},
    {ERR_CYCLE_PLANE, ALARM_CLASS_STOP, 1063},
    {ERR_FILE_CHANGED, ALARM_CLASS_STOP, 1064},
};

// Each code and each text number once, the texts within the coded messages.
consteval bool AlarmTable_IsSound() {
  for (const AlarmRow& a : kAlarmTable) {
    if (a.text < 1000 || a.text > 1499) return false;
    int sameCode = 0, sameText = 0;
    for (const AlarmRow& b : kAlarmTable) {
      sameCode += a.code == b.code ? 1 : 0;
      sameText += a.text == b.text ? 1 : 0;
    }
    if (sameCode != 1 || sameText != 1) return false;
  }
  return true;
}
static_assert(AlarmTable_IsSound(), "an alarm code or text number is in the table twice");

// ---- results of a block step that are not errors ----------------------------------
// A step (statement, block, wait, queue hand-over) returns one of these, or
// an error or alarm number above.
enum StepResult : int32_t {
  STEP_DONE = 0,
  STEP_NOTHING = -1,    // done, nothing to do (a preview, a skipped block, no macro call)
  STEP_QUIET_END = -2,  // the run ends without a report (a pause took hold)
};
// An error or alarm number as a step result.
constexpr StepResult StepError(int32_t code) { return static_cast<StepResult>(code); }
