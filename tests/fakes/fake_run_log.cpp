// Recording fake of the run bookkeeping: timer, program-end, history and
// program requests are logged; the timer and history words are plain state
// that tests set.
#include <unistd.h>

#include "core/machine/run_log.h"
#include "platform/paths.h"
#include "tests/fakes/call_log.h"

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

void RunLog_Timer(int mode) { FakeCalls_Record("RunLog_Timer", {static_cast<double>(mode)}); }
void RunLog_ProgramEnd(int code) { FakeCalls_Record("RunLog_ProgramEnd", {static_cast<double>(code)}); }
int RunLog_MainLoopUpdate() { return 0; }
void RunLog_AppendHistory(int mode) { FakeCalls_Record("RunLog_AppendHistory", {static_cast<double>(mode)}); }

// Logged; answers its scripted result (1 when none).
std::vector<std::string> gFakeSelectedPrograms;

int RunLog_SelectProgram(const char* path) {
  gFakeSelectedPrograms.emplace_back(path ? path : "");
  FakeCalls_RecordText("RunLog_SelectProgram", path ? path : "(null)");
  return FakeCalls_Result("RunLog_SelectProgram", 1);
}

// Logged; answers its scripted result (1, requested, when none).
int RunLog_RunAuxFile(const char* path) {
  FakeCalls_RecordText("RunLog_RunAuxFile", path ? path : "(null)");
  return FakeCalls_Result("RunLog_RunAuxFile", 1);
}

// Logged; answers its scripted result (1, requested, when none). The mode
// the real one asks for with the request is the owner's: not played here.
int RunLog_RunMacro(const char* path) {
  FakeCalls_RecordText("RunLog_RunMacro", path ? path : "(null)");
  return FakeCalls_Result("RunLog_RunMacro", 1);
}

// Logged with its axes; answers its scripted result (1, requested, when none).
int RunLog_RunHomingFile(const char* path, uint32_t axes) {
  FakeCalls_RecordText("RunLog_RunHomingFile", std::string(path ? path : "(null)") + " axes " + std::to_string(axes));
  return FakeCalls_Result("RunLog_RunHomingFile", 1);
}

int Util_FileExists(const char* path) {
  return path != nullptr && ::access(Path_Map(path).c_str(), F_OK) == 0 ? 0 : -1;
}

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

void RunLog_SetScreenHooks(const RunLogScreenHooks&) {}
