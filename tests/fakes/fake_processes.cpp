/*
 * Stands in for listing processes and starting the controller: tests set a canned list and a start
 * hook, and the counts and start times gather until FakeProcesses_Reset clears them.
 */
#include "tests/fakes/fake_processes.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/processes.h"

namespace {
std::optional<std::string> gList;
std::function<void()> gStartHook;
int gLists = 0;
std::vector<int64_t> gStarts;
}  // namespace

void FakeProcesses_Reset() {
  gList.reset();
  gStartHook = nullptr;
  gLists = 0;
  gStarts.clear();
}

void FakeProcesses_SetList(std::optional<std::string> text) { gList = std::move(text); }
void FakeProcesses_SetStartHook(std::function<void()> hook) { gStartHook = std::move(hook); }
int FakeProcesses_Lists() { return gLists; }
std::vector<int64_t> FakeProcesses_StartTimes() { return gStarts; }

bool Process_WriteList(std::string_view targetPath) {
  // Counted before both failure returns, so a list that is unset or cannot be written still
  // counts.
  ++gLists;
  if (!gList) return false;
  std::FILE* f = std::fopen(Path_Map(targetPath).c_str(), "w");
  if (!f) return false;
  std::fwrite(gList->data(), 1, gList->size(), f);
  std::fclose(f);
  return true;
}

int Process_RunController() {
  // Stamped before the hook runs, since the hook may move the clock.
  gStarts.push_back(Clock_MonoUs());
  if (gStartHook) gStartHook();
  return 0;
}
