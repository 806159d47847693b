// Test fixture for the block pipeline and the macro variables: the block
// fixture with the modal defaults of a fresh run (G1 G17 G90 G94 G21 G40 G49
// G98 G54, F1000), zeroed setting and coordinate files in the sandbox, an empty
// call log and the run words of a main run.
#pragma once

#include <cstring>
#include <vector>

#include "interp/run/run_thread.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_prog_index.h"
#include "tests/interp/block_fixture.h"

class PipelineFixture : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    FakeCalls_Reset();
    gFakeIndexedPrograms.clear();
    gFakeLocals.clear();
    gModalG = Modal_RunStartG();
    gModalG[G_GROUP_RETURN_LEVEL] = 98;
    gPrevModalG = gModalG;
    gModalWords[WORD_F] = 1000;  // a fresh run's feed, parameter 61
    gAuxRun = 0;
    gMachineMode = 8;
    gStartLine = 0;
    gIndexRun = 0;
    gDisplayLine = 0;
    gLineCount = 0;
    gStopRequest = 0;
    gInputCount = 20;
    gCompOutCount = 0;
    for (int n = 1500; n <= 2499; ++n) SysVar_Set(n, 0.0);
    WriteBytes(SETTING_FILE_PATH, std::vector<uint8_t>(SETTING_FILE_SIZE, 0));
    WriteBytes(COORDINATE_FILE_PATH, std::vector<uint8_t>(COORDINATE_FILE_SIZE, 0));
  }

  static void P(int n, double v) { gParamTable[static_cast<size_t>(n)].value = v; }
  static void IoTriple(int first, double port, double enable, double level) {
    P(first, port);
    P(first + 1, enable);
    P(first + 2, level);
  }

  // The 8-byte value at byte `at` of a stored file.
  double FileDouble(const char* path, size_t at) const {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    double v = -12345;
    if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
    return v;
  }

};
