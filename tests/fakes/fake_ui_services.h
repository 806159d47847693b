// Recording fakes of the screen services the machine core calls (pop-ups,
// main loop words, production and parameter screens). Each fake_<module>.cpp
// links in place of its ui/headless stand-in; tests read and reset these.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "screens/management/param_screen.h"

// fake_popup.cpp
extern std::vector<int> gFakeMessageBoxes;  // text numbers, in call order
extern int gFakeMessageBoxAnswer;           // what every box returns (0 OK)
extern std::vector<std::string> gFakeSetTexts;  // Popup_SetText texts, in call order

// fake_main_screen.cpp
extern std::vector<int> gFakeCoordModes;  // MainScr_SetCoordMode arguments
extern std::vector<int> gFakeFontItems;   // MainScr_ReapplyItemFont arguments
extern std::vector<int> gFakeSpindleModes;  // MainScr_ShowSpindleMode arguments
extern std::atomic<int> gFakeFieldTextCalls;        // MainScr_ApplyFieldTexts calls
extern std::atomic<int> gFakeJogOverrideTextCalls;  // MainScr_JogOverrideText calls

// fake_param_screen.cpp: tests point gParamRows at their own rows.
extern std::vector<std::pair<int, std::string>> gFakeValueTexts;  // (row, text)
