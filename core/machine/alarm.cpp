// Alarm reporting (see alarm.h).
#include "core/machine/alarm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/machine/eeprom.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/fmt.h"

std::atomic<int> gLastAlarm{-1};
std::atomic<uint32_t> gStopLine{0};
char gLastAlarmText[ALARM_TEXT_SIZE] = {};
char gAlarmPrefix[ALARM_TEXT_SIZE] = {};

namespace {

constexpr size_t LINE_TEXT_MAX = 79;  // characters read of the program line

// Guards gLastAlarm's test-and-set and both texts. Held only for the
// bookkeeping, never around the EEPROM, output or card writes, so it never
// nests with gMotionMutex.
std::mutex gAlarmMutex;

// The first stopping alarm since Alarm_MarkFirstStop, with its texts as they
// stood when it was raised (under gAlarmMutex). The alarms after it follow
// from the stop: a soft-limit stop (203) clears itself with the card's event
// bits, and the card's standing stop bit then raises 101.
struct FirstStop {
  int code = -1;
  char text[ALARM_TEXT_SIZE] = {};
  char prefix[ALARM_TEXT_SIZE] = {};
};
FirstStop gFirstStop;
// The stop standing now and what began it (under gAlarmMutex); the refusal's
// text is read by the screens every pass.
FirstStop gStopCause;
std::atomic<int> gRefusal{-1};
std::atomic<uint32_t> gRefusals{0};  // refusals so far: each one is shown anew

// A stopping alarm other than the stop set its outputs (the lamp lit) and the
// reset has not switched them back yet.
std::atomic<bool> gSignalStands{false};

// Stopping alarms between their stop request and the card's stop bit.
std::atomic<int> gStopsBeingSet{0};

bool IsCardAlarm(int code) { return code >= ALARM_CARD && code <= ALARM_CARD_FAULT; }

// One line of the program at the byte offset, at most 79 characters, cut at
// its line end. "" when the file or the line cannot be read: the alarm is
// logged all the same.
std::string ReadProgramLine(const char* path, long offset) {
  if (!path || !*path || offset < 0) return {};
  std::FILE* f = File_OpenRegularStream(path);
  if (!f) return {};
  char buf[LINE_TEXT_MAX + 1] = {};
  bool ok = std::fseek(f, offset, SEEK_SET) == 0 && std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  if (!ok) return {};
  std::string line(buf);
  size_t end = line.find('\n');
  if (end != std::string::npos) line.resize(end);
  if (!line.empty() && line.back() == '\r') line.pop_back();  // DOS line ends
  return line;
}

// ":L<n>[<line>]" within limit characters: the line is cut so that the
// closing bracket always fits.
std::string LineReference(int lineNumber, const std::string& lineText, size_t limit) {
  std::string head = ":L" + std::to_string(lineNumber) + "[";
  size_t room = limit > head.size() + 1 ? limit - head.size() - 1 : 0;
  return head + lineText.substr(0, room) + "]";
}

// The ring keeps at most 117 characters. A longer line gives up the end of
// its program text first (the reference stays readable), then the end of the
// alarm text, so it is cut, never dropped.
std::string MessageWithLine(const std::string& alarmText, const std::string& reference) {
  std::string ref = reference;
  size_t total = alarmText.size() + ref.size();
  if (total > static_cast<size_t>(MSG_TEXT_MAX)) {
    size_t open = ref.find('[') + 1;  // the program text lies between '[' and the last ']'
    size_t textLen = ref.size() - open - 1;
    size_t cut = std::min(textLen, total - MSG_TEXT_MAX);
    ref.erase(open + textLen - cut, cut);
  }
  size_t keep = MSG_TEXT_MAX > ref.size() ? MSG_TEXT_MAX - ref.size() : 0;
  return alarmText.substr(0, keep) + ref;
}

// Decides whether the alarm counts, keeps its texts, logs its line and, when
// it counts, writes its class as the stop request: all under the alarm lock,
// so the idle reset (Alarm_ForgetStop, Alarm_ReleaseStop) falls before the
// alarm or after its stop request, never between them, and no stop stands
// without its code. A stop counts as being set (Alarm_StopBeingSet) from
// then until Act has written the card's stop bit. Returns the class to act
// on, or -1 when the alarm changes nothing. detail, when given, fills the
// coded text's one "%s" (the two codes of one modal group); a text without
// it is shown as it stands. forceStop: class 1 whatever the message file
// gives. label, when given, names what the alarm concerns (a limit's axes,
// " X+:") before the line's reference, and the alarm stands once raised, as
// a line-less one does.
int RecordAlarm(int code, const char* detail, int line, long offset, const char* path, bool forceStop = false,
                const char* label = nullptr) {
  const int row = Alarm_FindRow(code);
  const int cls = forceStop   ? ALARM_CLASS_STOP
                  : row >= 0 ? gLangTexts[static_cast<size_t>(row)].type
                             : Alarm_BuiltinClass(code);
  if (cls < 0 || cls == ALARM_CLASS_IGNORED) return -1;
  if (const int stop = gStopRequest.load();
      stop == ALARM_CLASS_STOP && (code == ALARM_STOPPED || cls != ALARM_CLASS_STOP))
    return -1;  // a stopped machine takes only stops, and its own 101 once

  std::string alarmText = row >= 0 ? Lang_Text(row) : "";
  if (alarmText.empty()) alarmText = Fmt_Checked("Alarm %d", code);  // the message file gave no text
  if (detail != nullptr) alarmText = Fmt_Checked(alarmText, detail);
  std::string lineText = line >= 0 ? ReadProgramLine(path, offset) : std::string();
  std::string message;
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  // Decided again under the lock: a stop raised or released meanwhile counts.
  const int stop = gStopRequest.load();
  if (stop == ALARM_CLASS_STOP && code == ALARM_STOPPED) return -1;
  if (stop == ALARM_CLASS_STOP && cls != ALARM_CLASS_STOP) return -1;
  if ((line < 0 || label != nullptr) && gLastAlarm.load() == code) return -1;  // a standing line-less or labelled alarm
  gLastAlarm = code;
  Fmt_CopyTo(gLastAlarmText, sizeof gLastAlarmText, alarmText);
  if (line >= 0) {
    int lineNumber = line < INT32_MAX ? line + 1 : line;
    // " X+:" and ":L4[...]" give " X+:L4[...]": the label's colon is the reference's.
    std::string head = label != nullptr ? label : "";
    if (!head.empty() && head.back() == ':') head.pop_back();
    head.resize(std::min(head.size(), static_cast<size_t>(ALARM_TEXT_SIZE / 2)));
    std::string reference = LineReference(lineNumber, lineText, ALARM_TEXT_SIZE - 1 - head.size());
    Fmt_CopyTo(gAlarmPrefix, sizeof gAlarmPrefix, head + reference);
    message = MessageWithLine(label != nullptr ? label + alarmText : alarmText, reference);
  } else {
    message = std::string(gAlarmPrefix) + alarmText;
    message.resize(std::min(message.size(), static_cast<size_t>(MSG_TEXT_MAX)));
  }
  if (cls == ALARM_CLASS_STOP && gFirstStop.code < 0) {
    gFirstStop.code = code;
    std::memcpy(gFirstStop.text, gLastAlarmText, sizeof gFirstStop.text);
    std::memcpy(gFirstStop.prefix, gAlarmPrefix, sizeof gFirstStop.prefix);
  }
  // The first alarm of a stop is its cause: an alarm while no stop stands
  // begins a new one. The stop key's 101 is no cause, and the 101 that
  // follows an alarm (the card's stop it set) does not replace it.
  if (cls == ALARM_CLASS_STOP && code != ALARM_STOPPED && (stop != ALARM_CLASS_STOP || gStopCause.code < 0)) {
    gStopCause.code = code;
    std::memcpy(gStopCause.text, gLastAlarmText, sizeof gStopCause.text);
    std::memcpy(gStopCause.prefix, gAlarmPrefix, sizeof gStopCause.prefix);
  }
  // The ring's lock is innermost: the line is in the list before any
  // thread sees the stop it reports.
  Msg_AppendMarked(1, message.c_str(), cls);
  if (cls == ALARM_CLASS_STOP) ++gStopsBeingSet;  // until Act has written the card's stop bit
  gStopRequest = cls;
  return cls;
}

}  // namespace

