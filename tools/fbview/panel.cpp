// Labels, driver indices, layout and selector words of the viewer's panel
// (see panel.h).
#include "tools/fbview/panel.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Production meanings; a key without one shows its screens or editor
// meaning, an unused matrix place its number only.
constexpr std::array<std::string_view, FBV_PANEL_KEYS> kMeaning = {
    "ESC",  "MAIN",   "LOCAL",  "X",     "M",      "F",     "FEED-",   "START",    // row 0
    "F1",   "FILES",  "USB",    "Y",     "S",      "H",     "FEED100", "LINE",     // row 1
    "F2",   "PARAM",  "SHARE",  "Z",     "T",      "D",     "FEED+",   "PAUSE",    // row 2
    "F3",   "PORTS",  "A+",     "X-",    "Z-",     "B-",    "SPIN-",   "M3",       // row 3
    "F4",   "MSG",    "Y+",     "JOGSPD", "Y-",    "LINE",  "SPIN100", "M5",       // row 4
    "F5",   "SYS",    "Z+",     "X+",    "A-",     "B+",    "SPIN+",   "M4",       // row 5
    "",     "",       "ENTER",  "LEFT",  "PROBE",  "SETZERO", "USER1", "USER5",    // row 6
    "",     "",       "UP",     "DOWN",  "GOZERO", "WCS",   "USER2",   "USER6",    // row 7
    "F6",   "",       "BKSP",   "RIGHT", "HOMING", "HWHEEL", "USER3",  "USER7",    // row 8
    "PAGE", "STOP",   "ESC",    "ENTER", "SHIFT",  "JOGMODE", "USER4", "USER8",    // row 9
    "SPINDLE",                                                                     // 80
};

// The driver panel's pairs {index, key number}, in their search order.
constexpr std::array<std::array<int, 2>, 40> kDriverPairs = {{
    {1, 72},  {2, 29},  {3, 37},  {4, 45},  {5, 75},  {6, 28},  {7, 36},  {8, 44},  {9, 24},  {10, 32},
    {11, 40}, {12, 64}, {13, 77}, {14, 7},  {15, 23}, {16, 73}, {17, 54}, {18, 0},  {19, 8},  {20, 16},
    {21, 63}, {22, 71}, {23, 80}, {24, 69}, {29, 62}, {30, 70}, {31, 78}, {32, 55}, {33, 74}, {34, 51},
    {35, 26}, {36, 27}, {37, 58}, {38, 59}, {39, 34}, {40, 35}, {41, 75}, {42, 67}, {43, 42}, {44, 43},
}};

constexpr int kKeyW = 68;
constexpr int kKeyH = 30;
constexpr int kGap = 4;
constexpr int kPanelW = 8 * (kKeyW + kGap) + kGap;
constexpr int kStatusH = 20;
constexpr std::array<std::string_view, 6> kAxisNames = {"OFF", "X", "Y", "Z", "A", "B"};

}  // namespace

std::string FbvPanel_Label(int key) {
  if (key < 0 || key >= FBV_PANEL_KEYS) return "";
  std::string label = std::to_string(key);
  const std::string_view meaning = kMeaning[static_cast<size_t>(key)];
  if (!meaning.empty()) label.append(" ").append(meaning);
  return label;
}

int FbvPanel_DriverIndex(int key) {
  for (const auto& [index, number] : kDriverPairs) {
    if (number == key) return index;
  }
  return 0;
}

Layout FbvPanel_Layout(int scale) {
  Layout l;
  const int lcdW = FBV_LCD_W * scale;
  const int lcdH = FBV_LCD_H * scale;
  const int px = lcdW + kGap;
  auto at = [&](int col, int row) { return std::array<int, 2>{px + col * (kKeyW + kGap), kGap + row * (kKeyH + kGap)}; };
  l.controls.push_back({ControlKind::Lcd, 0, "lcd", 0, 0, lcdW, lcdH});
  for (int k = 0; k < FBV_PANEL_KEYS; ++k) {
    const auto [x, y] = at(k % 8, k / 8);
    l.controls.push_back({ControlKind::Key, k, FbvPanel_Label(k), x, y, kKeyW, kKeyH});
  }
  for (int i = 0; i < 8; ++i) {
    const auto [x, y] = at(i, 12);
    l.controls.push_back({ControlKind::ExtInput, i, "IN" + std::to_string(i + 1), x, y, kKeyW, kKeyH});
  }
  {
    const auto [x, y] = at(0, 13);
    l.controls.push_back({ControlKind::Handwheel, 0, "HANDWHEEL", x, y, 4 * (kKeyW + kGap) - kGap, kKeyH});
  }
  for (int a = 0; a < 6; ++a) {
    const auto [x, y] = at(a, 14);
    l.controls.push_back({ControlKind::SelAxis, a, "AXIS " + std::string(kAxisNames[static_cast<size_t>(a)]), x, y,
                          kKeyW, kKeyH});
  }
  for (int s = 0; s < 3; ++s) {
    const auto [x, y] = at(s, 15);
    l.controls.push_back({ControlKind::SelStep, s, "STEP " + std::to_string(s), x, y, kKeyW, kKeyH});
  }
  const int panelH = kGap + 16 * (kKeyH + kGap);
  const int top = std::max(lcdH, panelH);
  l.width = lcdW + kPanelW;
  l.height = top + kStatusH;
  l.controls.push_back({ControlKind::StatusLine, 0, "status", 0, top, l.width, kStatusH});
  return l;
}

const Control* FbvPanel_Hit(const Layout& layout, int x, int y) {
  for (const Control& c : layout.controls) {
    if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h) return &c;
  }
  return nullptr;
}

uint16_t FbvPanel_SelectorWord(int axis, int step) {
  uint16_t word = 0xFFFF;
  if (axis >= 1 && axis <= 5) word = static_cast<uint16_t>(word & ~(1u << (2 + axis)));
  if (step == 1 || step == 2) word = static_cast<uint16_t>(word & ~(1u << step));
  return word;
}
