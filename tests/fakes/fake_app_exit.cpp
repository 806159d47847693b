/*
 * Records exit requests in globals and returns, so the process runs on.
 */
#include "tests/fakes/fake_app_exit.h"

#include "platform/app_exit.h"

std::atomic<int> gFakeExitCalls{0};
std::atomic<int> gFakeExitCode{-1};

std::string gFakeExitReason;

void App_Exit(int code, const char* reason) {
  gFakeExitReason = reason != nullptr ? reason : "";
  gFakeExitCode = code;
  // Raised last, so a thread that sees the new count finds reason and code stored.
  ++gFakeExitCalls;
}

void App_SetExitHook(AppExitHook) {}
