// The toolpath view: motion nodes projected into a 745 x 461 memory device and
// rasterised with integer stepping; a depth index per pixel (the cells)
// decides which segment shows where. Three view modes (parameter 245): a
// top-view depth map, a flat top view and a rotated view.
#include "ui/simview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"

std::atomic<GUI_MEMDEV_Handle> gSimMemDev{0};
std::mutex gSimViewMutex;
uint32_t* gSimDepth = nullptr;
std::array<GUI_COLOR, 256> gSimPalette{};
int gSimMode = 0;
double gSimScale = 0;
SimVec gSimBox{};
SimVec gSimOffset{};
std::array<SimVec, 3> gSimRot{};
SimVec gSimRotMin{};
SimVec gSimRotMax{};
SimVec gSimExtent{};
std::atomic<int> gSimToolX{0};
std::atomic<int> gSimToolY{0};

namespace {

constexpr uint32_t kCellsTop = 0xFFFFFFFF;  // depth index 255
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

std::atomic<SimViewDrawHook> gHook{nullptr};
// Once-per-run log lines (reset by every Init); under gSimViewMutex.
bool gLoggedNonFinite = false;
bool gLoggedArcCut = false;
// Mode 2 centres the turned box in the view after the turn (pixels), where
// the flat modes move the offsets instead; under gSimViewMutex.
double gTurnedCentreX = 0;
double gTurnedCentreY = 0;

GUI_COLOR Grey(int i) {
  const auto v = static_cast<uint32_t>(i);
  return v | (v << 8) | (v << 16);
}

// Truncation toward zero into a pixel or step count: saturating, NaN 0, and
// kept off INT_MIN so that a step may be negated.
int Px(double v) { return static_cast<int>(std::clamp<int64_t>(Conv_TruncI64(v), -kInt32Max, kInt32Max)); }

int ArcWord(double v) {
  return static_cast<int>(std::clamp<int64_t>(RoundHalfAway(v), -SIMVIEW_ARC_COORD_LIMIT, SIMVIEW_ARC_COORD_LIMIT));
}

// The device selected for the calling thread while drawing; the previous
// selection comes back whatever happens.
class DeviceSelection {
 public:
  explicit DeviceSelection(GUI_MEMDEV_Handle h) : previous_(GUI_MEMDEV_Select(h)) {}
  ~DeviceSelection() { GUI_MEMDEV_Select(previous_); }
  DeviceSelection(const DeviceSelection&) = delete;
  DeviceSelection& operator=(const DeviceSelection&) = delete;

 private:
  GUI_MEMDEV_Handle previous_;
};

// The pixel rule of both rasterisers. Rapids (lines only) always take entry
// 0; mode 1 paints every feed in entry 255; otherwise the smaller index wins
// (mode 0, and arcs in every mode) or the larger (mode-2 lines).
void Plot(int64_t x, int64_t y, int64_t d, bool feed, bool arc) {
  if (x < 0 || x >= SIMVIEW_WIDTH || y < 0 || y >= SIMVIEW_HEIGHT) return;
  uint32_t& cell = gSimDepth[y * SIMVIEW_WIDTH + x];
  const int64_t below = cell & 0xFF;
  GUI_COLOR colour;
  if (!feed) {
    colour = gSimPalette[0];
  } else if (gSimMode == 1) {
    colour = gSimPalette[255];
  } else if (gSimMode == 0 || arc) {
    if (d < 0 || d >= below) return;
    colour = gSimPalette[static_cast<size_t>(d)];
  } else {
    if (d <= below || d > 255) return;
    colour = gSimPalette[static_cast<size_t>(d)];
  }
  cell = colour;
  GUI_SetColor(colour);
  GUI_DrawPixel(static_cast<int>(x), static_cast<int>(y));
}

// ---- Lines: Bresenham over the driving count n. After j steps a minor axis
// of count u has advanced a(j) = max(0, ceil((2uj - n) / 2n)) times (the
// driving axis is u = n), so the steps that can draw are found in closed form
// and the loop starts there with the state it would have reached.

int64_t Advances(int64_t u, int64_t n, int64_t j) {
  const uint64_t twoUj = 2 * static_cast<uint64_t>(u) * static_cast<uint64_t>(j);  // <= 2^63
  if (twoUj <= static_cast<uint64_t>(n)) return 0;
  return static_cast<int64_t>((twoUj + static_cast<uint64_t>(n) - 1) / (2 * static_cast<uint64_t>(n)));
}

// Bresenham error of an axis of count u before step j + 1 (j steps done):
// n - 2u(j + 1) + 2n a(j). Small, but the terms are not: computed modulo 2^64.
int64_t ErrorAfter(int64_t u, int64_t n, int64_t j) {
  const uint64_t un = static_cast<uint64_t>(n), uu = static_cast<uint64_t>(u);
  return static_cast<int64_t>(un - 2 * uu * static_cast<uint64_t>(j + 1) +
                              2 * un * static_cast<uint64_t>(Advances(u, n, j)));
}

// First step after j at which an axis of count u advances again (a(j) = k).
int64_t NextAdvance(int64_t u, int64_t n, int64_t k) {
  if (u == 0 || k >= u) return std::numeric_limits<int64_t>::max();
  const uint64_t un = static_cast<uint64_t>(n);
  return static_cast<int64_t>((2 * un * static_cast<uint64_t>(k) + un) / (2 * static_cast<uint64_t>(u))) + 1;
}

struct LineSteps {
  std::array<int64_t, 3> c0;   // x, y, d at the start
  std::array<int64_t, 3> sgn;  // +1 / -1
  std::array<int64_t, 3> cnt;  // absolute counts
  int64_t n;                   // driving count
  int drive;

