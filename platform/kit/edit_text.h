// Text, cursor and key logic of the single-line edit, apart from windows and
// drawing: whole-character editing in the double-byte encoding, the cursor
// setter that reports every move to the encoder, and the numeric mode.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/EDIT.h"

struct EditNumeric {
  bool on = false;
  bool showSign = false;
  bool negative = false;  // shown sign; kept at 0 so "-" then digits works
  int decimals = 0;
  int64_t magnitude = 0;  // |value| scaled by 10^decimals
  int64_t min = 0;
  int64_t max = 0;
  int flags = 0;
  bool operator==(const EditNumeric&) const = default;
};

struct EditModel {
  std::string text;  // double-byte encoding, at most maxLen characters
  int maxLen = 0;    // characters
  int cursor = 0;    // characters
  int selSize = 0;
  bool insertMode = true;
  bool password = false;
  bool reportCursor = true;  // cursor moves go to the encoder count
  EditNumeric num;
  bool operator==(const EditModel&) const = default;
};

// Characters of the text.
int EditText_NumChars(const EditModel& e);
// The cursor setter: clamps to the text (and before the last place in
// overwrite mode), writes a changed position to the encoder (when
// reportCursor), clears the selection.
void EditText_SetCursorPos(EditModel& e, int pos);
// The key handler (numeric mode included). Returns true when the value
// changed (the parent is notified).
bool EditText_AddKey(EditModel& e, int key);
// Replaces the text (cut to maxLen characters), cursor at its end.
void EditText_SetText(EditModel& e, const char* s);
// New maximum length; the text is cut to it and the cursor re-clamped.
void EditText_SetMaxLen(EditModel& e, int maxLen);
void EditText_SetInsertMode(EditModel& e, bool insert);
// Overwrites the text's whole buffer with zeros and empties it, cursor at 0:
// a typed password leaves no copy in the edit.
void EditText_Wipe(EditModel& e);
// What the edit shows: the text, or one '*' per character in password mode.
std::string EditText_Shown(const EditModel& e);

// ---- Numeric mode. The value is a scaled integer (value x 10^decimals),
// shown with a sign (GUI_EDIT_SIGNED, or a negative minimum), leading zeros
// and the point, filling maxLen characters; the edit goes to overwrite.
void EditText_SetFloatMode(EditModel& e, float value, float min, float max, int decimals, int flags);
void EditText_SetDecMode(EditModel& e, int32_t value, int32_t min, int32_t max, int decimals, int flags);
int32_t EditText_GetValue(const EditModel& e);
float EditText_GetFloatValue(const EditModel& e);
// Scaled integer of a value: rounded half up.
int64_t EditText_Scale(double value, int decimals);
