// Fake of the program-run thread module: its run words, set by tests, and a
// recording PosFile writer, request and reader (logged as
// ("GcProg_WritePosFile"), ("GcProg_RequestPosFile") and ("GcProg_ReadPosFile"),
// the writer and reader answering their scripts, default 1).
#include <cstring>

#include "interp/run/run_file.h"
#include "interp/run/run_thread.h"
#include "tests/fakes/call_log.h"

int32_t gIndexRun = 0;
std::atomic<int32_t> gRunPendingStart{0};
std::atomic<int32_t> gRunStarted{0};
std::array<std::atomic<double>, AXIS_MAX> gProgExtentMax{};
std::array<std::atomic<double>, AXIS_MAX> gProgExtentMin{};
char gRunFilePath[PATH_TEXT_SIZE] = {};
std::atomic<uint32_t> gPosFileWord{0};
std::atomic<int> gRunThreadQuit{0};

void Interp_SetRunScreenHooks(const RunScreenHooks&) {}

void GcProg_CopyRunFilePath(char (&out)[PATH_TEXT_SIZE]) { std::memcpy(out, gRunFilePath, sizeof out); }

std::string GcProg_PosFilePath(const char* programPath) {
  const char* slash = programPath != nullptr ? std::strrchr(programPath, '/') : nullptr;
  return std::string("/mnt/nand1-1/.") + (slash != nullptr ? slash + 1 : (programPath ? programPath : "")) + ".pos";
}

int GcProg_WritePosFile(const char*) {
  FakeCalls_Record("GcProg_WritePosFile");
  return FakeCalls_Result("GcProg_WritePosFile", 1);
}

void GcProg_RequestPosFile(const char*) { FakeCalls_Record("GcProg_RequestPosFile"); }

int GcProg_ReadPosFile(const char*) {
  FakeCalls_Record("GcProg_ReadPosFile");
  return FakeCalls_Result("GcProg_ReadPosFile", 1);
}

void GcProg_LogCompDropped() { FakeCalls_Record("GcProg_LogCompDropped"); }

void* Interp_RunThread(void*) { return nullptr; }  // ends at once
