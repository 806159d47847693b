// Toolpath view: rasterisers, pixel rules of the three modes, arcs, Init's
// scale and bounds, projection, goldens of a fixed program, drawing threads
// beside a GUI thread that holds the kit lock, and bounded work on absurd
// input. Cells (gSimDepth) are the primary observation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "tests/support/kit_session.h"
#include "ui/simview.h"

namespace {

using Pixel = std::pair<int, int>;
constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;

uint32_t Grey(int i) { return static_cast<uint32_t>(i) * 0x010101u; }

struct ViewParams {
  int mode = 0;
  double boxX = 100, boxY = 100, boxZ = 10, zeroHeight = 10;
  double offX = 0, offY = 0, offZ = 0;
  double angX = 0, angY = 0, angZ = 0;
};

class SimViewTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    gSimMemDev = 0;  // the kit was reset: the view makes its device anew
    Init(ViewParams{});
  }

  static void Init(const ViewParams& v) {
    Param_Set(PARAM_TOOLPATH_PROJECTION, v.mode);
    Param_Set(PARAM_EXTENT_X, v.boxX);
    Param_Set(PARAM_EXTENT_Y, v.boxY);
    Param_Set(PARAM_EXTENT_Z, v.boxZ);
    Param_Set(PARAM_ZERO_HEIGHT, v.zeroHeight);
    Param_Set(PARAM_ZERO_X, v.offX);
    Param_Set(PARAM_ZERO_Y, v.offY);
    Param_Set(PARAM_ZERO_Z, v.offZ);
    Param_Set(PARAM_VIEW_ANGLE_X, v.angX);
    Param_Set(PARAM_VIEW_ANGLE_Y, v.angY);
    Param_Set(PARAM_VIEW_ANGLE_Z, v.angZ);
    SimView_Init();
  }

  static uint32_t Cell(int x, int y) { return gSimDepth[y * SIMVIEW_WIDTH + x]; }

  // Pixels whose cell differs from the cleared value.
  static std::set<Pixel> Drawn() {
    const uint32_t clear = gSimMode == 2 ? 0u : kEmpty;
    std::set<Pixel> out;
    for (int y = 0; y < SIMVIEW_HEIGHT; ++y)
      for (int x = 0; x < SIMVIEW_WIDTH; ++x)
        if (Cell(x, y) != clear) out.insert({x, y});
    return out;
  }

  // The rasterisers as DrawSegment calls them: view mutex held, device selected.
  template <class F>
  static void Raster(F&& f) {
    std::lock_guard lock(gSimViewMutex);
    const GUI_MEMDEV_Handle old = GUI_MEMDEV_Select(gSimMemDev);
    f();
    GUI_MEMDEV_Select(old);
  }
  static void Line(int x0, int y0, int d0, int dx, int dy, int dd, int feed) {
    Raster([&] { SimView_RasterLine(x0, y0, d0, dx, dy, dd, feed); });
  }
  static void Arc(int x0, int y0, int d0, int as, int bs, int ae, int be, int travel, int dir, int plane,
                  double dMin = 0, double dMax = 255) {
    Raster([&] { SimView_RasterArc(x0, y0, d0, as, bs, ae, be, travel, dir, plane, dMin, dMax); });
  }

  // The device's pixel (display index) at (x, y).
  static LCD_PIXELINDEX DevicePixel(int x, int y) {
    const GUI_MEMDEV_Handle old = GUI_MEMDEV_Select(gSimMemDev);
    const LCD_PIXELINDEX v = GUI_GetPixelIndex(x, y);
    GUI_MEMDEV_Select(old);
    return v;
  }
};

std::unique_ptr<SegmentNode> LineNode(std::array<double, 3> start, std::array<double, 3> move, bool feed) {
  auto n = std::make_unique<SegmentNode>();
  n->kindFlags = static_cast<uint8_t>(SEG_KIND_LINE | (feed ? SEG_KIND_FEED : 0));
  for (size_t a = 0; a < 3; ++a) {
    n->start[a] = start[a];
    n->delta[a] = move[a];
  }
  return n;
}

