// Recording fake of platform/processes: the process list is a canned text
// (in the board's layout) written into the list file, or nothing at all;
// controller starts are counted with the virtual time they happened at.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

void FakeProcesses_Reset();
// The text the next lists write; nullopt: the list file is not written.
void FakeProcesses_SetList(std::optional<std::string> text);
// Runs inside each controller start (before it "ends").
void FakeProcesses_SetStartHook(std::function<void()> hook);
int FakeProcesses_Lists();                      // lists written or tried
std::vector<int64_t> FakeProcesses_StartTimes();  // Clock_MonoUs at each start
