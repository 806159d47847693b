// Recording fake of the alarm reporter (fake_alarm.cpp): every Alarm_Raise in
// order; nothing is looked up, logged or stopped.
#pragma once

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