// Arc words: start and end relative to the centre in the plane, then travel.
std::unique_ptr<SegmentNode> ArcNode(std::array<double, 3> start, std::array<double, 5> words, bool ccw,
                                     int plane = 0) {
  auto n = std::make_unique<SegmentNode>();
  n->kindFlags = SegKind_WithAxis(ccw ? SEG_KIND_ARC_CCW : 0, plane);
  for (size_t a = 0; a < 3; ++a) n->start[a] = start[a];
  for (size_t i = 0; i < 5; ++i) n->delta[i] = words[i];
  return n;
}

// ---- 1. Lines ------------------------------------------------------------------

TEST_F(SimViewTest, RasterLineStepsAsBresenham) {
  struct Case {
    int dx, dy, dd;
    std::vector<std::array<int, 3>> plotted;  // x, y, depth index
  };
  const Case cases[] = {
      {5, 2, 0, {{10, 10, 0}, {11, 10, 0}, {12, 11, 0}, {13, 11, 0}, {14, 12, 0}, {15, 12, 0}}},
      {-2, 5, 3, {{10, 10, 0}, {10, 11, 1}, {9, 12, 1}, {9, 13, 2}, {8, 14, 2}, {8, 15, 3}}},
  };
  for (const Case& c : cases) {
    Init(ViewParams{});
    Line(10, 10, 0, c.dx, c.dy, c.dd, 1);
    std::set<Pixel> want;
    for (const auto& p : c.plotted) {
      want.insert({p[0], p[1]});
      EXPECT_EQ(Cell(p[0], p[1]) & 0xFF, static_cast<uint32_t>(p[2])) << p[0] << "," << p[1];
    }
    EXPECT_EQ(Drawn(), want);
  }
}

// The Part's loop, step by step, into a cell array with the mode-0 rule: the
// reference for the eight octants and for the closed-form skipping.
std::vector<uint32_t> PlainLoopCells(int x0, int y0, int d0, int dx, int dy, int dd, bool feed) {
  std::vector<uint32_t> cells(SIMVIEW_CELLS, kEmpty);
  auto plot = [&](int64_t x, int64_t y, int64_t d) {
    if (x < 0 || x >= SIMVIEW_WIDTH || y < 0 || y >= SIMVIEW_HEIGHT) return;
    uint32_t& cell = cells[static_cast<size_t>(y * SIMVIEW_WIDTH + x)];
    if (!feed) {
      cell = kBlue;
    } else if (d >= 0 && d < static_cast<int64_t>(cell & 0xFF)) {
      cell = d == 0 ? kBlue : Grey(static_cast<int>(d));
    }
  };
  plot(x0, y0, d0);
  std::array<int64_t, 3> c{x0, y0, d0}, s{}, n{};
  const std::array<int64_t, 3> del{dx, dy, dd};
  for (size_t k = 0; k < 3; ++k) {
    s[k] = del[k] < 0 ? -1 : 1;
    n[k] = std::abs(del[k]);
  }
  const size_t drive = (n[0] >= n[1] && n[0] >= n[2]) ? 0 : (n[1] >= n[0] && n[1] >= n[2]) ? 1 : 2;
  std::array<int64_t, 3> e{};
  for (size_t k = 0; k < 3; ++k) e[k] = n[drive] - 2 * n[k];
  for (int64_t i = 0; i < n[drive]; ++i) {
    c[drive] += s[drive];
    for (size_t k = 0; k < 3; ++k) {
      if (k == drive) continue;
      if (e[k] < 0) {
        e[k] += 2 * (n[drive] - n[k]);
        c[k] += s[k];
      } else {
        e[k] -= 2 * n[k];
      }
    }
    plot(c[0], c[1], c[2]);
  }
  return cells;
}

