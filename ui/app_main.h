// Start-up and the GUI main loop: the words the main loop keeps for the rest
// of the program.
#pragma once

#include <atomic>
#include <cstddef>

// "%4d/%02d/%02d %02d:%02d:%02d" of the local time, rewritten by the main
// loop every 10th pass; the message ring puts it in the source column of
// timed lines. Other threads read it, so it is written and copied only
// through these two calls (a short lock inside).
inline constexpr int CLOCK_TEXT_SIZE = 20;
extern char gClockText[CLOCK_TEXT_SIZE];
void App_SetClockText(const char* text);
void App_CopyClockText(char (&out)[CLOCK_TEXT_SIZE]);

// A key that a program posts through #2037: the run thread writes code and
// state, then flag := 1 (release); the main loop delivers the key when the
// machine is idle and clears the flag.
struct PostedKey {
  std::atomic<int> flag{0};
  std::atomic<int> code{0};
  std::atomic<int> state{0};  // 0 release, 1 press
};
extern PostedKey gPostedKey;

// The seven screens; gScreenIndex holds the one shown (GUI thread writes it).
enum ScreenId : int {
  SCREEN_MAIN = 0,
  SCREEN_FILES,
  SCREEN_PARAMS,
  SCREEN_PORTS,
  SCREEN_TRAIL,
  SCREEN_MESSAGES,
  SCREEN_SYSTEM,
};
extern std::atomic<int> gScreenIndex;

// Shows screen n, hides the others and selects its softkey menu. GUI thread.
void App_ShowScreen(int screen);
