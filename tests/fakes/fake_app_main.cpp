// Fake of the main loop's words: the clock text, set by tests.
#include <mutex>

#include "platform/fmt.h"
#include "tests/fakes/call_log.h"
#include "ui/app_main.h"

char gClockText[CLOCK_TEXT_SIZE] = {};

namespace {
std::mutex gMutex;
}

void App_SetClockText(const char* text) {
  std::lock_guard<std::mutex> lock(gMutex);
  Fmt_CopyTo(gClockText, sizeof gClockText, text ? text : "");
}

void App_CopyClockText(char (&out)[CLOCK_TEXT_SIZE]) {
  std::lock_guard<std::mutex> lock(gMutex);
  Fmt_CopyTo(out, sizeof out, gClockText);
}


std::atomic<int> gScreenIndex{SCREEN_MAIN};

// Logged with the screen, which becomes the shown one.
void App_ShowScreen(int screen) {
  gScreenIndex = screen;
  FakeCalls_Record("App_ShowScreen", {static_cast<double>(screen)});
}

void App_NameShownScreen(int screen) { gScreenIndex = screen; }

std::array<WM_HWIN, SCREEN_COUNT> gScreenWindow{};

void StatusBar_Create() { FakeCalls_Record("StatusBar_Create"); }