void Alarm_SetPrefix(const char* text) {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  Fmt_CopyTo(gAlarmPrefix, sizeof gAlarmPrefix, text ? text : "");
}

void Alarm_CopyTexts(char (&lastText)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]) {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  std::memcpy(lastText, gLastAlarmText, sizeof lastText);
  std::memcpy(prefix, gAlarmPrefix, sizeof prefix);
}

void Alarm_MarkFirstStop() {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  gFirstStop = FirstStop{};
}

int Alarm_CopyFirstStop(char (&text)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]) {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  std::memcpy(text, gFirstStop.text, sizeof text);
  std::memcpy(prefix, gFirstStop.prefix, sizeof prefix);
  return gFirstStop.code;
}

int Alarm_CopyStopCause(char (&text)[ALARM_TEXT_SIZE], char (&prefix)[ALARM_TEXT_SIZE]) {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  std::memcpy(text, gStopCause.text, sizeof text);
  std::memcpy(prefix, gStopCause.prefix, sizeof prefix);
  return gStopCause.code;
}

void Alarm_Refuse(int textNumber) {
  gRefusal = textNumber;
  gRefusals.fetch_add(1, std::memory_order_release);
  Msg_Append(1, Lang_Text(textNumber));
}

void Alarm_RefuseBusy() {
  Alarm_Refuse(gStopRequest.load() == ALARM_CLASS_STOP ? TEXT_RUN_REFUSED_STOPPED : TEXT_MACHINE_BUSY);
}

int Alarm_Refusal() { return gRefusal.load(); }
uint32_t Alarm_RefusalCount() { return gRefusals.load(std::memory_order_acquire); }

void Alarm_EndStop() {
  gRefusal = -1;
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  gStopCause = FirstStop{};
}

