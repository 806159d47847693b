// Recording fake of the work list (fake_work_list.cpp).
#pragma once
#include <deque>
#include <string>
#include <vector>

void FakeWorkList_Queue(const std::string& path);  // next answer of WorkList_Next
std::vector<int> FakeWorkList_Modes();             // modes of the calls, in order
void FakeWorkList_Reset();                         // also: appends accepted again
std::vector<std::string> FakeWorkList_Appended();  // WorkList_Append paths, in order
void FakeWorkList_RefuseAppends(bool refuse);