// All eight octants, each driving axis, and lines that start, end or pass
// outside the view or outside the depth range: the skipping rasteriser leaves
// exactly the cells of the plain loop.
TEST_F(SimViewTest, RasterLineLeavesThePlainLoopsCells) {
  struct Case {
    int x0, y0, d0, dx, dy, dd, feed;
  };
  const Case cases[] = {
      {300, 200, 5, 90, 31, 7, 1},      {300, 200, 5, 31, 90, 7, 1},      {300, 200, 5, -31, 90, 7, 1},
      {300, 200, 5, -90, 31, 7, 1},     {300, 200, 5, -90, -31, 7, 1},    {300, 200, 5, -31, -90, 7, 1},
      {300, 200, 5, 31, -90, 7, 1},     {300, 200, 5, 90, -31, 7, 1},     {300, 200, 10, 17, -9, 200, 1},
      {300, 200, 250, 17, 9, -400, 1},  {-5000, 80, 3, 9000, 300, 40, 1}, {900, -300, 3, -1500, 1400, 9, 1},
      {10, 10, -100, 200, 100, 400, 1}, {-100000, 230, 20, 200000, 3, 0, 1}, {300, 200, 0, 40, 9, 300000, 0},
      {700, 450, 0, -9, -40, -300000, 0}, {-20, -20, 0, 2000, 1000, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << " " << c.y0 << " " << c.d0 << " " << c.dx << " " << c.dy << " "
                                      << c.dd << " feed " << c.feed);
    Init(ViewParams{});
    Line(c.x0, c.y0, c.d0, c.dx, c.dy, c.dd, c.feed);
    const std::vector<uint32_t> want = PlainLoopCells(c.x0, c.y0, c.d0, c.dx, c.dy, c.dd, c.feed != 0);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), gSimDepth));
    EXPECT_FALSE(Drawn().empty());
  }
}

TEST_F(SimViewTest, ModeOneDrawsFlatAndPixelsOutsideAreSkipped) {
  Init(ViewParams{.mode = 1});
  Line(10, 10, 0, 3, 2, 100, 1);  // driven by depth, the steps would differ
  EXPECT_EQ(Drawn(), (std::set<Pixel>{{10, 10}, {11, 11}, {12, 11}, {13, 12}}));

  Init(ViewParams{});
  Line(-5, 5, 0, 10, 0, 0, 0);
  Line(740, 458, 0, 10, 5, 0, 0);
  std::set<Pixel> want;
  for (int x = 0; x <= 5; ++x) want.insert({x, 5});
  want.insert({740, 458});
  want.insert({741, 458});
  want.insert({742, 459});
  want.insert({743, 459});
  want.insert({744, 460});
  EXPECT_EQ(Drawn(), want);
}

// ---- 2. Mode rules ---------------------------------------------------------------

TEST_F(SimViewTest, ModeRulesOnThreeSegments) {
  // Mode 0: a rapid across, then feeds down the same column at two depths and
  // one above the box top.
  Line(10, 20, 100, 20, 0, 0, 0);  // rapid, y 20, x 10..30
  Line(20, 10, 50, 0, 20, 0, 1);   // feed, x 20, y 10..30 at 50
  Line(20, 10, 30, 0, 20, 0, 1);   // smaller index wins
  Line(20, 10, 80, 0, 20, 0, 1);   // larger loses
  Line(40, 10, 255, 0, 5, 0, 1);   // above 254: no trace
  Line(50, 10, 400, 0, 0, 0, 1);
  Line(60, 10, 400, 0, 0, 0, 0);   // a rapid at any depth
  EXPECT_EQ(Cell(20, 20), kBlue);  // never overwritten
  EXPECT_EQ(Cell(20, 15), Grey(30));
  EXPECT_EQ(Cell(25, 20), kBlue);
  EXPECT_EQ(Cell(40, 12), kEmpty);
  EXPECT_EQ(Cell(50, 10), kEmpty);
  EXPECT_EQ(Cell(60, 10), kBlue);
  EXPECT_EQ(DevicePixel(20, 15), LCD_Color2Index(Grey(30)));
  EXPECT_EQ(DevicePixel(20, 20), LCD_Color2Index(kBlue));

  // Mode 1: feeds black whatever the depth, rapids blue.
  Init(ViewParams{.mode = 1});
  Line(10, 20, 100, 20, 0, 0, 0);
  Line(20, 10, 50, 0, 20, 0, 1);
  Line(40, 10, 400, 0, 5, 0, 1);
  EXPECT_EQ(Cell(20, 20), 0u);
  EXPECT_EQ(Cell(20, 15), 0u);
  EXPECT_EQ(Cell(15, 20), kBlue);
  EXPECT_EQ(Cell(40, 12), 0u);

  // Mode 2 at angles 0: the larger index wins; a rapid node is shaded like a
  // feed (box Z 10: Z 4 is index 102).
  Init(ViewParams{.mode = 2});
  Line(20, 10, 50, 0, 20, 0, 1);
  Line(20, 10, 80, 0, 20, 0, 1);
  Line(20, 10, 30, 0, 20, 0, 1);
  EXPECT_EQ(Cell(20, 15), Grey(80));
  auto rapid = LineNode({50, 50, 4}, {20, 0, 0}, false);
  SimView_DrawSegment(rapid.get());
  const int tx = gSimToolX, ty = gSimToolY;
  EXPECT_EQ(Cell(tx, ty), Grey(102));
  EXPECT_EQ(Cell(tx + 40, ty), Grey(102));
}