  int64_t At(int k, int64_t j) const { return c0[k] + sgn[k] * Advances(cnt[k], n, j); }

  // Smallest j in 0..n with a_k(j) >= target (n + 1 when none).
  int64_t FirstAtLeast(int k, int64_t target) const {
    if (target <= 0) return 0;
    if (target > cnt[k]) return n + 1;
    int64_t lo = 0, hi = n;  // a_k(n) = cnt[k] >= target
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (Advances(cnt[k], n, mid) >= target) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  // Narrows [first, last] to the steps at which coordinate k lies in lo..hi
  // (the coordinate is monotonic, so they are one interval).
  void Restrict(int k, int64_t lo, int64_t hi, int64_t& first, int64_t& last) const {
    const int64_t low = sgn[k] > 0 ? lo - c0[k] : c0[k] - hi;
    const int64_t high = sgn[k] > 0 ? hi - c0[k] : c0[k] - lo;
    first = std::max(first, FirstAtLeast(k, low));
    last = std::min(last, FirstAtLeast(k, high + 1) - 1);
  }
};

// A rapid driven by depth: its colour does not depend on the depth, so each
// pixel it passes is drawn once, jumping from one change of x or y to the next.
void RapidByDepth(const LineSteps& L, int64_t first, int64_t last) {
  int64_t j = first;
  while (j <= last) {
    const int64_t ax = Advances(L.cnt[0], L.n, j), ay = Advances(L.cnt[1], L.n, j);
    Plot(L.c0[0] + L.sgn[0] * ax, L.c0[1] + L.sgn[1] * ay, 0, false, false);
    j = std::min(NextAdvance(L.cnt[0], L.n, ax), NextAdvance(L.cnt[1], L.n, ay));
  }
}

// ---- Arcs.

// Moves A, B, C of an arc step by direction x 4 + quadrant.
constexpr int8_t kArcMoves[8][3][2] = {
    {{0, -1}, {1, -1}, {1, 0}},  {{1, 0}, {1, 1}, {0, 1}},    {{0, 1}, {-1, 1}, {-1, 0}}, {{-1, 0}, {-1, -1}, {0, -1}},
    {{-1, 0}, {-1, 1}, {0, 1}},  {{0, -1}, {-1, -1}, {-1, 0}}, {{1, 0}, {1, -1}, {0, -1}}, {{0, 1}, {1, 1}, {1, 0}},
};

struct ArcWalk {
  int64_t x, y;  // relative to the centre
  int64_t r2;    // start radius squared
  int dir;
  int quadrant;
  bool onAxis;

