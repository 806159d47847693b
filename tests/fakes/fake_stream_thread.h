// Fake of the streaming thread module (fake_stream_thread.cpp).
#pragma once
#include <atomic>
extern std::atomic<int> gFakeProgramActive;  // what Stream_ProgramActive answers
