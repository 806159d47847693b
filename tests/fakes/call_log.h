// One ordered log of the calls that recording fakes receive, shared by every
// fake that includes it, and per-function scripted results. The bodies live
// in tests/support/call_log.cpp (the library cnc_fake_calls, which every test
// and every program that links fakes gets): about 80 fakes and 50 tests
// include this header, and instantiating the map, deque and lock code in each
// of them was a third of a fake's compile.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct FakeCall {
  std::string name;
  std::vector<double> args;
  std::string text;      // a text argument (paths, texts), where the fake logs one
  std::string snapshot;  // gFakeCallSnapshot() at the call, when a test set it
};

// Fakes are called from the machine threads too (a run thread beside the
// test thread): the helpers below take one lock. A test that reads
// gFakeCalls directly does so once those threads are still.
extern std::vector<FakeCall> gFakeCalls;
// Set by a test to capture the state it cares about (run words, modes) with
// every logged call; FakeCalls_Reset leaves it.
extern std::function<std::string()> gFakeCallSnapshot;

void FakeCalls_RecordText(const std::string& name, const std::string& text,
                          std::initializer_list<double> args = {});
void FakeCalls_Record(const std::string& name, std::initializer_list<double> args = {});

// The next scripted result of name, or fallback when none is left.
int FakeCalls_Result(const std::string& name, int fallback = 0);
void FakeCalls_Script(const std::string& name, std::initializer_list<int> results);
void FakeCalls_Reset();

// Names in call order, optionally only those in the filter.
std::vector<std::string> FakeCalls_Names(const std::vector<std::string>& filter = {});
int FakeCalls_Count(const std::string& name);
// The arguments of the last call of name (empty when none).
std::vector<double> FakeCalls_LastArgs(const std::string& name);