// ---- 3. Arcs ----------------------------------------------------------------------

TEST_F(SimViewTest, ExactFullCircleIsDrawnWhole) {
  for (int dir : {0, 1}) {
    Init(ViewParams{});
    Arc(200, 100, 10, 10, 0, 10, 0, 0, dir, 0);
    const std::set<Pixel> drawn = Drawn();
    SCOPED_TRACE(dir);
    EXPECT_GE(drawn.size(), 56u);
    EXPECT_TRUE(drawn.count({200, 100}));  // ends on the start
    for (const auto& [x, y] : drawn) {
      EXPECT_TRUE(drawn.count({2 * 190 - x, 2 * 100 - y})) << x << "," << y;
      EXPECT_NEAR(std::hypot(x - 190, y - 100), 10.0, 1.0);
    }
  }
}

TEST_F(SimViewTest, DegenerateArcsDrawNothing) {
  // Box 100 x 100: scale 4.3795. Ends 0.00005 apart round to the same pixels.
  auto nearly = ArcNode({50, 50, 0}, {2, 0, 2.00005, 0.00005, 0}, true);
  SimView_DrawSegment(nearly.get());
  EXPECT_TRUE(Drawn().empty());
  auto exact = ArcNode({50, 50, 0}, {2, 0, 2, 0, 0}, true);
  SimView_DrawSegment(exact.get());
  EXPECT_GT(Drawn().size(), 40u);

  Init(ViewParams{});
  Arc(200, 100, 10, 1, -1, -1, 1, 0, 1, 0);
  Arc(200, 100, 10, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_TRUE(Drawn().empty());
  Arc(200, 100, 10, 10, 0, 0, 10, 0, 1, 0, 5.0, 5.0);  // depth span 0: index 255, not drawn in mode 0
  EXPECT_TRUE(Drawn().empty());

  // Arcs take the mode-0 test in mode 2 too: a fresh mode-2 view (cells 0)
  // never shows one.
  Init(ViewParams{.mode = 2});
  Arc(200, 100, 10, 10, 0, 0, 10, 0, 1, 0);
  EXPECT_TRUE(Drawn().empty());
}

// A helix in the XZ and YZ planes: every iteration advances the travel (one
// row or column each, so each iteration's pixel is visible) and the arc moves
// only on its Bresenham steps; its depth index shows the arc's second word.
TEST_F(SimViewTest, HelixInterleavesTravelAndArcSteps) {
  int r = 0;
  for (int cand = 10; cand < 40 && r == 0; ++cand) {
    int32_t x0 = cand, y0 = 0, x1 = 0, y1 = cand, steps = 0;
    Geo_ArcOctantSteps(x0, y0, x1, y1, 1.0, ARC_CCW, steps);
    if (steps == 25) r = cand;
  }
  ASSERT_NE(r, 0);
  for (int plane : {1, 2}) {
    SCOPED_TRACE(plane);
    Init(ViewParams{});
    Arc(300, 200, 10, r, 0, 0, r, 40, 1, plane);
    std::vector<std::pair<int, int>> path;  // (a, b) after each iteration
    for (int k = 1; k <= 40; ++k) {
      int found = 0;
      for (int i = -60; i <= 60; ++i) {
        const int x = plane == 1 ? 300 + i : 300 + k, y = plane == 1 ? 200 - k : 200 + i;
        if (Cell(x, y) == kEmpty) continue;
        ++found;
        path.push_back({plane == 1 ? i : -i, static_cast<int>(Cell(x, y) & 0xFF) - 10});
      }
      ASSERT_EQ(found, 1) << "iteration " << k;
    }
    EXPECT_EQ(Drawn().size(), 40u);
    int moves = 0;
    std::pair<int, int> prev{0, 0};
    for (const auto& p : path) {
      moves += p != prev;
      EXPECT_LE(std::abs(p.first - prev.first) + std::abs(p.second - prev.second), 2);
      prev = p;
    }
    EXPECT_EQ(moves, 25);
    EXPECT_NEAR(path.back().first, -r, 1);  // the arc's end (0, r) from the start (r, 0)
    EXPECT_NEAR(path.back().second, r, 1);
  }
  // XY: the travel goes into the depth, one index per iteration.
  Init(ViewParams{});
  Arc(300, 200, 10, r, 0, 0, r, 40, 1, 0);
  std::set<uint32_t> depths;
  for (const auto& [x, y] : Drawn()) depths.insert(Cell(x, y) & 0xFF);
  EXPECT_EQ(*depths.rbegin(), 50u);
}

// ---- 4. Init -----------------------------------------------------------------------

TEST_F(SimViewTest, InitScalesAndCentresTheBox) {
  Init(ViewParams{.boxX = 100, .boxY = 10});
  EXPECT_DOUBLE_EQ(gSimScale, 745.0 / 100 * 0.95);
  EXPECT_NEAR(gSimScale, 7.0775, 1e-12);
  // The box centre lands on the view centre.
  EXPECT_NEAR(gSimScale * (50 + gSimOffset[0]), 372.5, 1e-9);
  EXPECT_NEAR((10 - (5 + gSimOffset[1])) * gSimScale, 230.5, 1e-9);
  Init(ViewParams{.boxX = 10, .boxY = 100});
  EXPECT_NEAR(gSimScale, 4.3795, 1e-12);

  for (const auto& [bx, by] : {std::pair{0.0, 10.0}, {10.0, 0.0}, {-10.0, 10.0}, {10.0, -5.0}}) {
    Init(ViewParams{.boxX = bx, .boxY = by, .zeroHeight = 0.5});
    EXPECT_EQ(gSimScale, 0.0);
    EXPECT_EQ(gSimExtent[2], 5.0);
    auto n = LineNode({30, 40, 0}, {5, 5, 0}, true);
    SimView_DrawSegment(n.get());
    EXPECT_EQ(Drawn(), (std::set<Pixel>{{0, 0}}));
  }

  Init(ViewParams{.mode = 0, .boxZ = 7, .zeroHeight = 3});
  EXPECT_EQ(gSimBox[2], 3.0);
  Init(ViewParams{.mode = 1, .boxZ = 7, .zeroHeight = 3});
  EXPECT_EQ(gSimBox[2], 7.0);
  Init(ViewParams{.mode = 5, .boxZ = 7, .zeroHeight = 3});  // out of range: mode 0
  EXPECT_EQ(gSimMode, 0);
  EXPECT_EQ(gSimBox[2], 3.0);
}

// Before a program's first preview the box parameters hold no box: the view
// shows the travel between the soft limits, placed as an extent file places
// a program that spans it, so a run's path lands inside the view.
TEST_F(SimViewTest, WithoutABoxTheTravelIsShown) {
  const std::array<double, 3> low{-300, -200, -100}, high{300, 200, 5}, g54{-150, -100, -60};
  for (int a = 0; a < 3; ++a) {
    Param_Set(PARAM_LIMIT_MINUS + a, low[static_cast<size_t>(a)]);
    Param_Set(PARAM_LIMIT_PLUS + a, high[static_cast<size_t>(a)]);
    Param_Set(PARAM_WORK_SETS + 5 + a, g54[static_cast<size_t>(a)]);  // G54
    Param_Set(PARAM_TOOL_OFFSET + a, 0.0);
  }
  Init(ViewParams{.mode = 1, .boxX = 0, .boxY = 0, .boxZ = 0, .zeroHeight = 0});
  EXPECT_EQ(gSimBox, (SimVec{600, 400, 105}));
  EXPECT_NEAR(gSimScale, 461.0 / 400 * 0.95, 1e-12);
  // From the lower limits' corner to the upper ones', in G54.
  auto diagonal = LineNode(low, {600, 400, 105}, true);
  diagonal->block.workOffsetNow = {g54[0], g54[1], g54[2], 0, 0};
  SimView_DrawSegment(diagonal.get());
  const std::set<Pixel> drawn = Drawn();
  ASSERT_FALSE(drawn.empty());
  int top = SIMVIEW_HEIGHT, bottom = 0;
  for (const Pixel& p : drawn) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
  EXPECT_GE(bottom - top, 0.9 * SIMVIEW_HEIGHT);  // the travel's 400 mm fill 95 % of the height
  EXPECT_GT(drawn.begin()->first, 0);
  EXPECT_LT(drawn.rbegin()->first, SIMVIEW_WIDTH - 1);
  // Mode 0 takes the height of the G54 zero above the lowest Z.
  Init(ViewParams{.mode = 0, .boxX = 0, .boxY = 0});
  EXPECT_EQ(gSimBox, (SimVec{600, 400, 40}));
  // A box from an extent file wins.
  Init(ViewParams{.boxX = 100, .boxY = 10});
  EXPECT_EQ(gSimBox[0], 100.0);
  for (int a = 0; a < 3; ++a) Param_Set(PARAM_LIMIT_MINUS + a, 0.0), Param_Set(PARAM_LIMIT_PLUS + a, 0.0);
}

TEST_F(SimViewTest, RotatedBoundsMatchHandComputedCorners) {
  // Rz(45) Rx(30) of the box 100 x 60 x 20: x' = .7071x - .6124y + .3536z,
  // y' = .7071x + .6124y - .3536z, z' = .5y + .8660z.
  Init(ViewParams{.mode = 2, .boxX = 100, .boxY = 60, .boxZ = 20, .angX = 30, .angY = 0, .angZ = 45});
  const double maxXY = 57.262046, maxZ = 23.660254;
  const SimVec wantMax{maxXY, maxXY, maxZ};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(gSimRotMax[i], wantMax[i], 1e-5);
    EXPECT_NEAR(gSimRotMin[i], -wantMax[i], 1e-5);
    EXPECT_NEAR(gSimExtent[i], 2 * wantMax[i], 1e-5);
  }
  EXPECT_NEAR(gSimScale, 461 / (2 * maxXY) * 0.95, 1e-6);

  // The turned box is centred after the turn: its centre (50, 30, 10) lands
  // on the view centre (an offset added before the turn would be turned too).
  auto centre = LineNode({50, 30, 10}, {0, 0, 0}, true);
  SimView_DrawSegment(centre.get());
  EXPECT_EQ(gSimToolX, 372);
  EXPECT_EQ(gSimToolY, 230);
}

