// Real process exit (see app_exit.h).
#include "platform/app_exit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<AppExitHook> gExitHook{nullptr};
}  // namespace

void App_SetExitHook(AppExitHook hook) { gExitHook = hook; }

void App_Exit(int code, const char* reason) {
  if (const AppExitHook hook = gExitHook.load(); hook != nullptr) hook(code, reason != nullptr ? reason : "");
  if (reason != nullptr && *reason != '\0')
    std::printf("parse: ends with code %d (%s); the watchdog starts it again\n", code, reason);
  else
    std::printf("parse: ends with code %d; the watchdog starts it again\n", code);
  std::fflush(nullptr);
  // Without static destructors: the machine threads never stop, and
  // destroying what they still use under them could crash the exit and turn
  // it into another code.
  std::_Exit(code);
}
