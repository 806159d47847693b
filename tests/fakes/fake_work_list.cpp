// Recording fake of the work list: answers the paths a test queued, one per
// call, then "finished"; counts the calls (the control loop calls it on its
// own thread, so everything is under one lock).
#include "tests/fakes/fake_work_list.h"

#include <mutex>

#include "core/machine/machine_state.h"
#include "platform/fmt.h"
#include "screens/production/work_list.h"
#include "tests/fakes/call_log.h"

namespace {
std::mutex gLock;
std::deque<std::string> gNext;
std::vector<int> gModes;
std::vector<std::string> gAppended;
bool gRefuseAppends = false;
}  // namespace

int WorkList_Next(char* path, int mode) {
  std::lock_guard lock(gLock);
  gModes.push_back(mode);
  if (gNext.empty()) return 0;
  Fmt_CopyTo(path, WORKLIST_PATH_BUFFER_SIZE, gNext.front());
  gNext.pop_front();
  return 1;
}

void FakeWorkList_Queue(const std::string& path) {
  std::lock_guard lock(gLock);
  gNext.push_back(path);
}

std::vector<int> FakeWorkList_Modes() {
  std::lock_guard lock(gLock);
  return gModes;
}

void FakeWorkList_Reset() {
  std::lock_guard lock(gLock);
  gNext.clear();
  gModes.clear();
  gAppended.clear();
  gRefuseAppends = false;
}

int WorkList_Append(const char* path) {
  std::lock_guard lock(gLock);
  if (gRefuseAppends) return 0;
  gAppended.emplace_back(path ? path : "");
  return 1;
}

std::vector<std::string> FakeWorkList_Appended() {
  std::lock_guard lock(gLock);
  return gAppended;
}

void FakeWorkList_RefuseAppends(bool refuse) {
  std::lock_guard lock(gLock);
  gRefuseAppends = refuse;
}

void WorkList_Page() { FakeCalls_Record("WorkList_Page"); }

void WorkList_LoadCurrent() { FakeCalls_Record("WorkList_LoadCurrent"); }