int Alarm_FindRow(int code) {
  for (int n = LANG_MESSAGE_FIRST; n < LANG_TEXT_COUNT; ++n)
    if (gLangTexts[static_cast<size_t>(n)].value == code) return n;
  return -1;
}

// A missing or damaged message file must never turn an alarm into nothing:
// without its row an alarm keeps the class of the alarm table.
int Alarm_BuiltinClass(int code) {
  for (const AlarmRow& a : kAlarmTable)
    if (a.code == code) return a.cls;
  return -1;  // no number the controller raises
}

int Alarm_CodesWithoutText() {
  int missing = 0;
  for (const AlarmRow& a : kAlarmTable)
    if (const int row = Alarm_FindRow(a.code); row < 0 || Lang_Text(row)[0] == '\0') ++missing;
  return missing;
}

int Alarm_KnownCodeCount() { return static_cast<int>(std::size(kAlarmTable)); }

void Alarm_Raise(int code, int line, long offset, const char* path) { Alarm_RaiseDetail(code, nullptr, line, offset, path); }

namespace {

// What a recorded stop does besides its stop request (RecordAlarm wrote
// it): keeps the run's line, switches the outputs and stops the card. Out
// of the alarm lock, which never nests with gMotionMutex or the EEPROM's.
void Act(int code, int cls) {
  if (cls != ALARM_CLASS_STOP) return;
  if (gProgramRunning.load() != 0 && gAuxRun.load() == 0) {
    uint32_t stopLine;
    {
      std::lock_guard<std::mutex> lock(gSnapshotMutex);
      stopLine = static_cast<uint32_t>(gExecSnapshot.block.line);
    }
    gStopLine = stopLine;
    Eeprom_Write(&stopLine, EEPROM_STOP_LINE_OFFSET, sizeof stopLine);
  }
  if (code != ALARM_STOPPED) {
    gSignalStands = true;
    Io_AlarmOutputsOn();
  } else if (!gSignalStands.load()) {
    Io_AlarmOutputsOff();
  }  // else: the card's stop that a standing alarm set; its lamp stays lit
  if (!IsCardAlarm(code)) Card_SetControlBit2(1);  // stops the card
  --gStopsBeingSet;
}

}  // namespace

void Alarm_RaiseDetail(int code, const char* detail, int line, long offset, const char* path) {
  const int cls = RecordAlarm(code, detail, line, offset, path);
  if (cls >= 0) Act(code, cls);
}

void Alarm_RaiseLimit(int code, const char* axes) {
  if (gLastAlarm.load() == code) return;
  // The block the card was moving when it met the limit: the run's own, of
  // the main run under way, read from its file (a called program's block
  // has no line of the run's file to show).
  int line = -1;
  long offset = -1;
  if (gProgramRunning.load() != 0 && gAuxRun.load() == 0) {
    std::lock_guard<std::mutex> lock(gSnapshotMutex);
    const BlockState& b = gExecSnapshot.block;
    if (gExecSnapshotRun != 0 && gExecSnapshotRun == gEepromRunId.load() && b.fromCalledFile == 0 && b.line > 0) {
      line = b.line - 1;  // the block keeps its line as the operator counts it
      offset = b.offset;
    }
  }
  if (line < 0) {
    Alarm_SetPrefix(axes);
    Alarm_Raise(code, -1, -1, nullptr);
    return;
  }
  const std::string path = Run_ProgramPath();
  const int cls = RecordAlarm(code, nullptr, line, offset, path.c_str(), false, axes);
  if (cls >= 0) Act(code, cls);
}

void Alarm_RaiseStop(int code, int line, long offset, const char* path) {
  const int cls = RecordAlarm(code, nullptr, line, offset, path, true);
  if (cls >= 0) Act(code, cls);
}

bool Alarm_StopBeingSet() { return gStopsBeingSet.load() != 0; }

void Alarm_Cleared(int code) {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  if (gLastAlarm.load() != code) return;
  gStopRequest = 0;
  gLastAlarm = -1;
  gAlarmPrefix[0] = '\0';  // an ended alarm's label must not lead the next one
}

void Alarm_ForgetStop() {
  {
    std::lock_guard<std::mutex> lock(gAlarmMutex);
    gLastAlarm = -1;
    gAlarmPrefix[0] = '\0';  // the ended alarm's line or axes must not lead the next one
  }
  Alarm_EndStop();  // nor its cause or a refusal the next stop
}

void Alarm_ReleaseStop() {
  std::lock_guard<std::mutex> lock(gAlarmMutex);
  if (gLastAlarm.load() == -1) gStopRequest = 0;
}

void Alarm_Reset() {
  Alarm_ForgetStop();
  gStopRequest = 0;
}

void Alarm_CardStop() { Card_SetControlBit2(1); }

void Alarm_CardStopRelease() { Card_SetControlBit2(0); }

void Alarm_CardStopPulse() {
  Card_SetControlBit2(1);
  Card_SetControlBit2(0);
}

void Alarm_ResetOutputs() {
  gSignalStands = false;
  Io_AlarmOutputsOff();
}
