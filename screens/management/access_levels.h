// Operator access levels: the login rule and level check that guard
// parameter and port changes, the service-code rule for forcing outputs, and
// the system screen's access menu with its password-change dialogs. GUI
// thread only.
#pragma once

#include "core/machine/eeprom.h"
#include "core/machine/text_numbers.h"  // the prompts and messages
#include "ui/popup.h"

inline constexpr int ACCESS_NONE = -1;
inline constexpr int ACCESS_TOP = PASSWORD_LEVELS - 1;
inline constexpr int ACCESS_PASSWORD_CHARS = 6;  // what a prompt takes

// Steps of the password-change dialogs: login, first entry of level L's new
// password (10 + L), its confirmation (20 + L). Each input opened carries its
// step as the pop-up's context; the step of the change in progress is kept
// for the next input the system screen's update opens.
inline constexpr int PASSWORD_STEP_LOGIN = -1;
inline constexpr int PASSWORD_STEP_NEW = 10;
inline constexpr int PASSWORD_STEP_CONFIRM = 20;
// The step of the change in progress, PASSWORD_STEP_LOGIN with none.
int Access_PasswordStep();
// True when the first entry of a new password, kept while its confirmation
// is asked, is wiped (every byte zero), as it is once the change ends.
bool Access_FirstEntryWiped();
// No change in progress (the login step, the first entry wiped): start-up,
// the access menu's opening, a login prompt of the system screen and tests.
void Access_ResetState();

// The login rule: text is compared with the level-2, level-1 and level-0
// passwords (every comparison in full, in time independent of where texts
// differ); the highest equal level becomes gAccessLevel, so a lower password
// lowers the level held. An empty or unmatched text changes nothing. Returns
// the level set, or ACCESS_NONE when none matched.
int Access_Login(const char* text);
// 1 when gAccessLevel is at least level; otherwise opens level's login prompt
// with cb and returns 0 (the operator repeats the operation after logging in).
int Access_Require(int level, TextCallback cb);
// The masked login prompt of level (clamped to 0..2).
void Access_OpenLoginPrompt(int level, TextCallback cb);
// 1 when parameter 270, truncated, equals the build's service code;
// otherwise shows message 141 (OK only) and returns 0.
int Access_ServiceCodeOk();

// The access menu's choice of level item (ok 0: cancelled).
void SysScr_AccessMenuCb(int ok, int item, int = 0);
// Sub-state SYSTEM_SUB_PASSWORD_PROMPT: the next input of the change.
void SysScr_NextPasswordPrompt();
// Every password input the system screen opens, by the step it hands back
// as its context (a login for any context but a change's step).
void SysScr_PasswordCb(int ok, const char* text, int step = PASSWORD_STEP_LOGIN);
