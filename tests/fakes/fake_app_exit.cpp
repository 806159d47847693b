#include "tests/fakes/fake_app_exit.h"

#include "platform/app_exit.h"

std::atomic<int> gFakeExitCalls{0};
std::atomic<int> gFakeExitCode{-1};

void App_Exit(int code) {
  gFakeExitCode = code;
  ++gFakeExitCalls;
}
