// Test fixture for the scanner and parser: writes a program into the sandbox,
// makes it the scanner's input at offset 0 with fresh line counters, and
// clears the recording fakes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/machine/machine_state.h"
#include "interp/parse/scanner.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/support/sandbox.h"

inline constexpr const char* TEST_PROGRAM = "/mnt/nand1-1/t.nc";

class GcodeTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gRaisedAlarms.clear();
    gStopRequest = 0;
  }

  void TearDown() override {
    GcLex_Close();
    SandboxTest::TearDown();
  }

  // The program becomes the scanner input, read from its first byte.
  void Open(std::string_view text) {
    WriteFile(TEST_PROGRAM, text);
    ASSERT_EQ(GcLex_Open(TEST_PROGRAM), 1);
    gBlockOffset = 0;
    gNextBlockOffset = 0;
    gLineCount = 0;
    gDisplayLine = 0;
    gBlockLine = 0;
    gCountDisplayLines = 1;
    GcLex_Reset();
    GcLex_Seek(0);
  }

  static std::vector<int> AlarmCodes() {
    std::vector<int> codes;
    for (const RaisedAlarm& a : gRaisedAlarms) codes.push_back(a.code);
    return codes;
  }
};
