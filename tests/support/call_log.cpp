// The fakes' shared call log (tests/fakes/call_log.h).
#include "tests/fakes/call_log.h"

#include <deque>
#include <map>
#include <mutex>

// Collects the calls of the fakes in one ordered log and hands back results that a test has
// scripted by function name. Recording a call and asking for a result are separate steps, and
// asking records nothing. One mutex guards the log and the scripts, and the query functions return
// copies.
std::vector<FakeCall> gFakeCalls;
std::function<std::string()> gFakeCallSnapshot;

namespace {

std::mutex gFakeCallsMutex;

// Scripted results by function name; built on first use, so a fake called
// while another file's statics are being set up still finds it.
std::map<std::string, std::deque<int>>& Scripts() {
  static std::map<std::string, std::deque<int>> scripts;
  return scripts;
}

}  // namespace

void FakeCalls_RecordText(const std::string& name, const std::string& text, std::initializer_list<double> args) {
  std::lock_guard lock(gFakeCallsMutex);
  // The snapshot runs with the mutex held, so it must not call back into these functions; one
  // thread cannot lock a std::mutex twice.
  gFakeCalls.push_back(FakeCall{name, std::vector<double>(args), text,
                                gFakeCallSnapshot ? gFakeCallSnapshot() : std::string()});
}

void FakeCalls_Record(const std::string& name, std::initializer_list<double> args) {
  FakeCalls_RecordText(name, std::string(), args);
}

int FakeCalls_Result(const std::string& name, int fallback) {
  std::lock_guard lock(gFakeCallsMutex);
  auto& scripts = Scripts();
  auto it = scripts.find(name);
  // Each call uses up one result: after a script of 1, 0 the third call gets the fallback.
  if (it == scripts.end() || it->second.empty()) return fallback;
  const int r = it->second.front();
  it->second.pop_front();
  return r;
}

void FakeCalls_Script(const std::string& name, std::initializer_list<int> results) {
  std::lock_guard lock(gFakeCallsMutex);
  auto& q = Scripts()[name];
  q.insert(q.end(), results.begin(), results.end());
}

void FakeCalls_Reset() {
  std::lock_guard lock(gFakeCallsMutex);
  // The snapshot function stays set; only the calls and the unused results are dropped.
  gFakeCalls.clear();
  Scripts().clear();
}

std::vector<std::string> FakeCalls_Names(const std::vector<std::string>& filter) {
  std::lock_guard lock(gFakeCallsMutex);
  std::vector<std::string> out;
  for (const auto& c : gFakeCalls) {
    if (filter.empty()) {
      out.push_back(c.name);
      continue;
    }
    for (const auto& f : filter) {
      // The search goes on after a match, so a name given twice in the filter is listed twice for
      // one call.
      if (c.name == f) out.push_back(c.name);
    }
  }
  return out;
}

int FakeCalls_Count(const std::string& name) {
  std::lock_guard lock(gFakeCallsMutex);
  int n = 0;
  for (const auto& c : gFakeCalls) n += c.name == name ? 1 : 0;
  return n;
}

std::vector<double> FakeCalls_LastArgs(const std::string& name) {
  std::lock_guard lock(gFakeCallsMutex);
  for (auto it = gFakeCalls.rbegin(); it != gFakeCalls.rend(); ++it) {
    if (it->name == name) return it->args;
  }
  return {};
}
