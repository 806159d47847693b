// Operator access levels: the login rule and level check that guard
// parameter and port changes, the service-code rule for forcing outputs, and
// the system screen's access menu with its password-change dialogs.
#include "screens/management/access_levels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "screens/management/system_screen.h"
#include "ui/softkeys.h"

namespace {

using SecretField = char[PASSWORD_SIZE];

// The password change in progress: its step (the next input the system
// screen's update opens) and the first entry of the new password while its
// confirmation is asked. GUI thread only.
struct PasswordChange {
  int step = PASSWORD_STEP_LOGIN;
  SecretField firstEntry = {};
};
PasswordChange gChange;

// A typed text as a zero-padded field. False (and an all-zero field) for an
// empty text or one too long for a field: neither ever matches.
bool ToField(const char* text, SecretField& field) {
  std::memset(field, 0, sizeof field);
  if (text == nullptr) return false;
  const size_t n = strnlen(text, PASSWORD_SIZE);
  if (n == 0 || n >= PASSWORD_SIZE) return false;
  std::memcpy(field, text, n);
  return true;
}

// Equal texts of two fields. Every byte is looked at and bytes after a
// terminator count as zero, without branching on the contents, so the time
// taken says nothing about where a guess went wrong.
bool SameSecret(const SecretField& a, const SecretField& b) {
  uint32_t diff = 0;
  uint32_t aLive = 0xFF;
  uint32_t bLive = 0xFF;
  for (int i = 0; i < PASSWORD_SIZE; ++i) {
    const uint32_t x = static_cast<uint8_t>(a[i]) & aLive;
    const uint32_t y = static_cast<uint8_t>(b[i]) & bLive;
    diff |= x ^ y;
    aLive &= 0u - static_cast<uint32_t>(x != 0);
    bLive &= 0u - static_cast<uint32_t>(y != 0);
  }
  return diff == 0;
}

void Wipe(SecretField& field) { explicit_bzero(field, sizeof field); }

void OpenMaskedInput(int prompt, int step) {
  Popup_SetTextMasked(1);
  Popup_OpenTitledText(TEXT_INPUT_TITLE, prompt, 0, "", ACCESS_PASSWORD_CHARS, SysScr_PasswordCb, step);
}

bool IsNewStep(int step) { return step >= PASSWORD_STEP_NEW && step <= PASSWORD_STEP_NEW + ACCESS_TOP; }
bool IsConfirmStep(int step) { return step >= PASSWORD_STEP_CONFIRM && step <= PASSWORD_STEP_CONFIRM + ACCESS_TOP; }

// The change is over (done, refused or cancelled): back to the system menu.
void EndPasswordChange() {
  Access_ResetState();
  SysScr_SetSubState(0);
  Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE);
}

void AskAgain(int step) {
  gChange.step = step;
  SysScr_SetSubState(SYSTEM_SUB_PASSWORD_PROMPT);
}

// Marker first, then the three slots whole, as the start-up load reads them.
// A failed write is not reported: the new password holds in memory until the
// next start.
void SavePasswords() {
  const uint32_t marker = EEPROM_MARKER;  // little-endian on the board and the host
  Eeprom_Write(&marker, EEPROM_PASSWORD_MARKER_OFFSET, sizeof marker);
  for (int level = 0; level < PASSWORD_LEVELS; ++level)
    Eeprom_Write(gAccessPasswords[level], EEPROM_PASSWORD_OFFSET + PASSWORD_SIZE * level, PASSWORD_SIZE);
}

void FirstEntry(int level, const char* text) {
  SecretField typed;
  // An empty password would be matched by an empty login: ask again.
  if (!ToField(text, typed)) return AskAgain(PASSWORD_STEP_NEW + level);
  std::memcpy(gChange.firstEntry, typed, sizeof typed);
  Wipe(typed);
  AskAgain(PASSWORD_STEP_CONFIRM + level);
}

void Confirmation(int level, const char* text) {
  SecretField typed;
  const bool fits = ToField(text, typed);
  if (!fits || !SameSecret(typed, gChange.firstEntry)) {
    Wipe(typed);
    if (Popup_MessageBox(TEXT_PASSWORD_MISMATCH, 1) == 0) return AskAgain(PASSWORD_STEP_NEW + level);
    return EndPasswordChange();
  }
  std::memcpy(gAccessPasswords[level], typed, sizeof typed);
  Wipe(typed);
  if (std::strlen(gAccessPasswords[level]) < ACCESS_PASSWORD_CHARS &&
      Popup_MessageBox(TEXT_PASSWORD_SHORT, 1) == 0)
    return AskAgain(PASSWORD_STEP_NEW + level);  // in force in memory only
  SavePasswords();
  Popup_MessageBox(TEXT_PASSWORD_SAVED, 0);
  EndPasswordChange();
}

}  // namespace

int Access_PasswordStep() { return gChange.step; }

bool Access_FirstEntryWiped() {
  uint32_t any = 0;
  for (const char c : gChange.firstEntry) any |= static_cast<uint8_t>(c);
  return any == 0;
}

void Access_ResetState() {
  gChange.step = PASSWORD_STEP_LOGIN;
  Wipe(gChange.firstEntry);
}

int Access_Login(const char* text) {
  SecretField typed;
  const bool fits = ToField(text, typed);
  int level = ACCESS_NONE;
  // All three compared every time; the highest equal level wins.
  for (int l = 0; l < PASSWORD_LEVELS; ++l) {
    const bool equal = SameSecret(typed, gAccessPasswords[l]);
    level = fits && equal ? l : level;
  }
  Wipe(typed);
  if (level != ACCESS_NONE) gAccessLevel = level;
  return level;
}

void Access_OpenLoginPrompt(int level, TextCallback cb) {
  Popup_SetTextMasked(1);
  Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_LOGIN_PROMPT + std::clamp(level, 0, ACCESS_TOP), 0, "",
                       ACCESS_PASSWORD_CHARS, cb);
}

int Access_Require(int level, TextCallback cb) {
  if (gAccessLevel.load() >= level) return 1;
  Access_OpenLoginPrompt(level, cb);
  return 0;
}

int Access_ServiceCodeOk() {
  if (Param_Int(PARAM_SERVICE_CODE) == Build_ServiceCode()) return 1;
  Popup_MessageBox(TEXT_SERVICE_CODE_CHANGED, 0);
  return 0;
}

void SysScr_AccessMenuCb(int ok, int item, int) {
  if (ok == 0 || item < 0 || item > ACCESS_TOP) return EndPasswordChange();
  if (gAccessLevel.load() < item) {
    // Log in first; the operator chooses the level again afterwards.
    Access_ResetState();
    Access_OpenLoginPrompt(item, SysScr_PasswordCb);
    Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE);
    SysScr_SetSubState(0);
    return;
  }
  AskAgain(PASSWORD_STEP_NEW + item);
}

void SysScr_NextPasswordPrompt() {
  const int step = gChange.step;
  if (IsNewStep(step)) OpenMaskedInput(TEXT_NEW_PASSWORD, step);
  if (IsConfirmStep(step)) OpenMaskedInput(TEXT_CONFIRM_PASSWORD, step);
  SysScr_SetSubState(0);
}

void SysScr_PasswordCb(int ok, const char* text, int step) {
  if (ok == 0) return EndPasswordChange();
  if (IsNewStep(step)) return FirstEntry(step - PASSWORD_STEP_NEW, text);
  if (IsConfirmStep(step)) return Confirmation(step - PASSWORD_STEP_CONFIRM, text);
  Access_Login(text);
  EndPasswordChange();
}
