// Run bookkeeping: processing time on the card clock, end-of-run log lines,
// piece counts, the 50-job history ring with its two NAND files, program
// selection and auxiliary run requests.
#include "core/machine/run_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/paths.h"

std::atomic<int> gRunTimerState{2};
std::atomic<uint32_t> gRunTimerStart{0};
std::atomic<uint32_t> gRunTimerBase{0};
std::atomic<uint32_t> gRunTimerPause{0};
std::atomic<int> gRunTimerActive{0};
std::atomic<uint32_t> gLastRunSeconds{0};
std::atomic<uint32_t> gRunSeconds{0};
std::atomic<uint32_t> gRunStartTime{0};

HistoryTable gHistory{};
std::mutex gHistoryMutex;
std::atomic<int> gHistoryNewest{-1};

namespace {

constexpr int TIMER_PAUSE = 0;
constexpr int TIMER_RESUME = 1;
constexpr int TIMER_START = 2;
constexpr int END_OF_PROGRAM = 30;
constexpr int END_OF_REPEAT = 47;
constexpr int64_t AUX_WAIT_STEP_MS = 20;

std::mutex gTimerMutex;

// Set at start-up; read on the GUI and program-run threads.
std::atomic<void (*)()> gHistoryChangedHook{nullptr};
std::atomic<void (*)()> gProgramChangedHook{nullptr};

void Notify(const std::atomic<void (*)()>& hook) {
  if (void (*const call)() = hook.load(); call != nullptr) call();
}

// The program's file name: the part after the last "/", or the whole path.
std::string ProgramFileName() {
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(slash + 1) : std::string(path);
}

bool ReadableRegularFile(const char* path) {
  return path != nullptr && path[0] != '\0' && File_CanRead(path);
}

uint32_t NowTick() { return gCardTick.load(); }

uint32_t WallTime32() { return static_cast<uint32_t>(Clock_WallTime()); }

}  // namespace

// ---- processing timer ------------------------------------------------------------

void RunLog_Timer(int mode) {
  std::lock_guard lock(gTimerMutex);
  const uint32_t now = NowTick();
  switch (mode) {
    case TIMER_PAUSE:
      if (gRunTimerState.load() == 0) return;  // a second pause keeps the first one's start
      gRunTimerPause = now;
      gRunTimerState = 0;
      gRunTimerActive = 0;
      return;
    case TIMER_RESUME: {
      const uint32_t pause = gRunTimerState.load() == 0 ? now - gRunTimerPause.load() : 0;
      gRunTimerStart = gRunTimerStart.load() + pause;
      gRunTimerPause = 0;
      gRunTimerState = 1;
      gRunTimerActive = 1;
      return;
    }
    case TIMER_START:
      gRunTimerState = 2;
      gRunTimerStart = now;
      gRunTimerBase = gRunSeconds.load();
      gRunTimerPause = 0;
      gRunTimerActive = 1;
      return;
    default:
      return;
  }
}

int RunLog_MainLoopUpdate() {
  if (Run_StateIs(RunState::Running) && gRunTimerActive.load() == 1) {
    const uint32_t last = RunLog_TickSeconds(gRunTimerStart.load(), NowTick());
    gLastRunSeconds = last;
    gRunSeconds = gRunTimerBase.load() + last;
    return 1;
  }
  if (Run_StateIs(RunState::Idle)) RunLog_Timer(TIMER_START);
  return 0;
}

// ---- program ends --------------------------------------------------------------------

void RunLog_ProgramEnd(int code) {
  if (code == END_OF_PROGRAM) {
    const uint32_t s = gLastRunSeconds.load();
    char line[256];
    std::snprintf(line, sizeof line, "%s %s%02u:%02u:%02u,%s%d", ProgramFileName().c_str(), Lang_Text(TEXT_TIME),
                  s / 3600, (s / 60) % 60, s % 60, Lang_Text(TEXT_PIECES), Param_Int(PARAM_PIECES));
    Msg_Append(1, line);
  } else if (code == END_OF_REPEAT) {
    RunLog_Timer(TIMER_START);
    if (Param_Int(PARAM_PIECES) == Param_Int(PARAM_PIECE_TARGET)) RunLog_AppendHistory(1);
  }
}

// ---- processing history -----------------------------------------------------------------

int History_NewestIndexOf(const HistoryTable& table) {
  int newest = -1;
  int32_t best = 0;
  for (int i = 0; i < HISTORY_SIZE; ++i) {
    const auto end = static_cast<int32_t>(table[static_cast<size_t>(i)].endTime);
    if (end > best) {
      best = end;
      newest = i;
    }
  }
  return newest;
}

int History_NewestIndex() {
  std::lock_guard lock(gHistoryMutex);
  return History_NewestIndexOf(gHistory);
}

void History_Copy(HistoryTable& out) {
  std::lock_guard lock(gHistoryMutex);
  out = gHistory;
}

