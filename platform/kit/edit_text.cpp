// Single-line edit text model: whole-character editing in the double-byte
// encoding, the encoder-reporting cursor setter and the numeric mode (a
// scaled integer shown with sign, leading zeros and point).
#include "platform/kit/edit_text.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cmath>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_keys.h"
#include "platform/kit/kitpatch_hooks.h"

namespace {

// Holds a line of text as bytes but counts length and cursor in whole characters of one or two
// bytes. EditText_AddKey sends a key to the text or the numeric branch, and its result tells
// whether the value changed. In numeric mode sign and magnitude are the source and RenderNumber
// rebuilds the text from them, so edits change the number first. Outside EditText_Wipe the cursor
// moves through EditText_SetCursorPos, which clamps against the current text; the text therefore
// has to be updated before it is called.
constexpr int kMaxDecimals = 9;
// Scaled values stay well inside the exact range of a double.
constexpr double kScaledLimit = 1e15;

// With one double-byte character before an A, character 1 is the A and starts at byte 2.
int ByteAt(const EditModel& e, int chars) { return GUI_DB_ByteOffset(e.text.c_str(), chars); }

// Removes the whole character at character index i; false past the end.
bool DeleteCharAt(EditModel& e, int i) {
  const int b = ByteAt(e, i);
  const int n = GUI_DB_CharLen(e.text.c_str() + b);
  if (n == 0) return false;
  e.text.erase(static_cast<size_t>(b), static_cast<size_t>(n));
  return true;
}

// Inserts the character of a typing code at the cursor when maxLen allows.
bool InsertCharAtCursor(EditModel& e, int key) {
  // Counts characters, so a double-byte one uses up a single place. The cursor is left for the
  // caller to move.
  if (EditText_NumChars(e) >= e.maxLen) return false;
  std::string bytes;
  if (key < 0x80) {
    bytes.push_back(static_cast<char>(key));
  } else {
    // The high byte goes first: 0xB0A1 is stored as B0, A1.
    bytes.push_back(static_cast<char>((key >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(key & 0xFF));
  }
  e.text.insert(static_cast<size_t>(ByteAt(e, e.cursor)), bytes);
  // A plain memset just before the string dies could be optimised away; this call is not.
  explicit_bzero(bytes.data(), bytes.size());  // a typed password character
  return true;
}

// Steps the single-byte character under the cursor by delta within lo..hi.
bool StepCharAtCursor(EditModel& e, int delta, int lo, int hi) {
  const int b = ByteAt(e, e.cursor);
  // Refuses double-byte characters and also the end of the text, where the length is 0.
  if (GUI_DB_CharLen(e.text.c_str() + b) != 1) return false;
  const int c = static_cast<unsigned char>(e.text[static_cast<size_t>(b)]);
  const int next = c + delta;
  if (next < lo || next > hi) return false;
  e.text[static_cast<size_t>(b)] = static_cast<char>(next);
  return true;
}

bool AddTextKey(EditModel& e, int key) {
  switch (key) {
    case GUI_KEY_RIGHT:
      EditText_SetCursorPos(e, e.cursor + 1);
      return false;
    case GUI_KEY_LEFT:
      EditText_SetCursorPos(e, e.cursor - 1);
      return false;
    case GUI_KEY_BACKSPACE:
      // At the start there is nothing before the cursor to remove.
      if (e.cursor == 0) return false;
      // The cursor steps back first, so the deletion hits the character that was before it.
      EditText_SetCursorPos(e, e.cursor - 1);
      return DeleteCharAt(e, e.cursor);
    case GUI_KEY_DELETE:
      return DeleteCharAt(e, e.cursor);
    case GUI_KEY_UP:
      return StepCharAtCursor(e, +1, 0, 127);
    case GUI_KEY_DOWN:
      return StepCharAtCursor(e, -1, 32, 127);
    case GUI_KEY_INSERT:
      EditText_SetInsertMode(e, !e.insertMode);
      return false;
    default:
      break;
  }
  if (!Kit_KeyTypesChar(key)) return false;
  // Deleting first makes room in a full text: with maxLen 4, ABCD and the cursor at 1, typing X
  // gives ACD and then AXCD. At the end nothing is deleted and the key appends if there is room.
  const bool deleted = !e.insertMode && DeleteCharAt(e, e.cursor);
  const bool inserted = InsertCharAtCursor(e, key);
  if (inserted) EditText_SetCursorPos(e, e.cursor + 1);
  return deleted || inserted;
}

// ---- Numeric mode.

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

struct NumLayout {
  int signLen;    // 0 or 1
  int intDigits;
  int pointPos;   // -1 without decimals
  int length;
};

NumLayout Layout(const EditModel& e) {
  const EditNumeric& n = e.num;
  NumLayout l{};
  l.signLen = n.showSign ? 1 : 0;
  const int fraction = n.decimals > 0 ? n.decimals + 1 : 0;
  // With maxLen 6, a sign and two decimals, fraction is 3 and two integer digits remain, as in
  // +12.34 with the point at 3. At least one integer digit is kept, so length can exceed maxLen.
  l.intDigits = std::max(1, e.maxLen - l.signLen - fraction);
  l.pointPos = n.decimals > 0 ? l.signLen + l.intDigits : -1;
  l.length = l.signLen + l.intDigits + fraction;
  return l;
}

// Place value (scaled units) of the digit at character p, or 0 when p is
// the sign or the point.
int64_t PlaceAt(const EditModel& e, int p) {
  const NumLayout l = Layout(e);
  // In +12.34, position 1 gives 1000 and position 4 gives 10, both in hundredths. The point is
  // left out of the digit count k.
  if (p < l.signLen || p == l.pointPos || p >= l.length) return 0;
  const int digits = l.intDigits + e.num.decimals;
  const int k = (l.pointPos >= 0 && p > l.pointPos) ? p - l.signLen - 1 : p - l.signLen;
  return Pow10(digits - 1 - k);
}

int64_t NumValue(const EditNumeric& n) { return n.negative ? -n.magnitude : n.magnitude; }

void SetNumValue(EditNumeric& n, int64_t v) {
  if (v < n.min) v = n.min;
  // The range is applied before the sign is stored. If the minimum is not below zero, a zero
  // always loses its minus.
  if (v > n.max) v = n.max;
  // A zero keeps its shown sign, so "-" and then digits give a negative value.
  if (v != 0 || n.min >= 0) n.negative = v < 0;
  n.magnitude = v < 0 ? -v : v;
}

void RenderNumber(EditModel& e) {
  const NumLayout l = Layout(e);
  const int digits = l.intDigits + e.num.decimals;
  // A magnitude too large for the field shows as all nines while the stored value stays. The cap
  // at 18 digits keeps the power within 64 bits.
  int64_t shown = std::min(e.num.magnitude, Pow10(std::min(digits, 18)) - 1);
  std::string s(static_cast<size_t>(l.length), '0');
  for (int p = l.length - 1; p >= l.signLen; --p) {
    if (p == l.pointPos) {
      s[static_cast<size_t>(p)] = '.';
      continue;
    }
    s[static_cast<size_t>(p)] = static_cast<char>('0' + shown % 10);
    shown /= 10;
  }
  if (l.signLen) s[0] = e.num.negative ? '-' : '+';
  e.text = s;
  // Raised when the layout needs more room, so that the cursor limit covers the whole number.
  e.maxLen = std::max(e.maxLen, l.length);
}

// Cursor one place left or right, stepping over the point.
void MoveNumCursor(EditModel& e, int dir) {
  const NumLayout l = Layout(e);
  int p = e.cursor + dir;
  // From the 2 in +12.34 a step right lands on the point at 3 and goes on to 4. Steps past either
  // end are ignored.
  if (p == l.pointPos) p += dir;
  if (p < 0 || p >= l.length) return;
  EditText_SetCursorPos(e, p);
}

bool AddNumericKey(EditModel& e, int key) {
  EditNumeric& n = e.num;
  const int64_t before = NumValue(n);
  const bool negBefore = n.negative;
  const int64_t place = PlaceAt(e, e.cursor);
  const bool onSign = n.showSign && e.cursor == 0;
  if (key >= '0' && key <= '9') {
    if (place == 0) return false;
    const int64_t old = (n.magnitude / place) % 10;
    // Replaces one digit in place: in 1234, typing 7 over the 2 adds (7 - 2) * 100 and gives 1734.
    const int64_t mag = n.magnitude + (key - '0' - old) * place;
    SetNumValue(n, n.negative ? -mag : mag);
    MoveNumCursor(e, +1);
  } else if ((key == '+' || key == '-') && onSign) {
    n.negative = key == '-';
    // The new sign can leave the range: with a minimum of -5.00, a minus on 12.34 gives -5.00.
    SetNumValue(n, NumValue(n));
    MoveNumCursor(e, +1);
  } else if (key == GUI_KEY_UP || key == GUI_KEY_DOWN) {
    if (onSign) {
      n.negative = !n.negative;
      SetNumValue(n, NumValue(n));
    } else if (place != 0) {
      // Works on the whole value, so digits carry: Up on the tenths of 1.95 gives 2.05. Down can
      // pass through zero and change the sign.
      SetNumValue(n, before + (key == GUI_KEY_UP ? place : -place));
    }
  } else if (key == GUI_KEY_LEFT || key == GUI_KEY_BACKSPACE) {
    MoveNumCursor(e, -1);
  } else if (key == GUI_KEY_RIGHT) {
    MoveNumCursor(e, +1);
  } else if (key == GUI_KEY_DELETE && place != 0) {
    const int64_t mag = n.magnitude - ((n.magnitude / place) % 10) * place;
    SetNumValue(n, n.negative ? -mag : mag);
  }
  RenderNumber(e);
  // The sign is compared separately because +0 and -0 have the same value but show differently.
  return NumValue(n) != before || n.negative != negBefore;
}

void EnterNumericMode(EditModel& e, int64_t value, int64_t min, int64_t max, int decimals, int flags) {
  EditNumeric& n = e.num;
  n.on = true;
  n.decimals = std::clamp(decimals, 0, kMaxDecimals);
  n.min = std::min(min, max);
  n.max = std::max(min, max);
  n.flags = flags;
  n.showSign = (flags & GUI_EDIT_SIGNED) != 0 || n.min < 0;
  // Cleared first, since SetNumValue lets a zero keep the previous sign when negatives are
  // allowed.
  n.negative = false;
  SetNumValue(n, value);
  // Without insert mode the cursor limit is one less, so it rests on a digit instead of behind the
  // last one.
  e.insertMode = false;
  e.password = false;
  RenderNumber(e);
  EditText_SetCursorPos(e, e.cursor);
}

}  // namespace

int EditText_NumChars(const EditModel& e) { return GUI_DB_NumChars(e.text.c_str()); }

void EditText_SetCursorPos(EditModel& e, int pos) {
  const int limit = e.insertMode ? e.maxLen : std::max(e.maxLen - 1, 0);
  // With ABCD and maxLen 4, position 4 is allowed in insert mode but becomes 3 in overwrite mode.
  const int p = std::clamp(pos, 0, std::max(0, std::min(EditText_NumChars(e), limit)));
  if (p != e.cursor) {
    e.cursor = p;
    // Reported only when the position really changes.
    if (e.reportCursor) Kit_EncoderWrite(p);
  }
  e.selSize = 0;
}

bool EditText_AddKey(EditModel& e, int key) {
  return e.num.on ? AddNumericKey(e, key) : AddTextKey(e, key);
}

void EditText_SetText(EditModel& e, const char* s) {
  e.num.on = false;
  const char* src = s ? s : "";
  // Cut at a character boundary, so a double-byte character is not split.
  e.text.assign(src, static_cast<size_t>(GUI_DB_ByteOffset(src, std::max(e.maxLen, 0))));
  EditText_SetCursorPos(e, EditText_NumChars(e));
}

void EditText_SetMaxLen(EditModel& e, int maxLen) {
  e.maxLen = std::max(maxLen, 0);
  if (e.num.on) {
    // The digits are laid out again for the new width, which may raise maxLen if the number needs
    // more.
    RenderNumber(e);
  } else {
    e.text.resize(static_cast<size_t>(ByteAt(e, e.maxLen)));
  }
  EditText_SetCursorPos(e, e.cursor);
}

void EditText_SetInsertMode(EditModel& e, bool insert) {
  e.insertMode = insert;
  EditText_SetCursorPos(e, e.cursor);
}

void EditText_Wipe(EditModel& e) {
  // The whole buffer, not only the characters left: deleted characters
  // stay behind the end until they are overwritten.
  e.text.resize(e.text.capacity());
  // Growing to the capacity does not reallocate, so the old buffer itself is zeroed, before
  // clear() shortens the string.
  explicit_bzero(e.text.data(), e.text.size());
  e.text.clear();
  e.cursor = 0;
  e.selSize = 0;
}

std::string EditText_Shown(const EditModel& e) {
  if (!e.password) return e.text;
  // One star per character, not per byte, so cursor positions fit both forms.
  return std::string(static_cast<size_t>(EditText_NumChars(e)), '*');
}

int64_t EditText_Scale(double value, int decimals) {
  if (std::isnan(value)) return 0;
  // Halves round upward: with one decimal 1.25 becomes 13 and -1.25 becomes -12.
  const double scaled = std::floor(value * static_cast<double>(Pow10(std::clamp(decimals, 0, kMaxDecimals))) + 0.5);
  // Clamped before the cast, because converting an infinity or an oversized double to an integer
  // is undefined.
  return static_cast<int64_t>(std::clamp(scaled, -kScaledLimit, kScaledLimit));
}

void EditText_SetFloatMode(EditModel& e, float value, float min, float max, int decimals, int flags) {
  EnterNumericMode(e, EditText_Scale(value, decimals), EditText_Scale(min, decimals), EditText_Scale(max, decimals),
                   decimals, flags);
}

void EditText_SetDecMode(EditModel& e, int32_t value, int32_t min, int32_t max, int decimals, int flags) {
  // The arguments are already scaled: 1234 with two decimals shows 12.34.
  EnterNumericMode(e, value, min, max, decimals, flags);
}

int32_t EditText_GetValue(const EditModel& e) {
  if (!e.num.on) return 0;
  const int64_t v = NumValue(e.num);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

float EditText_GetFloatValue(const EditModel& e) {
  if (!e.num.on) return 0.0f;
  return static_cast<float>(NumValue(e.num)) / static_cast<float>(Pow10(e.num.decimals));
}