TEST_F(SimViewTest, InitClearsCellsAndPixels) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Init(ViewParams{.mode = mode});
    Line(0, 5, 100, 744, 400, 0, 1);
    Line(0, 0, 100, 744, 0, 0, 0);
    ASSERT_FALSE(Drawn().empty());
    const GUI_COLOR bk = GUI_SetBkColor(GUI_WHITE);  // Init clears in black whatever the thread's colour
    Init(ViewParams{.mode = mode});
    EXPECT_EQ(GUI_GetBkColor(), GUI_WHITE);
    GUI_SetBkColor(bk);
    const uint32_t clear = mode == 2 ? 0u : kEmpty;
    EXPECT_TRUE(std::all_of(gSimDepth, gSimDepth + SIMVIEW_CELLS, [&](uint32_t c) { return c == clear; }));
    int lit = 0;
    for (int y = 0; y < SIMVIEW_HEIGHT; y += 5)
      for (int x = 0; x < SIMVIEW_WIDTH; ++x) lit += DevicePixel(x, y) != 0;
    EXPECT_EQ(lit, 0);
  }
}

// ---- 5. Projection -------------------------------------------------------------------

TEST_F(SimViewTest, ProjectionFollowsTheBlocksOffsets) {
  const double s = gSimScale;
  auto plain = LineNode({40, 40, 5}, {10, 0, 0}, true);
  SimView_DrawSegment(plain.get());
  const int x0 = gSimToolX;
  const int left0 = Drawn().begin()->first;

  Init(ViewParams{});
  auto shifted = LineNode({40, 40, 5}, {10, 0, 0}, true);
  shifted->block.workOffsetNow[0] = 4;
  shifted->block.toolOffsetNow[0] = 3;
  shifted->block.toolLenOffsetNow[0] = 2;
  shifted->block.localShiftNow[0] = 1;
  SimView_DrawSegment(shifted.get());
  EXPECT_NEAR(x0 - gSimToolX, 10 * s, 1.0);
  EXPECT_NEAR(left0 - Drawn().begin()->first, 10 * s, 1.0);

  auto outside = LineNode({-50, 40, 5}, {1, 0, 0}, true);
  SimView_DrawSegment(outside.get());
  EXPECT_EQ(gSimToolX, 0);

  const std::vector<uint32_t> before(gSimDepth, gSimDepth + SIMVIEW_CELLS);
  const int tx = gSimToolX, ty = gSimToolY;
  SimView_DrawSegment(nullptr);
  auto special = LineNode({40, 40, 5}, {10, 10, 0}, true);
  special->specialFlags = SEG_SPECIAL;
  SimView_DrawSegment(special.get());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), gSimDepth));
  EXPECT_EQ(gSimToolX, tx);
  EXPECT_EQ(gSimToolY, ty);
}

