// Recording fake of the streaming thread module: the first-batch flag only.
#include "core/motion/stream_thread.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_stream_thread.h"

void Stream_SetFirstBatchFlag(int32_t value) {
  FakeCalls_Record("Stream_SetFirstBatchFlag", {static_cast<double>(value)});
}

std::atomic<int> gFakeProgramActive{0};

int Stream_ProgramActive() { return gFakeProgramActive.load(); }

void* Stream_Thread(void*) { return nullptr; }  // ends at once
