// Keysym table, held keys and input events of the viewer (see keys.h).
#include "tools/fbview/keys.h"

#include <X11/keysym.h>
#include <sys/time.h>

#include <algorithm>
#include <utility>

namespace {

// Translates X keysyms to Linux key codes through one table, tracks which codes are held, and
// packs a key change into input events. The pieces share the Linux code as their common currency:
// a lookup yields it, KeyTracker stores it, and FbvKeys_EventPair writes it out. What Press
// returns can serve directly as the event value. The only state that changes is the tracker's list
// of held codes; the tables are constant.
struct KeysymCode {
  unsigned long keysym;
  int code;
};

// Unshifted keysyms first; the shifted ones and the keypad's NumLock-off
// names reach the same physical key under other layouts and lock states.
constexpr KeysymCode kTable[] = {
    {XK_Escape, KEY_ESC},
    {XK_1, KEY_1}, {XK_exclam, KEY_1}, {XK_2, KEY_2}, {XK_at, KEY_2}, {XK_3, KEY_3}, {XK_numbersign, KEY_3},
    {XK_4, KEY_4}, {XK_dollar, KEY_4}, {XK_5, KEY_5}, {XK_percent, KEY_5}, {XK_6, KEY_6}, {XK_asciicircum, KEY_6},
    {XK_7, KEY_7}, {XK_ampersand, KEY_7}, {XK_8, KEY_8}, {XK_asterisk, KEY_8}, {XK_9, KEY_9},
    {XK_parenleft, KEY_9}, {XK_0, KEY_0}, {XK_parenright, KEY_0},
    {XK_minus, KEY_MINUS}, {XK_underscore, KEY_MINUS}, {XK_equal, KEY_EQUAL}, {XK_plus, KEY_EQUAL},
    {XK_BackSpace, KEY_BACKSPACE}, {XK_Tab, KEY_TAB}, {XK_ISO_Left_Tab, KEY_TAB},
    {XK_q, KEY_Q}, {XK_w, KEY_W}, {XK_e, KEY_E}, {XK_r, KEY_R}, {XK_t, KEY_T}, {XK_y, KEY_Y}, {XK_u, KEY_U},
    {XK_i, KEY_I}, {XK_o, KEY_O}, {XK_p, KEY_P},
    {XK_bracketleft, KEY_LEFTBRACE}, {XK_braceleft, KEY_LEFTBRACE},
    {XK_bracketright, KEY_RIGHTBRACE}, {XK_braceright, KEY_RIGHTBRACE},
    {XK_Return, KEY_ENTER}, {XK_Control_L, KEY_LEFTCTRL},
    {XK_a, KEY_A}, {XK_s, KEY_S}, {XK_d, KEY_D}, {XK_f, KEY_F}, {XK_g, KEY_G}, {XK_h, KEY_H}, {XK_j, KEY_J},
    {XK_k, KEY_K}, {XK_l, KEY_L},
    {XK_semicolon, KEY_SEMICOLON}, {XK_colon, KEY_SEMICOLON}, {XK_apostrophe, KEY_APOSTROPHE},
    {XK_quotedbl, KEY_APOSTROPHE}, {XK_grave, KEY_GRAVE}, {XK_asciitilde, KEY_GRAVE},
    {XK_Shift_L, KEY_LEFTSHIFT}, {XK_backslash, KEY_BACKSLASH}, {XK_bar, KEY_BACKSLASH},
    {XK_z, KEY_Z}, {XK_x, KEY_X}, {XK_c, KEY_C}, {XK_v, KEY_V}, {XK_b, KEY_B}, {XK_n, KEY_N}, {XK_m, KEY_M},
    {XK_comma, KEY_COMMA}, {XK_less, KEY_COMMA}, {XK_period, KEY_DOT}, {XK_greater, KEY_DOT},
    {XK_slash, KEY_SLASH}, {XK_question, KEY_SLASH}, {XK_Shift_R, KEY_RIGHTSHIFT},
    {XK_KP_Multiply, KEY_KPASTERISK}, {XK_Alt_L, KEY_LEFTALT}, {XK_space, KEY_SPACE}, {XK_Caps_Lock, KEY_CAPSLOCK},
    {XK_F1, KEY_F1}, {XK_F2, KEY_F2}, {XK_F3, KEY_F3}, {XK_F4, KEY_F4}, {XK_F5, KEY_F5}, {XK_F6, KEY_F6},
    {XK_F7, KEY_F7}, {XK_F8, KEY_F8}, {XK_F9, KEY_F9}, {XK_F10, KEY_F10}, {XK_F11, KEY_F11},
    {XK_Num_Lock, KEY_NUMLOCK}, {XK_Scroll_Lock, KEY_SCROLLLOCK},
    {XK_KP_7, KEY_KP7}, {XK_KP_Home, KEY_KP7}, {XK_KP_8, KEY_KP8}, {XK_KP_Up, KEY_KP8},
    {XK_KP_9, KEY_KP9}, {XK_KP_Prior, KEY_KP9}, {XK_KP_Subtract, KEY_KPMINUS},
    {XK_KP_4, KEY_KP4}, {XK_KP_Left, KEY_KP4}, {XK_KP_5, KEY_KP5}, {XK_KP_Begin, KEY_KP5},
    {XK_KP_6, KEY_KP6}, {XK_KP_Right, KEY_KP6}, {XK_KP_Add, KEY_KPPLUS},
    {XK_KP_1, KEY_KP1}, {XK_KP_End, KEY_KP1}, {XK_KP_2, KEY_KP2}, {XK_KP_Down, KEY_KP2},
    {XK_KP_3, KEY_KP3}, {XK_KP_Next, KEY_KP3}, {XK_KP_0, KEY_KP0}, {XK_KP_Insert, KEY_KP0},
    {XK_KP_Decimal, KEY_KPDOT}, {XK_KP_Delete, KEY_KPDOT},
    {XK_KP_Enter, KEY_KPENTER}, {XK_Control_R, KEY_RIGHTCTRL}, {XK_KP_Divide, KEY_KPSLASH},
    {XK_Print, KEY_SYSRQ}, {XK_Sys_Req, KEY_SYSRQ}, {XK_Alt_R, KEY_RIGHTALT}, {XK_ISO_Level3_Shift, KEY_RIGHTALT},
    {XK_Home, KEY_HOME}, {XK_Up, KEY_UP}, {XK_Prior, KEY_PAGEUP}, {XK_Left, KEY_LEFT}, {XK_Right, KEY_RIGHT},
    {XK_End, KEY_END}, {XK_Down, KEY_DOWN}, {XK_Next, KEY_PAGEDOWN}, {XK_Insert, KEY_INSERT},
    {XK_Delete, KEY_DELETE}, {XK_Pause, KEY_PAUSE}, {XK_Super_L, KEY_LEFTMETA}, {XK_Super_R, KEY_RIGHTMETA},
};

}  // namespace