  // One midpoint step; returns the move taken.
  std::array<int64_t, 2> Step() {
    const auto& m = kArcMoves[dir * 4 + quadrant];
    const int64_t f = x * x + y * y - r2;
    const int64_t e1 = f + (m[0][0] + m[1][0]) * x + (m[0][1] + m[1][1]) * y + 1;
    const int64_t e2 = f + (m[1][0] + m[2][0]) * x + (m[1][1] + m[2][1]) * y + 1;
    const int pick = e1 >= 0 ? 0 : e2 >= 0 ? 1 : 2;
    const int64_t px = x, py = y;
    x += m[pick][0];
    y += m[pick][1];
    const bool onNow = px * x <= 0 || py * y <= 0;
    if (onNow && !onAxis) quadrant = (quadrant + (dir == 1 ? 1 : 3)) % 4;
    onAxis = onNow;
    return {m[pick][0], m[pick][1]};
  }
};

// Whether the pixels an arc can reach (its circle, or the circle's span with
// the travel, by plane) miss the view.
bool ArcMissesView(int64_t x0, int64_t y0, int64_t as, int64_t bs, int64_t travel, int plane) {
  const auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(as * as + bs * bs))) + 2;
  const int64_t tLo = std::min<int64_t>(0, travel), tHi = std::max<int64_t>(0, travel);
  int64_t xLo, xHi, yLo, yHi;
  switch (plane) {
    case 0:  // screen x by a, y by -b
      xLo = x0 - as - r, xHi = x0 - as + r, yLo = y0 + bs - r, yHi = y0 + bs + r;
      break;
    case 1:  // x by a, y by -travel
      xLo = x0 - as - r, xHi = x0 - as + r, yLo = y0 - tHi, yHi = y0 - tLo;
      break;
    default:  // x by travel, y by -a
      xLo = x0 + tLo, xHi = x0 + tHi, yLo = y0 + as - r, yHi = y0 + as + r;
      break;
  }
  return xHi < 0 || xLo >= SIMVIEW_WIDTH || yHi < 0 || yLo >= SIMVIEW_HEIGHT;
}

// ---- Projection.

SimVec Turn(const SimVec& v) {
  SimVec out{};
  for (size_t i = 0; i < 3; ++i) out[i] = gSimRot[i][0] * v[0] + gSimRot[i][1] * v[1] + gSimRot[i][2] * v[2];
  return out;
}

// The view point (X, Y pixels; Z depth units) of a position in program
// coordinates.
SimVec Project(const SimVec& p) {
  const double s = gSimScale;
  if (gSimMode == 2) {
    const SimVec q{p[0] - gSimBox[0] / 2, p[1] - gSimBox[1] / 2, p[2] - gSimBox[2] / 2};
    const SimVec t = Turn(q);
    return {(t[0] - gSimRotMin[0]) * s + gTurnedCentreX, (gSimRotMax[1] - t[1]) * s + gTurnedCentreY,
            t[2] - gSimRotMin[2]};
  }
  return {s * p[0], (gSimBox[1] - p[1]) * s, p[2]};
}

bool Finite(const SimVec& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void LogNonFinite(const SegmentNode* node) {
  if (gLoggedNonFinite) return;
  gLoggedNonFinite = true;
  std::printf("simview: segment of line %d not finite, not drawn (further ones this run unlogged)\n",
              static_cast<int>(node->block.line));
  std::fflush(stdout);
}

void DrawLine(const SegmentNode* node, const SimVec& at) {
  const double s = gSimScale, ez = gSimExtent[2];
  SimVec m{node->delta[0], node->delta[1], node->delta[2]};
  int feed = (node->kindFlags & SEG_KIND_FEED) != 0 ? 1 : 0;
  if (gSimMode == 2) {
    m = Turn(m);
    feed = 1;  // rapids are shaded like feed moves
  }
  if (!Finite(m)) {
    LogNonFinite(node);
    return;
  }
  SimView_RasterLine(Px(at[0]), Px(at[1]), Px(at[2] * 255 / ez), Px(s * m[0]), -Px(s * m[1]), Px(m[2] * 255 / ez),
                     feed);
}

void DrawArc(const SegmentNode* node, const SimVec& at) {
  const double s = gSimScale;
  const auto& w = node->delta;
  for (size_t i = 0; i < 5; ++i) {
    if (!std::isfinite(w[i])) {
      LogNonFinite(node);
      return;
    }
  }
  const int as = ArcWord(s * w[0]), bs = ArcWord(s * w[1]), ae = ArcWord(s * w[2]), be = ArcWord(s * w[3]);
  const bool exactCircle = w[0] == w[2] && w[1] == w[3];
  if (as == ae && bs == be && !exactCircle) return;
  SimView_RasterArc(Px(at[0]), Px(at[1]), Px(s * at[2]), as, bs, ae, be, ArcWord(s * w[4]),
                    (node->kindFlags & SEG_KIND_ARC_CCW) != 0 ? 1 : 0, SegKind_Axis(node->kindFlags), 0.0,
                    gSimBox[2] * s);
}

// ---- Init steps.

void ClearDevice(GUI_MEMDEV_Handle dev) {
  DeviceSelection sel(dev);
  const GUI_COLOR bk = GUI_SetBkColor(GUI_BLACK);
  GUI_Clear();
  GUI_SetBkColor(bk);
}

void SetRotation(double a, double b, double c) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
               sc = std::sin(c);
  gSimRot = {SimVec{cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc},
             SimVec{cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - sa * cc}, SimVec{-sb, sa * cb, ca * cb}};
}