// ---- 6. Goldens ------------------------------------------------------------------------

// A fixed program of 200 segments in a 100 x 60 x 20 box: rapids between
// pockets, zig-zag feeds stepping down, XY arcs and a helix.
std::vector<std::unique_ptr<SegmentNode>> FixedProgram() {
  std::vector<std::unique_ptr<SegmentNode>> p;
  std::array<double, 3> at{0, 0, 10};
  auto line = [&](std::array<double, 3> to, bool feed) {
    p.push_back(LineNode(at, {to[0] - at[0], to[1] - at[1], to[2] - at[2]}, feed));
    at = to;
  };
  auto arc = [&](double cx, double cy, std::array<double, 2> end, bool ccw, double travel) {
    p.push_back(ArcNode(at, {at[0] - cx, at[1] - cy, end[0] - cx, end[1] - cy, travel}, ccw));
    at = {end[0], end[1], at[2] + travel};
  };
  // Pocket 1: zig-zag at three depths.
  for (int level = 0; level < 3; ++level) {
    const double z = -2.0 * (level + 1);
    line({10, 10, 10}, false);
    line({10, 10, z}, true);
    for (int i = 0; i < 10; ++i) {
      const double y = 10 + 2 * i;
      line({40, y, z}, true);
      line({40, y + 1, z}, true);
      line({10, y + 1, z}, true);
      line({10, y + 2, z}, true);
    }
    line({10, 10, 10}, false);
  }
  // Circles round (70, 20) at four depths.
  for (int level = 0; level < 4; ++level) {
    const double z = -1.5 * (level + 1);
    line({80, 20, 10}, false);
    line({80, 20, z}, true);
    arc(70, 20, {60, 20}, true, 0);
    arc(70, 20, {80, 20}, true, 0);
    line({80, 20, 10}, false);
  }
  // A helix down round (70, 45), then a cross of feeds at the top.
  line({78, 45, 10}, false);
  line({78, 45, 0}, true);
  for (int turn = 0; turn < 4; ++turn) arc(70, 45, {78, 45}, false, -2.5);
  line({78, 45, 10}, false);
  while (p.size() < 200) {
    const double k = static_cast<double>(p.size() % 7);
    line({5 + 3 * k, 50 - k, -0.5 * k}, true);
    line({95 - 2 * k, 55 - k, -0.5 * k}, true);
  }
  p.resize(200);
  return p;
}

