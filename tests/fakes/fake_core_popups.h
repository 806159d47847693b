// FakeCore of the pop-up tests: the machine-core neighbours of the pop-ups in
// one thread-safe file (the pop-ups call some of them from two threads).
// The encoder count written with Io_SetEncoderCount is seen in gEncoderCount
// only after the next FakeCore_Poll, as the status poll would publish it.
// Language text n reads "T<n>" unless a test set another. Everything is
// recorded in order.
#pragma once

#include <string>
#include <vector>

void FakeCore_Reset();
// Publishes the last written encoder count (if any) to gEncoderCount.
void FakeCore_Poll();
// Sets the count as the screen below left it (seen at once).
void FakeCore_SetCount(int count);
// Every Io_SetEncoderCount value since the last reset.
std::vector<int> FakeCore_CountWrites();
std::vector<int> FakeCore_DriverSwitch();
int FakeCore_Screenshots();
std::vector<std::string> FakeCore_RingLines();
// Before any thread shows it; "" makes the text absent.
void FakeCore_SetLangText(int n, const std::string& text);
void FakeCore_SetMsgText(const std::string& text);