// The header spells these two keysyms as plain numbers and does not include the X11 names, so the
// build stops here if they ever disagree. Neither keysym is in kTable, so FbvKeys_LinuxCode gives
// 0 for both.
static_assert(FBV_PANEL_MODE_TOGGLE == XK_F12 && FBV_KEYBOARD_REPLUG == XK_Menu);

// The numbers are places in the panel matrix, eight to a row: 51 is row 6, column 3, labelled LEFT
// in panel.cpp. These keysyms are in kTable too, so the caller decides which meaning applies. Keep
// the count in the header in step, since std::array silently zero-fills missing rows, leaving a
// null name.
const std::array<PanelModeKey, FBV_PANEL_MODE_KEYS> kFbvPanelModeKeys = {{{XK_Left, 51, "Left"},
                                                                          {XK_Up, 58, "Up"},
                                                                          {XK_Down, 59, "Down"},
                                                                          {XK_Right, 67, "Right"},
                                                                          {XK_Return, 50, "Enter"},
                                                                          {XK_Escape, 0, "Esc"},
                                                                          {XK_F1, 8, "F1"},
                                                                          {XK_F2, 16, "F2"},
                                                                          {XK_F3, 24, "F3"},
                                                                          {XK_F4, 32, "F4"},
                                                                          {XK_F5, 40, "F5"},
                                                                          {XK_F6, 64, "F6"}}};

// Shifts capitals to the lower-case keysym first, because the table lists letters only in that
// form: XK_A, 0x41, becomes 0x61, which finds KEY_A.
int FbvKeys_LinuxCode(unsigned long keysym) {
  // Capital letters arrive when a layout reports the shifted level.
  if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
  // Several keysyms may lead to one code, as XK_1 and XK_exclam both give KEY_1, but a keysym
  // should stand in the table once, since the first match wins.
  for (const KeysymCode& k : kTable) {
    if (k.keysym == keysym) return k.code;
  }
  return 0;
}

std::vector<int> FbvKeys_AllCodes() {
  std::vector<int> codes;
  for (const KeysymCode& k : kTable) codes.push_back(k.code);
  // std::unique drops only neighbouring duplicates, so the codes must be sorted before it runs.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// A code is stored once however often it is pressed, so a single Release ends the hold. Press(30),
// Press(30), Release(30) give 1, 2 and true; another Release(30) gives false.
int KeyTracker::Press(int code) {
  if (std::find(held_.begin(), held_.end(), code) != held_.end()) return 2;
  held_.push_back(code);
  return 1;
}

bool KeyTracker::Release(int code) {
  const auto it = std::find(held_.begin(), held_.end(), code);
  if (it == held_.end()) return false;
  // Erasing keeps the order of the remaining codes, which ReleaseAll relies on to return them
  // oldest first.
  held_.erase(it);
  return true;
}

// Swaps in an empty list and returns the old one, so a second call returns nothing. It sends no
// events; the caller has to produce a release for each code returned.
std::vector<int> KeyTracker::ReleaseAll() { return std::exchange(held_, {}); }

// Takes the value in the kernel's convention: 0 for release, 1 for press, 2 for repeat. Nothing is
// checked against the tracker here.
KeyEventPair FbvKeys_EventPair(int code, int value) {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  KeyEventPair pair{};
  // Both records carry the one time read above, as events of a single report do.
  pair[0].time = now;
  pair[0].type = EV_KEY;
  pair[0].code = static_cast<uint16_t>(code);
  pair[0].value = value;
  pair[1].time = now;
  // The SYN_REPORT record closes the report; a reader following the input protocol takes the key
  // change as complete only when it arrives, so it must come second.
  pair[1].type = EV_SYN;
  pair[1].code = SYN_REPORT;
  pair[1].value = 0;
  return pair;
}