TEST_F(SimViewTest, FixedProgramMatchesGoldens) {
  struct Case {
    const char* golden;
    ViewParams view;
  };
  const Case cases[] = {
      {"simview_mode0", ViewParams{.mode = 0, .boxX = 100, .boxY = 60, .boxZ = 20, .zeroHeight = 20, .offZ = 10}},
      {"simview_mode1", ViewParams{.mode = 1, .boxX = 100, .boxY = 60, .boxZ = 20, .zeroHeight = 20, .offZ = 10}},
      {"simview_mode2",
       ViewParams{.mode = 2, .boxX = 100, .boxY = 60, .boxZ = 20, .offZ = 10, .angX = 30, .angY = 0, .angZ = 45}},
  };
  const auto program = FixedProgram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Init(c.view);
    for (const auto& n : program) SimView_DrawSegment(n.get());
    EXPECT_GT(Drawn().size(), 2000u);
    GUI_MEMDEV_WriteAt(gSimMemDev, 0, 0);
    const KitImage img = KitTest_Capture(0, 0, SIMVIEW_WIDTH, SIMVIEW_HEIGHT);
    const std::string result = KitTest_ComparePng(img, c.golden);
    EXPECT_EQ(result, "");
  }
}

// ---- 7. Threads -----------------------------------------------------------------------