void RunLog_AppendHistory(int mode) {
  if (mode != 1) return;
  std::vector<uint8_t> start;
  if (Param_Int(PARAM_PIECES) != 0 && File_ReadAll(HISTORY_START_FILE_PATH, start, sizeof(uint32_t))) {
    uint32_t startTime = 0;
    std::memcpy(&startTime, start.data(), start.size());
    gRunStartTime = startTime;
    HistoryTable copy;
    {
      std::lock_guard lock(gHistoryMutex);
      // The ring overwrites its oldest record.
      const int slot = (History_NewestIndexOf(gHistory) + 1) % HISTORY_SIZE;
      HistoryRecord& r = gHistory[static_cast<size_t>(slot)];
      r = HistoryRecord{};
      Fmt_CopyTo(r.name, sizeof r.name, ProgramFileName());
      r.runSeconds = static_cast<int32_t>(gRunSeconds.load());
      r.pieces = Param_Int(PARAM_PIECES);
      r.startTime = startTime;
      r.endTime = WallTime32();
      gHistoryNewest = slot;
      copy = gHistory;
    }
    File_WriteWhole(HISTORY_FILE_PATH, copy.data(), sizeof copy);
  }
  const uint32_t now = WallTime32();
  gRunStartTime = now;
  File_WriteWhole(HISTORY_START_FILE_PATH, &now, sizeof now);
  gRunSeconds = 0;
  gRunTimerBase = 0;
  Notify(gHistoryChangedHook);
}

// ---- programs --------------------------------------------------------------------------

void RunLog_SetScreenHooks(const RunLogScreenHooks& hooks) {
  gHistoryChangedHook = hooks.historyChanged;
  gProgramChangedHook = hooks.programChanged;
}

int RunLog_SelectProgram(const char* path) {
  if (Machine_IsBusy() != 0) return 0;
  if (path == nullptr || std::strlen(path) >= PATH_TEXT_SIZE || !ReadableRegularFile(path)) return 0;
  char current[PATH_TEXT_SIZE];
  Run_CopyProgramPath(current);
  if (std::strncmp(path, current, PATH_TEXT_SIZE) != 0) {
    Eeprom_StoreProgramPath(path);
    RunLog_AppendHistory(1);
    Notify(gProgramChangedHook);
    // What the message line said of the last program's resume (nothing to
    // resume, a run cut off) is not about this one; the list keeps it.
    MachineState_EndIdleNote();
  }
  Run_SetProgramPath(path);
  gResumeRefused = 0;  // a program chosen anew: its cycle start starts it
  gUsbProgramDisk = Usb_ProgramDiskOf(path);
  RunOwner_Event(RunEvent::Select);
  Param_Set(PARAM_PIECES, 0.0);  // kept in the EEPROM image, not in the setting file
  Eeprom_StoreCounter(PARAM_PIECES);
  char line[256];
  std::snprintf(line, sizeof line, "%s%s", Lang_Text(TEXT_PROGRAM_SELECTED), path);
  Msg_Append(1, line);
  return 1;
}

namespace {
int RunAux(const char* path, std::optional<ModeRequest> mode, uint32_t homing = 0) {
  if (path == nullptr) return 0;
  if (gStopRequest.load() == 1) {  // the program-run thread drops every request while a stop stands
    Alarm_Refuse(TEXT_RUN_REFUSED_STOPPED);
    return 0;
  }
  if (std::strlen(path) >= PATH_TEXT_SIZE || !ReadableRegularFile(path)) {
    const std::string_view text = Lang_Text(TEXT_AUX_FILE_MISSING);
    Msg_Append(1, Fmt_Checked(text.empty() ? std::string_view("%s") : text, path).c_str());
    return 0;
  }
  while (gAuxRun.load() != 0) {
    if (gStopRequest.load() == 1) return 0;
    Clock_SleepMs(AUX_WAIT_STEP_MS);
  }
  Jog_CoupleAxes();
  // The mode goes in with the request, after the wait: the end of the run
  // waited for gives the manual mode back, and a mode set before it would
  // be lost (the macro would run in the manual mode) or, on a refusal, put
  // back over that end (the machine left in mode 11 with nothing running).
  return Run_Request({.aux = true, .path = path, .mode = mode, .homing = homing}) ? 1 : 0;
}
}  // namespace

int RunLog_RunAuxFile(const char* path) { return RunAux(path, std::nullopt); }

int RunLog_RunMacro(const char* path) { return RunAux(path, ModeRequest::MacroRun); }

int RunLog_RunHomingFile(const char* path, uint32_t axes) { return RunAux(path, std::nullopt, axes); }

int Util_FileExists(const char* path) {
  if (path == nullptr) return -1;
  return ::access(Path_Map(path).c_str(), F_OK) == 0 ? 0 : -1;
}
