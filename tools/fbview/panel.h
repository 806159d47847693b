// The viewer's machine panel: key labels, the driver-panel index of each key
// number, the window layout (so tests click controls by name), the selector
// word and the minimum press time of a clicked control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int FBV_LCD_W = 1024;
inline constexpr int FBV_LCD_H = 600;
inline constexpr int FBV_PANEL_KEYS = 81;     // the 10 x 8 matrix and key 80
inline constexpr int64_t FBV_MIN_PRESS_MS = 200;  // the matrix is scanned every 80 ms

// "7 START": the key number and its production meaning.
std::string FbvPanel_Label(int key);
// The first driver-panel index that the driver's pair table maps to this key
// number; 0 when none does (the key is greyed in driver mode).
int FbvPanel_DriverIndex(int key);

enum class ControlKind { Lcd, Key, ExtInput, Handwheel, SelAxis, SelStep, StatusLine };

struct Control {
  ControlKind kind;
  int n;  // key number, input 0..7, axis 0 (OFF) .. 5 (B), step 0..2
  std::string name;
  int x, y, w, h;
};

struct Layout {
  int width = 0;
  int height = 0;
  std::vector<Control> controls;
};

// The window at an LCD scale of 1 to 4, fitted into a room of fitW x fitH
// pixels (0: no limit). The screen keeps its size, pixel for pixel, at the
// top left; the panel strip goes beside it in 8 columns of full-size
// controls where the room allows, else beside it in fewer columns of smaller
// controls (no taller than the screen when possible), else below it; when
// nothing fits, the smallest controls beside the screen (the window is then
// larger than the room).
Layout FbvPanel_Layout(int scale, int fitW = 0, int fitH = 0);
// The control under a window point, if any (the LCD and status line count).
const Control* FbvPanel_Hit(const Layout& layout, int x, int y);

// Register 28 (active low): axis 0 OFF or 1..5 = X..B clears bit 2 + axis;
// step 1 or 2 clears that bit. OFF and step 0 read 0xFFFF.
uint16_t FbvPanel_SelectorWord(int axis, int step);

// Momentary controls: the release of a press is held back until
// more than FBV_MIN_PRESS_MS after the press, so every scan period sees it.
class MinPress {
 public:
  void Press(int64_t nowMs) { pressedMs_ = nowMs, down_ = true, releaseWanted_ = false; }
  void Release() { releaseWanted_ = down_; }
  // True once: the release is due now.
  bool ReleaseDue(int64_t nowMs) {
    if (!releaseWanted_ || nowMs - pressedMs_ <= FBV_MIN_PRESS_MS) return false;
    down_ = releaseWanted_ = false;
    return true;
  }
  bool Down() const { return down_; }

 private:
  int64_t pressedMs_ = 0;
  bool down_ = false;
  bool releaseWanted_ = false;
};
