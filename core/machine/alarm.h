// Alarm reporting: every failure the operator must see (interpreter errors,
// card and input alarms, a lost USB disk, a move the segment generator
// cannot run) goes through Alarm_Raise by number. The coded messages of the
// language table decide: class 0 is ignored, class 1 stops the machine, any
// other class is only logged. A number without a coded message takes its
// built-in class and the text "Alarm <n>".
//
// This module owns the stop, the last alarm and the card's stop bit:
// gStopRequest, gLastAlarm and the card's control bit 2 are written here
// alone (tools/check_names.py finds any other writer), so every stop has its
// number, its ring line, the code the screens show and the card's stop bit.
// An alarm is recorded and its class written as the stop request under one
// lock, the one the idle reset's two halves take, so a reset never falls
// between an alarm and its stop. The others end an alarm through the calls below:
// the status poll when a limit's event bits are gone and in its idle reset,
// the status outputs' steps when a warning's time is up, start-up once.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/machine/error_codes.h"

inline constexpr int ALARM_TEXT_SIZE = 80;

extern std::atomic<int> gLastAlarm;   // code of the last alarm raised, -1 none; written here alone
extern std::atomic<uint32_t> gStopLine;  // display line + 1 where a class-1 alarm stopped a main run

// The last alarm's text and the label put before a line-less alarm (or the
// ":L<n>[<line>]" reference of the last alarm with a line). Both are written
// and read from several threads: use the functions below, which copy under
// the alarm lock.
extern char gLastAlarmText[ALARM_TEXT_SIZE];
extern char gAlarmPrefix[ALARM_TEXT_SIZE];

// Status poll: sets the label of the axes or input concerned ("" empties it).
void Alarm_SetPrefix(const char* text);
void Alarm_CopyTexts(char (&lastText)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]);

// Forgets the first stopping alarm, so that the next one raised is kept with
// its texts (the batch runner marks the start of its run).
void Alarm_MarkFirstStop();
// The first stopping alarm since the mark and its texts as they were when it
// was raised; -1 (texts empty) when none was raised.
int Alarm_CopyFirstStop(char (&text)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]);
// The stopping alarm that began the stop standing now, with its texts as they
// were when it was raised, until the idle reset ends the stop: -1 (texts
// empty) while no stop stands or the stop key began it. A limit's stop clears
// its own alarm with the card's event bits and leaves the card's stop bit,
// which then stands as 101: the screen still shows why the machine stopped.
// Any thread; takes the alarm lock.
int Alarm_CopyStopCause(char (&text)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]);
// A request refused because a stop stands (an MDI line, go to zero, homing,
// cycle start, a menu key) or the machine is busy: the reason, language text
// n, goes to the message list, and the production screen's message line
// shows it for a while in place of the stop or the run's line. Any thread;
// logs one line.
void Alarm_Refuse(int textNumber);
// A key or request the machine's state refuses says why, as Alarm_Refuse:
// a stop stands (text 267: reset it first), else the machine is busy (text
// 673). Any thread; logs one line.
void Alarm_RefuseBusy();
// The text of the last refusal, -1 none since the last idle reset, and how
// many refusals came so far (a new one shows anew). Any thread; lock-free.
int Alarm_Refusal();
uint32_t Alarm_RefusalCount();
// The idle reset has released the stop: no cause, no refusal any more.
// Control loop; lock-free apart from the alarm lock; no allocation.
void Alarm_EndStop();

// Index 1000..1499 of the first coded message whose value is code, -1 none.
int Alarm_FindRow(int code);

// The class of an alarm number that has no coded message (the message file
// is missing or damaged): its class in the alarm table (error_codes.h), -1
// for numbers the controller never raises.
int Alarm_BuiltinClass(int code);
// Of the numbers the controller raises, how many have no coded message with
// a text (start-up's check of the message file), and how many there are.
int Alarm_CodesWithoutText();
int Alarm_KnownCodeCount();

// Reports alarm code. line: 0-based program line or -1 for none; offset: byte
// offset of that line in path. Called from the program-run, control-loop,
// streaming and GUI threads. May block: reads the program line (file I/O),
// writes the EEPROM and the card registers on a class-1 alarm. Allocates only
// the log line's text.
// The outputs of a class-1 alarm: a stop (101) switches those of parameters
// 96/97 off (spindle, coolant, the alarm lamp); any other stopping alarm sets
// those of 264/265 to the levels of 98 (the lamp lit) and its signal stands
// until the reset (Alarm_ResetOutputs). The card's stop that such an alarm
// set is seen as a 101 once the alarm clears itself (a soft limit backed
// off); that 101 leaves the alarm's outputs as they are, so the lamp stays
// lit until the operator resets.
void Alarm_Raise(int code, int line, long offset, const char* path);
// As Alarm_Raise, with detail filling the coded text's "%s" (a text without
// one is shown as it stands).
void Alarm_RaiseDetail(int code, const char* detail, int line, long offset, const char* path);

// A limit's alarm (200, 201, 203, 204) with the axes it concerns (" X+:"),
// and, while a main run moves a block of its own file, that block's line:
// " X+:L4[G1 X500]" after the alarm's text, so the operator sees which
// block ran into the limit. It stands once raised: while it is the last
// alarm, the same code again changes nothing (its axes and line stay).
// Status poll (control loop); reads the program line as Alarm_Raise does.
void Alarm_RaiseLimit(int code, const char* axes);

// As Alarm_Raise, but a stop whatever class the message file gives the
// code: for a stop the run cannot go on from (the segment generator met a
// move it cannot run, and its walk has ended). Streaming thread.
void Alarm_RaiseStop(int code, int line, long offset, const char* path);

// A stopping alarm has set the stop request and not yet the card's stop bit
// (the status poll waits with its idle reset). Any thread; lock-free.
bool Alarm_StopBeingSet();

// The alarm code ended by itself (a limit whose event bits are gone, a
// warning whose time is up): when it is still the last alarm, no stop or
// warning stands any more, no alarm is the last and the prefix is empty.
// An alarm raised meanwhile is left standing. Its cause (Alarm_CopyStopCause)
// stays for the card's stop that follows a limit. Any thread; takes the
// alarm lock; no allocation.
void Alarm_Cleared(int code);
// The status poll's idle reset (the run's owner decides when: RunOwner_StopStep),
// in two halves around its card and run-state resets: Alarm_ForgetStop first (no last alarm, prefix, cause or refusal),
// Alarm_ReleaseStop last (gStopRequest := 0, so a run request is refused
// until the reset is whole). An alarm raised between the two keeps its stop.
// Control loop; takes the alarm lock; no allocation.
void Alarm_ForgetStop();
void Alarm_ReleaseStop();
// The card's stop bit, written here alone (tools/check_names.py finds any
// other writer): the stop key sets it (the status poll then raises 101, the
// operator's stop), the reset key and the status poll's idle reset clear it,
// the parameter push pulses it to halt the card before it writes the axes'
// configuration, and a run started into a stop sets it again. Any thread;
// take the motion lock for the card's register alone.
void Alarm_CardStop();
void Alarm_CardStopRelease();
void Alarm_CardStopPulse();

// Start-up's run-time defaults: no stop, warning or last alarm stands (the
// ring keeps the lines of earlier steps). GUI thread, before the machine
// threads start.
void Alarm_Reset();

// The reset that releases a stop (the status poll's idle reset): the outputs
// as a stop leaves them (parameters 96/97 off), so a stopping alarm's lamp
// goes out with the alarm and never lights through the next run. Control
// loop; writes the output registers; no allocation.
void Alarm_ResetOutputs();