void RotatedBounds() {
  gSimRotMin.fill(std::numeric_limits<double>::infinity());
  gSimRotMax.fill(-std::numeric_limits<double>::infinity());
  for (int corner = 0; corner < 8; ++corner) {
    SimVec v{};
    for (size_t i = 0; i < 3; ++i) v[i] = ((corner >> i) & 1 ? 0.5 : -0.5) * gSimBox[i];
    const SimVec t = Turn(v);
    for (size_t i = 0; i < 3; ++i) {
      gSimRotMin[i] = std::min(gSimRotMin[i], t[i]);
      gSimRotMax[i] = std::max(gSimRotMax[i], t[i]);
    }
  }
  for (size_t i = 0; i < 3; ++i) gSimExtent[i] = gSimRotMax[i] - gSimRotMin[i];
}

// Scale and centring; a zero, negative or non-finite X or Y extent gives
// scale 0 (segments land on the edge pixels). The flat modes centre through
// the X and Y offsets; the turned view centres after the turn, since an
// offset added before it would be turned as well and push the box aside.
void SetScale() {
  const double ex = gSimExtent[0], ey = gSimExtent[1];
  double s = 0;
  if (ex > 0 && ey > 0 && std::isfinite(ex) && std::isfinite(ey)) {
    s = (ex / ey < static_cast<double>(SIMVIEW_WIDTH) / SIMVIEW_HEIGHT) ? SIMVIEW_HEIGHT / ey : SIMVIEW_WIDTH / ex;
    s *= 0.95;
    if (!std::isfinite(s)) s = 0;
  }
  gSimScale = s;
  gTurnedCentreX = gTurnedCentreY = 0;
  if (s > 0 && gSimMode == 2) {
    gTurnedCentreX = (SIMVIEW_WIDTH - ex * s) / 2;
    gTurnedCentreY = (SIMVIEW_HEIGHT - ey * s) / 2;
  } else if (s > 0) {
    gSimOffset[0] += (SIMVIEW_WIDTH - ex * s) / (2 * s);
    gSimOffset[1] -= (SIMVIEW_HEIGHT - ey * s) / (2 * s);
  }
  if (!(gSimExtent[2] >= 1)) gSimExtent[2] = 5;
}

}  // namespace

void SimView_SetDrawHook(SimViewDrawHook hook) { gHook.store(hook, std::memory_order_release); }

void SimView_RasterLine(int x0, int y0, int d0, int dx, int dy, int dd, int feed) {
  Plot(x0, y0, d0, feed != 0, false);
  if (gSimMode == 1) dd = 0;
  if (dx == 0 && dy == 0 && dd == 0) return;
  LineSteps L{};
  L.c0 = {x0, y0, d0};
  const std::array<int64_t, 3> delta{dx, dy, dd};
  for (size_t k = 0; k < 3; ++k) {
    L.sgn[k] = delta[k] < 0 ? -1 : 1;
    L.cnt[k] = delta[k] < 0 ? -delta[k] : delta[k];
  }
  L.drive = (L.cnt[0] >= L.cnt[1] && L.cnt[0] >= L.cnt[2]) ? 0 : (L.cnt[1] >= L.cnt[2]) ? 1 : 2;
  L.n = L.cnt[static_cast<size_t>(L.drive)];

  // Only steps in view can draw, and a feed outside mode 1 only at a depth
  // index 0..255: the others are skipped without stepping through them.
  int64_t first = 1, last = L.n;
  L.Restrict(0, 0, SIMVIEW_WIDTH - 1, first, last);
  L.Restrict(1, 0, SIMVIEW_HEIGHT - 1, first, last);
  if (feed != 0 && gSimMode != 1) L.Restrict(2, 0, 255, first, last);
  if (first > last) return;
  if (feed == 0 && L.drive == 2) {
    RapidByDepth(L, first, last);
    return;
  }

  std::array<int64_t, 3> c{};
  std::array<int64_t, 3> e{};
  for (int k = 0; k < 3; ++k) {
    c[static_cast<size_t>(k)] = L.At(k, first - 1);
    e[static_cast<size_t>(k)] = ErrorAfter(L.cnt[static_cast<size_t>(k)], L.n, first - 1);
  }
  const auto drive = static_cast<size_t>(L.drive);
  for (int64_t j = first; j <= last; ++j) {
    c[drive] += L.sgn[drive];
    for (size_t k = 0; k < 3; ++k) {
      if (k == drive) continue;
      if (e[k] < 0) {
        e[k] += 2 * (L.n - L.cnt[k]);
        c[k] += L.sgn[k];
      } else {
        e[k] -= 2 * L.cnt[k];
      }
    }
    Plot(c[0], c[1], c[2], feed != 0, false);
  }
}

