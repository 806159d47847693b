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

constexpr int kKeyW = 68;  // a control's cell where the display has room
constexpr int kKeyH = 30;
constexpr int kGap = 4;
constexpr int kMinKeyW = 62;  // the longest label, "80 SPINDLE", in the 6-pixel font
constexpr int kMinKeyH = 20;
constexpr int kMinGap = 2;
constexpr int kStatusH = 20;
constexpr int kWheelCells = 4;
constexpr int kInputs = 8;
constexpr int kSteps = 3;
constexpr std::array<std::string_view, 6> kAxisNames = {"OFF", "X", "Y", "Z", "A", "B"};

int RowsOf(int n, int columns) { return (n + columns - 1) / columns; }

// The panel strip as a grid of cells: the keys, the inputs, the handwheel
// and the selector's axes and steps, each group starting a row.
struct Grid {
  int columns;
  int w, h, gap;
  int Rows() const {
    return RowsOf(FBV_PANEL_KEYS, columns) + RowsOf(kInputs, columns) + 1 +
           RowsOf(static_cast<int>(kAxisNames.size()), columns) + RowsOf(kSteps, columns);
  }
  int Width() const { return columns * (w + gap) + gap; }
  int Height() const { return Rows() * (h + gap) + gap; }
};

// The largest cells (up to the full size, with the narrow gap) with which a
// grid of this many columns fits the room; none below the minimum size.
std::optional<Grid> FitGrid(int columns, int roomW, int roomH) {
  Grid g{columns, kKeyW, kKeyH, kMinGap};
  g.w = std::min(kKeyW, (roomW - g.gap) / columns - g.gap);
  g.h = std::min(kKeyH, (roomH - g.gap) / g.Rows() - g.gap);
  if (g.w >= kMinKeyW && g.h >= kMinKeyH) return g;
  return std::nullopt;
}

Layout Arrange(int scale, const Grid& g, bool below) {
  Layout l;
  const int lcdW = FBV_LCD_W * scale;
  const int lcdH = FBV_LCD_H * scale;
  const int px = below ? 0 : lcdW;
  const int py = below ? lcdH : 0;
  int row = 0;
  auto at = [&](int i) {
    return std::array<int, 2>{px + g.gap + (i % g.columns) * (g.w + g.gap),
                              py + g.gap + (row + i / g.columns) * (g.h + g.gap)};
  };
  l.controls.push_back({ControlKind::Lcd, 0, "lcd", 0, 0, lcdW, lcdH});
  for (int k = 0; k < FBV_PANEL_KEYS; ++k) {
    const auto [x, y] = at(k);
    l.controls.push_back({ControlKind::Key, k, FbvPanel_Label(k), x, y, g.w, g.h});
  }
  row += RowsOf(FBV_PANEL_KEYS, g.columns);
  for (int i = 0; i < kInputs; ++i) {
    const auto [x, y] = at(i);
    l.controls.push_back({ControlKind::ExtInput, i, "IN" + std::to_string(i + 1), x, y, g.w, g.h});
  }
  row += RowsOf(kInputs, g.columns);
  {
    const auto [x, y] = at(0);
    const int cells = std::min(kWheelCells, g.columns);
    l.controls.push_back({ControlKind::Handwheel, 0, "HANDWHEEL", x, y, cells * (g.w + g.gap) - g.gap, g.h});
  }
  row += 1;
  for (int a = 0; a < static_cast<int>(kAxisNames.size()); ++a) {
    const auto [x, y] = at(a);
    l.controls.push_back({ControlKind::SelAxis, a, "AXIS " + std::string(kAxisNames[static_cast<size_t>(a)]), x, y,
                          g.w, g.h});
  }
  row += RowsOf(static_cast<int>(kAxisNames.size()), g.columns);
  for (int s = 0; s < kSteps; ++s) {
    const auto [x, y] = at(s);
    l.controls.push_back({ControlKind::SelStep, s, "STEP " + std::to_string(s), x, y, g.w, g.h});
  }
  const int top = below ? lcdH + g.Height() : std::max(lcdH, g.Height());
  l.width = below ? std::max(lcdW, g.Width()) : lcdW + g.Width();
  l.height = top + kStatusH;
  l.controls.push_back({ControlKind::StatusLine, 0, "status", 0, top, l.width, kStatusH});
  return l;
}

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

Layout FbvPanel_Layout(int scale, int fitW, int fitH) {
  const int lcdW = FBV_LCD_W * scale;
  const int lcdH = FBV_LCD_H * scale;
  const Grid wide{8, kKeyW, kKeyH, kGap};
  if (fitW <= 0 || fitH <= 0 || (lcdW + wide.Width() <= fitW && std::max(lcdH, wide.Height()) + kStatusH <= fitH)) {
    return Arrange(scale, wide, false);
  }
  // Beside the screen no taller than it, beside it as tall as the room
  // allows, below it: the first that fits, with the most columns.
  for (const int roomH : {lcdH, fitH - kStatusH}) {
    for (int columns = 8; columns >= 2; --columns) {
      if (const auto g = FitGrid(columns, fitW - lcdW, roomH)) return Arrange(scale, *g, false);
    }
  }
  for (int columns = 16; columns >= 2; --columns) {
    if (const auto g = FitGrid(columns, std::max(fitW, lcdW), fitH - lcdH - kStatusH)) return Arrange(scale, *g, true);
  }
  // Nothing fits: the smallest cells beside the screen, in five columns.
  return Arrange(scale, Grid{5, kMinKeyW, kMinKeyH, kMinGap}, false);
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
