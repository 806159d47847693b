// The viewer's PC keyboard: X keysyms to the Linux input-event codes of the
// physical keys, the held-key state that turns a held key's further presses
// into repeats, and the input events written to the keyboard FIFO.
#pragma once

#include <linux/input.h>

#include <array>
#include <cstdint>
#include <vector>

// The Linux code of the key whose unshifted keysym this is (keypad keys with
// NumLock on or off, letters in either case); 0 for a key the controller
// never sees.
int FbvKeys_LinuxCode(unsigned long keysym);

// Every Linux code the table can give, ascending (tests check coverage).
std::vector<int> FbvKeys_AllCodes();

// F12 turns these PC keys into panel keys (the key number of the matrix).
struct PanelModeKey {
  unsigned long keysym;
  int key;
  const char* name;  // the PC key's name, for the key card
};
inline constexpr unsigned long FBV_PANEL_MODE_TOGGLE = 0xffc9;  // XK_F12
inline constexpr unsigned long FBV_KEYBOARD_REPLUG = 0xff67;    // XK_Menu
inline constexpr int FBV_PANEL_MODE_KEYS = 12;
extern const std::array<PanelModeKey, FBV_PANEL_MODE_KEYS> kFbvPanelModeKeys;

// Held keys of the keyboard. A press of a key already held is a repeat
// (value 2); a release of a key not held gives nothing.
class KeyTracker {
 public:
  int Press(int code);       // 1 first press, 2 repeat
  bool Release(int code);    // true when the key was held
  std::vector<int> ReleaseAll();  // the held keys, oldest first; none held after
  bool AnyHeld() const { return !held_.empty(); }

 private:
  std::vector<int> held_;
};

// One key change as the kernel delivers it: EV_KEY then EV_SYN, in the host's
// native record (24 bytes on a 64-bit host), written in one piece.
using KeyEventPair = std::array<input_event, 2>;
KeyEventPair FbvKeys_EventPair(int code, int value);
