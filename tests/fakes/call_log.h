// One ordered log of the calls that recording fakes receive, shared by every
// fake that includes it (header only, so fakes that use it need no extra
// source), and per-function scripted results.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct FakeCall {
  std::string name;
  std::vector<double> args;
  std::string text;      // a text argument (paths, texts), where the fake logs one
  std::string snapshot;  // gFakeCallSnapshot() at the call, when a test set it
};

inline std::vector<FakeCall> gFakeCalls;
inline std::map<std::string, std::deque<int>> gFakeScripts;
// Set by a test to capture the state it cares about (run words, modes) with
// every logged call; FakeCalls_Reset leaves it.
inline std::function<std::string()> gFakeCallSnapshot;
// Fakes are called from the machine threads too (a run thread beside the
// test thread): the helpers below take this lock. A test that reads
// gFakeCalls directly does so once those threads are still.
inline std::mutex gFakeCallsMutex;

inline void FakeCalls_RecordText(const std::string& name, const std::string& text,
                                 std::initializer_list<double> args = {}) {
  std::lock_guard lock(gFakeCallsMutex);
  gFakeCalls.push_back(FakeCall{name, std::vector<double>(args), text,
                                gFakeCallSnapshot ? gFakeCallSnapshot() : std::string()});
}

inline void FakeCalls_Record(const std::string& name, std::initializer_list<double> args = {}) {
  FakeCalls_RecordText(name, std::string(), args);
}

// The next scripted result of name, or fallback when none is left.
inline int FakeCalls_Result(const std::string& name, int fallback = 0) {
  std::lock_guard lock(gFakeCallsMutex);
  auto it = gFakeScripts.find(name);
  if (it == gFakeScripts.end() || it->second.empty()) return fallback;
  const int r = it->second.front();
  it->second.pop_front();
  return r;
}

inline void FakeCalls_Script(const std::string& name, std::initializer_list<int> results) {
  std::lock_guard lock(gFakeCallsMutex);
  auto& q = gFakeScripts[name];
  q.insert(q.end(), results.begin(), results.end());
}

inline void FakeCalls_Reset() {
  std::lock_guard lock(gFakeCallsMutex);
  gFakeCalls.clear();
  gFakeScripts.clear();
}

// Names in call order, optionally only those in the filter.
inline std::vector<std::string> FakeCalls_Names(const std::vector<std::string>& filter = {}) {
  std::lock_guard lock(gFakeCallsMutex);
  std::vector<std::string> out;
  for (const auto& c : gFakeCalls) {
    if (filter.empty()) {
      out.push_back(c.name);
      continue;
    }
    for (const auto& f : filter) {
      if (c.name == f) out.push_back(c.name);
    }
  }
  return out;
}

inline int FakeCalls_Count(const std::string& name) {
  std::lock_guard lock(gFakeCallsMutex);
  int n = 0;
  for (const auto& c : gFakeCalls) n += c.name == name ? 1 : 0;
  return n;
}

// The arguments of the last call of name (empty when none).
inline std::vector<double> FakeCalls_LastArgs(const std::string& name) {
  std::lock_guard lock(gFakeCallsMutex);
  for (auto it = gFakeCalls.rbegin(); it != gFakeCalls.rend(); ++it) {
    if (it->name == name) return it->args;
  }
  return {};
}
