// Recording fake of the alarm reporter: Alarm_Raise only records; the other
// operations keep plain state, so the modules that report link without the
// message ring, the EEPROM, the outputs and the card.
#include "tests/fakes/fake_alarm.h"

#include <cstring>
#include <mutex>

#include "core/machine/machine_state.h"
#include "platform/fmt.h"

std::vector<RaisedAlarm> gRaisedAlarms;
std::atomic<int> gFakeAlarmOutputResets{0};
std::atomic<int> gLastAlarm{-1};
std::atomic<uint32_t> gStopLine{0};
char gLastAlarmText[ALARM_TEXT_SIZE] = {};
char gAlarmPrefix[ALARM_TEXT_SIZE] = {};

void Alarm_SetPrefix(const char* text) { Fmt_CopyTo(gAlarmPrefix, sizeof gAlarmPrefix, text != nullptr ? text : ""); }

void Alarm_CopyTexts(char (&lastText)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]) {
  std::memcpy(lastText, gLastAlarmText, ALARM_TEXT_SIZE);
  std::memcpy(prefix, gAlarmPrefix, ALARM_TEXT_SIZE);
}

int Alarm_FindRow(int) { return -1; }
int Alarm_BuiltinClass(int) { return -1; }
int Alarm_CodesWithoutText() { return 0; }
int Alarm_KnownCodeCount() { return 0; }

std::vector<int> gRefusedTexts;
int gFakeStopCause = -1;
std::string gFakeStopCauseText, gFakeStopCausePrefix;

int Alarm_CopyStopCause(char (&text)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]) {
  Fmt_CopyTo(text, sizeof text, gFakeStopCauseText);
  Fmt_CopyTo(prefix, sizeof prefix, gFakeStopCausePrefix);
  return gFakeStopCause;
}
uint32_t gFakeRefusals = 0;
void Alarm_Refuse(int textNumber) {
  gRefusedTexts.push_back(textNumber);
  ++gFakeRefusals;
}
void Alarm_RefuseBusy() { Alarm_Refuse(gStopRequest.load() == 1 ? 267 : 673); }
int Alarm_Refusal() { return gRefusedTexts.empty() ? -1 : gRefusedTexts.back(); }
uint32_t Alarm_RefusalCount() { return gFakeRefusals; }
void Alarm_EndStop() {
  gRefusedTexts.clear();
  gFakeStopCause = -1;
  gFakeStopCauseText.clear();
  gFakeStopCausePrefix.clear();
}

void Alarm_Raise(int code, int line, long offset, const char* path) {
  gRaisedAlarms.push_back(RaisedAlarm{code, line, offset, path != nullptr ? path : ""});
  gLastAlarm = code;
}

void Alarm_RaiseDetail(int code, const char* detail, int line, long offset, const char* path) {
  Alarm_Raise(code, line, offset, path);
  gRaisedAlarms.back().detail = detail != nullptr ? detail : "";
}

// The fake names the axes only: the run's line is the reporter's.
void Alarm_RaiseLimit(int code, const char* axes) {
  if (gLastAlarm.load() == code) return;
  Alarm_SetPrefix(axes);
  Alarm_Raise(code, -1, -1, nullptr);
}

// A stop whatever the class: the fake stops as the reporter would.
void Alarm_RaiseStop(int code, int line, long offset, const char* path) {
  Alarm_Raise(code, line, offset, path);
  gStopRequest = 1;
}

std::atomic<bool> gFakeStopBeingSet{false};
bool Alarm_StopBeingSet() { return gFakeStopBeingSet.load(); }

void Alarm_Cleared(int code) {
  if (gLastAlarm.load() != code) return;
  gStopRequest = 0;
  gLastAlarm = -1;
  gAlarmPrefix[0] = '\0';
}

void Alarm_ForgetStop() {
  gLastAlarm = -1;
  gAlarmPrefix[0] = '\0';
  Alarm_EndStop();
}

void Alarm_ReleaseStop() {
  if (gLastAlarm.load() == -1) gStopRequest = 0;
}

void Alarm_Reset() {
  Alarm_ForgetStop();
  gStopRequest = 0;
}

void Alarm_ResetOutputs() { ++gFakeAlarmOutputResets; }

std::vector<int> gFakeCardStops;

// The card's register write, where the test links a card (the simulated one
// or the recording fake); the fake itself needs none.
__attribute__((weak)) void Card_SetControlBit2(int on);

namespace {
std::mutex gCardStopsMutex;  // the stop key's thread and the control loop's
void CardStop(int on) {
  {
    std::lock_guard lock(gCardStopsMutex);
    gFakeCardStops.push_back(on);
  }
  if (Card_SetControlBit2 != nullptr) Card_SetControlBit2(on);
}
}  // namespace

void Alarm_CardStop() { CardStop(1); }
void Alarm_CardStopRelease() { CardStop(0); }
void Alarm_CardStopPulse() {
  CardStop(1);
  CardStop(0);
}