// The GUI thread holds the kit lock all along and keeps copying the device;
// meanwhile a control-loop-like thread draws 10,000 segments and a third
// thread re-initialises the view 100 times. Neither needs the kit lock.
TEST_F(SimViewTest, DrawingThreadsNeverWaitForTheKitLock) {
  std::atomic<int> done{0};
  std::atomic<long> drawn{0};
  GUI_Lock();
  std::thread control([&] {
    auto n = LineNode({5, 5, 0}, {0, 0, 0}, true);
    for (int i = 0; i < 10000; ++i) {
      n->start = {static_cast<double>(i % 90), static_cast<double>((i * 7) % 90), -static_cast<double>(i % 10)};
      n->delta = {static_cast<double>(i % 13) - 6, 5, 0.5};
      n->kindFlags = static_cast<uint8_t>(SEG_KIND_LINE | ((i % 3) != 0 ? SEG_KIND_FEED : 0));
      SimView_DrawSegment(n.get());
      drawn.fetch_add(1);
    }
    done.fetch_add(1);
  });
  std::thread runThread([&] {
    for (int i = 0; i < 100; ++i) SimView_Init();
    done.fetch_add(1);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  long copies = 0;
  // One copy per millisecond, like the main loop's paint (every 40 ms) but
  // denser: a copy in a tight loop re-takes the device mutex at once and can
  // starve the drawers under ThreadSanitizer's unfair mutexes.
  while (done.load() < 2 && std::chrono::steady_clock::now() < deadline) {
    GUI_MEMDEV_WriteAt(gSimMemDev, 0, 49);
    ++copies;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool finished = done.load() == 2;
  GUI_Unlock();
  control.join();
  runThread.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(drawn.load(), 10000);
  EXPECT_GT(copies, 0);
}

// ---- 8. Bounded work ---------------------------------------------------------------------

TEST_F(SimViewTest, TinyBoxAndHugeInputStayBounded) {
  Init(ViewParams{.boxX = 0.001, .boxY = 0.001, .boxZ = 0.001, .zeroHeight = 0.001});
  ::testing::internal::CaptureStdout();
  auto longLine = LineNode({0, 0, 0}, {1000, 700, -300}, true);
  SimView_DrawSegment(longLine.get());
  auto longRapid = LineNode({0.0005, 0.0005, 0}, {0, 0, 1000}, false);
  SimView_DrawSegment(longRapid.get());
  auto bigArc = ArcNode({0.0005, 0.0005, 0}, {1000, 0, -1000, 0, 0}, true);
  SimView_DrawSegment(bigArc.get());
  SimView_DrawSegment(bigArc.get());
  auto huge = LineNode({1e12, -1e12, 1e12}, {-2e12, 2e12, -1e12}, true);
  SimView_DrawSegment(huge.get());
  auto hugeArc = ArcNode({1e12, 0, 0}, {1e12, 1e12, -1e12, 1e12, 1e12}, false);
  SimView_DrawSegment(hugeArc.get());
  auto nan = LineNode({1, 1, 1}, {1, 1, 0}, true);
  nan->block.workOffsetNow[0] = std::numeric_limits<double>::quiet_NaN();
  SimView_DrawSegment(nan.get());
  SimView_DrawSegment(nan.get());
  auto inf = LineNode({1, 1, 1}, {std::numeric_limits<double>::infinity(), 1, 0}, true);
  SimView_DrawSegment(inf.get());
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(Drawn().empty());
  auto count = [&](const char* what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("cut at"), 1) << log;        // once per run
  EXPECT_EQ(count("not finite"), 1) << log;

  // A new run logs again.
  Init(ViewParams{.boxX = 0.001, .boxY = 0.001});
  ::testing::internal::CaptureStdout();
  SimView_DrawSegment(nan.get());
  SimView_DrawSegment(bigArc.get());
  const std::string again = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(again.find("not finite"), std::string::npos);
  EXPECT_NE(again.find("cut at"), std::string::npos);
}

}  // namespace