void SimView_RasterArc(int x0, int y0, int d0, int as, int bs, int ae, int be, int travel, int dir, int plane,
                       double depthMin, double depthMax) {
  if (std::abs(as) <= 1 && std::abs(bs) <= 1) return;
  if (!Geo_PlaneValid(plane)) return;
  const auto lim = [](int v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -SIMVIEW_ARC_COORD_LIMIT, SIMVIEW_ARC_COORD_LIMIT)); };
  int32_t sx = lim(as), sy = lim(bs), ex = lim(ae), ey = lim(be);
  dir = dir != 0 ? 1 : 0;
  const int64_t sign = travel < 0 ? -1 : 1;
  const int64_t t = std::min<int64_t>(std::abs(static_cast<int64_t>(travel)), SIMVIEW_ARC_COORD_LIMIT);
  if (ArcMissesView(x0, y0, sx, sy, sign * t, plane)) return;

  ArcWalk walk{sx, sy, int64_t{sx} * sx + int64_t{sy} * sy, dir, Geo_Quadrant(sx, sy, dir, 0), int64_t{sx} * sy == 0};
  int32_t steps = 0;
  Geo_ArcOctantSteps(sx, sy, ex, ey, 1.0, dir, steps);
  const int64_t arcSteps = std::max<int32_t>(steps, 0);
  const bool arcMajor = arcSteps >= t;
  const int64_t nMajor = arcMajor ? arcSteps : t, nMinor = arcMajor ? t : arcSteps;
  int64_t iterations = nMajor;
  if (iterations > SIMVIEW_ARC_BUDGET) {
    iterations = SIMVIEW_ARC_BUDGET;
    if (!gLoggedArcCut) {
      gLoggedArcCut = true;
      std::printf("simview: arc of %lld steps cut at %lld (further cuts this run unlogged)\n",
                  static_cast<long long>(nMajor), static_cast<long long>(SIMVIEW_ARC_BUDGET));
      std::fflush(stdout);
    }
  }

  std::array<int64_t, 3> acc{};  // aX, aY, aZ
  const std::array<std::array<size_t, 3>, 3> kAxes{{{0, 1, 2}, {0, 2, 1}, {1, 2, 0}}};  // a, b, travel by plane
  const auto& ax = kAxes[static_cast<size_t>(plane)];
  const double span = depthMax - depthMin;
  int64_t e = nMajor - 2 * nMinor;
  for (int64_t i = 0; i < iterations; ++i) {
    bool minorStep = false;
    if (e < 0) {
      e += 2 * (nMajor - nMinor);
      minorStep = true;
    } else {
      e -= 2 * nMinor;
    }
    if (arcMajor || minorStep) {
      const auto m = walk.Step();
      acc[ax[0]] += m[0];
      acc[ax[1]] += m[1];
    }
    if (!arcMajor || minorStep) acc[ax[2]] += sign;
    const int64_t d = depthMax == depthMin ? 255 : Conv_TruncI64((d0 + acc[2] - depthMin) * 255 / span);
    Plot(x0 + acc[0], int64_t{y0} - acc[1], d, true, true);
  }
}

void SimView_DrawSegment(const SegmentNode* node) {
  if (node == nullptr || SegNode_IsSpecial(node)) return;
  if (SimViewDrawHook hook = gHook.load(std::memory_order_acquire)) hook(node);
  std::lock_guard lock(gSimViewMutex);
  const GUI_MEMDEV_Handle dev = gSimMemDev.load(std::memory_order_acquire);
  if (gSimDepth == nullptr || dev == 0) return;

  const BlockState& b = node->block;
  SimVec p{};
  for (size_t a = 0; a < 3; ++a) {
    p[a] = node->start[a] + gSimOffset[a] - b.workOffsetNow[a] - b.toolOffsetNow[a] - b.toolLenOffsetNow[a] -
           b.localShiftNow[a];
  }
  const SimVec at = Project(p);
  if (!Finite(at)) {
    LogNonFinite(node);
    return;
  }
  gSimToolX.store(std::clamp(Px(at[0]), 0, SIMVIEW_WIDTH - 1), std::memory_order_relaxed);
  gSimToolY.store(std::clamp(Px(at[1]), 0, SIMVIEW_HEIGHT - 1), std::memory_order_relaxed);

  DeviceSelection sel(dev);
  if (SegNode_IsLine(node)) {
    DrawLine(node, at);
  } else {
    DrawArc(node, at);
  }
}

