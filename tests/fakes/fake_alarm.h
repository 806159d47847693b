// Recording fake of the alarm reporter (fake_alarm.cpp): every Alarm_Raise in
// order; nothing is looked up, logged or stopped.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/machine/alarm.h"

struct RaisedAlarm {
  int code;
  int line;
  long offset;
  std::string path;
  std::string detail = "";  // Alarm_RaiseDetail's
};

extern std::vector<RaisedAlarm> gRaisedAlarms;
// Alarm_ResetOutputs calls (the idle reset's).
extern std::atomic<int> gFakeAlarmOutputResets;
// Alarm_Refuse's text numbers in order; the cause Alarm_CopyStopCause gives
// (-1 none, set by a test), which Alarm_EndStop clears with the refusal.
extern std::vector<int> gRefusedTexts;
extern int gFakeStopCause;
extern std::string gFakeStopCauseText, gFakeStopCausePrefix;
// What Alarm_StopBeingSet answers (a test holds a stop half set).
extern std::atomic<bool> gFakeStopBeingSet;
// The card's stop bit as the alarm module was asked to write it: 1 set, 0
// cleared (a pulse is both), in order; each reaches the card's register
// (Card_SetControlBit2) where the test links a card.
extern std::vector<int> gFakeCardStops;
