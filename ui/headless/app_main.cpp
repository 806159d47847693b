// Headless stand-in for the main loop's words until the operator interface
// exists: the clock text and its lock.
#include <cstdio>
#include <mutex>

#include "platform/fmt.h"
#include "ui/app_main.h"

char gClockText[CLOCK_TEXT_SIZE] = {};

namespace {
std::mutex gClockMutex;
}

void App_SetClockText(const char* text) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  Fmt_CopyTo(gClockText, sizeof gClockText, text ? text : "");
}

void App_CopyClockText(char (&out)[CLOCK_TEXT_SIZE]) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  Fmt_CopyTo(out, sizeof out, gClockText);
}

PostedKey gPostedKey;

std::atomic<int> gScreenIndex{SCREEN_MAIN};

void App_ShowScreen(int screen) {
  gScreenIndex = screen;
  std::printf("[headless] screen %d shown\n", screen);
  std::fflush(stdout);
}