namespace {

constexpr int G54_X = PARAM_WORK_SETS + 5;  // work set 1 (G54) X, Y, Z

// Before a program's first preview its extent file does not exist and the
// box parameters hold no box (0 after a fresh install): the scale would be
// 0 and every segment would land on the corner pixel. Such a view shows the
// machine's travel between the soft limits instead, placed as the extent
// file places a program that spans it (G54 zero and tool offset against the
// lower limits). False when the box parameters hold a box, or the limits
// give none either.
bool BoxFromTravel() {
  if (Param_Get(PARAM_EXTENT_X) > 0 && Param_Get(PARAM_EXTENT_Y) > 0) return false;
  std::array<double, 3> low{}, size{}, zero{};
  for (int a = 0; a < 3; ++a) {
    const auto i = static_cast<size_t>(a);
    low[i] = Param_Get(PARAM_LIMIT_MINUS + a);
    size[i] = Param_Get(PARAM_LIMIT_PLUS + a) - low[i];
    zero[i] = Param_Get(G54_X + a) + Param_Get(PARAM_TOOL_OFFSET + a);
    if (!(std::isfinite(size[i]) && size[i] > 0 && std::isfinite(zero[i]))) return false;
  }
  const double height = zero[2] - low[2];
  gSimBox = {size[0], size[1], gSimMode != 0 ? size[2] : (height > 0 ? height : size[2])};
  gSimOffset = {zero[0] - low[0], zero[1] - low[1], zero[2] - low[2]};
  return true;
}

}  // namespace

void SimView_Init() {
  std::lock_guard lock(gSimViewMutex);
  GUI_MEMDEV_Handle dev = gSimMemDev.load(std::memory_order_acquire);
  if (dev == 0) {
    dev = GUI_MEMDEV_Create(0, 0, SIMVIEW_WIDTH, SIMVIEW_HEIGHT);
    gSimMemDev.store(dev, std::memory_order_release);
  }
  if (dev != 0) ClearDevice(dev);
  for (int i = 0; i < 255; ++i) gSimPalette[static_cast<size_t>(i)] = Grey(i);

  // The cells never change size: allocated once, so a drawing thread never
  // sees them freed; a failed first allocation keeps the view inert.
  if (gSimDepth == nullptr) gSimDepth = new (std::nothrow) uint32_t[SIMVIEW_CELLS];
  if (gSimDepth == nullptr) return;

  const int mode = Param_Int(PARAM_TOOLPATH_PROJECTION);
  gSimMode = (mode >= 0 && mode <= 2) ? mode : 0;
  std::fill(gSimDepth, gSimDepth + SIMVIEW_CELLS, gSimMode == 2 ? 0u : kCellsTop);
  if (gSimMode != 2) {
    gSimPalette[0] = GUI_BLUE;
    gSimPalette[255] = GUI_BLACK;
  }
  gLoggedNonFinite = false;
  gLoggedArcCut = false;

  if (!BoxFromTravel()) {
    gSimBox = {Param_Get(PARAM_EXTENT_X), Param_Get(PARAM_EXTENT_Y),
               Param_Get(gSimMode != 0 ? PARAM_EXTENT_Z : PARAM_ZERO_HEIGHT)};
    gSimOffset = {Param_Get(PARAM_ZERO_X), Param_Get(PARAM_ZERO_Y), Param_Get(PARAM_ZERO_Z)};
  }
  if (gSimMode == 2) {
    constexpr double kRad = std::numbers::pi / 180;
    SetRotation(Param_Get(PARAM_VIEW_ANGLE_X) * kRad, Param_Get(PARAM_VIEW_ANGLE_Y) * kRad,
                Param_Get(PARAM_VIEW_ANGLE_Z) * kRad);
    RotatedBounds();
  } else {
    gSimExtent = gSimBox;
  }
  SetScale();
}
