// Line drawings of the teach instructions (see teach_pictures.h).
#include "tools/teach_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/files.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 180;
constexpr int kHeaderBytes = 54;

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kBack{0, 0, 0};
constexpr Rgb kPath{0, 255, 0};      // feed moves
constexpr Rgb kRapid{255, 255, 0};   // rapid moves
constexpr Rgb kPoint{255, 64, 64};   // taught points
constexpr Rgb kPart{128, 128, 128};  // workpiece and fixed things
constexpr Rgb kLine{255, 255, 255};  // tools, frames, arrows

class Canvas {
 public:
  Canvas() { pixels_.fill(kBack); }

  void Dot(int x, int y, int radius, Rgb c) {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        if (dx * dx + dy * dy <= radius * radius) Set(x + dx, y + dy, c);
      }
    }
  }

  // A line two pixels wide; dashed lines leave out every other 8 pixels.
  void Line(double x0, double y0, double x1, double y1, Rgb c, bool dashed = false) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      if (dashed && static_cast<int>(t * length / 8) % 2 == 1) continue;
      Dot(static_cast<int>(std::lround(x0 + t * (x1 - x0))), static_cast<int>(std::lround(y0 + t * (y1 - y0))), 1,
          c);
    }
  }

  // A line ending in an arrowhead at (x1, y1).
  void Arrow(double x0, double y0, double x1, double y1, Rgb c, bool dashed = false) {
    Line(x0, y0, x1, y1, c, dashed);
    const double a = std::atan2(y1 - y0, x1 - x0);
    for (double side : {2.6, -2.6}) Line(x1, y1, x1 + 14 * std::cos(a + side), y1 + 14 * std::sin(a + side), c);
  }

  // Arc of a circle from angle a0 to a1 (radians, y down), optionally with
  // an arrowhead at its end.
  void Arc(double cx, double cy, double r, double a0, double a1, Rgb c, bool arrow = false) {
    const int steps = std::max(8, static_cast<int>(std::fabs(a1 - a0) * r / 3));
    double px = cx + r * std::cos(a0), py = cy + r * std::sin(a0);
    for (int i = 1; i <= steps; ++i) {
      const double a = a0 + (a1 - a0) * i / steps;
      const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      if (arrow && i == steps) {
        Arrow(px, py, x, y, c);
      } else {
        Line(px, py, x, y, c);
      }
      px = x;
      py = y;
    }
  }

  void Frame(int x, int y, int w, int h, Rgb c) {
    Line(x, y, x + w, y, c);
    Line(x + w, y, x + w, y + h, c);
    Line(x + w, y + h, x, y + h, c);
    Line(x, y + h, x, y, c);
  }

  void Fill(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Set(i, j, c);
    }
  }

  std::vector<uint8_t> Bmp() const {
    const uint32_t data = kWidth * kHeight * 3;  // rows of 1080 bytes: no padding
    std::vector<uint8_t> out(kHeaderBytes + data, 0);
    const auto le32 = [&out](size_t at, uint32_t v) {
      for (int k = 0; k < 4; ++k) out[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    le32(2, kHeaderBytes + data);
    le32(10, kHeaderBytes);
    le32(14, 40);
    le32(18, kWidth);
    le32(22, kHeight);
    out[26] = 1;   // planes
    out[28] = 24;  // bits per pixel
    le32(34, data);
    size_t at = kHeaderBytes;
    for (const Rgb& p : pixels_) {  // top row first: the controller shows them in file order
      out[at++] = p.b;
      out[at++] = p.g;
      out[at++] = p.r;
    }
    return out;
  }

 private:
  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    pixels_[static_cast<size_t>(y * kWidth + x)] = c;
  }

  std::array<Rgb, kWidth * kHeight> pixels_;
};

constexpr double kPi = std::numbers::pi;

// The X and Y directions in the lower left corner.
void Axes(Canvas& c) {
  c.Arrow(14, 166, 54, 166, kLine);
  c.Arrow(14, 166, 14, 126, kLine);
}

void Move(Canvas& c, bool rapid) {
  Axes(c);
  c.Arrow(70, 140, 290, 40, rapid ? kRapid : kPath, rapid);
  c.Dot(70, 140, 6, kPoint);
  c.Dot(290, 40, 6, kPoint);
}

void ThreePointArc(Canvas& c) {
  Axes(c);
  const double cx = 180, cy = 170, r = 130;
  c.Arc(cx, cy, r, kPi + 0.35, 2 * kPi - 0.35, kPath, true);
  for (double a : {kPi + 0.35, 1.5 * kPi, 2 * kPi - 0.35}) c.Dot(static_cast<int>(cx + r * std::cos(a)),
                                                             static_cast<int>(cy + r * std::sin(a)), 6, kPoint);
}

// A lamp (an input or an output) and the controller's box, joined by an
// arrow in the direction the signal goes.
void Signal(Canvas& c, bool toController) {
  c.Frame(210, 45, 110, 90, kLine);
  c.Fill(225, 60, 80, 12, kPart);
  c.Fill(225, 82, 80, 12, kPart);
  c.Fill(225, 104, 80, 12, kPart);
  c.Arc(80, 90, 34, 0, 2 * kPi, kLine);
  if (toController) {
    c.Dot(80, 90, 24, kPoint);
    c.Arrow(122, 90, 200, 90, kPath);
  } else {
    c.Dot(80, 90, 24, kRapid);
    c.Arrow(200, 90, 122, 90, kPath);
  }
}

void Jump(Canvas& c) {
  for (int k = 0; k < 4; ++k) c.Frame(30 + 80 * k, 100, 60, 40, kLine);
  for (int k = 0; k < 3; ++k) c.Arrow(92 + 80 * k, 120, 108 + 80 * k, 120, kPath);
  c.Arc(180, 100, 100, -0.05, -kPi + 0.45, kRapid, true);
}

void Dwell(Canvas& c) {
  c.Arc(180, 90, 70, 0, 2 * kPi, kLine);
  for (int k = 0; k < 12; ++k) {
    const double a = k * kPi / 6;
    c.Line(180 + 60 * std::cos(a), 90 + 60 * std::sin(a), 180 + 66 * std::cos(a), 90 + 66 * std::sin(a), kLine);
  }
  c.Arrow(180, 90, 180, 40, kPath);
  c.Arrow(180, 90, 220, 90, kPath);
}

void Drilling(Canvas& c) {
  c.Fill(40, 130, 280, 45, kPart);
  c.Fill(170, 130, 20, 35, kBack);                      // the hole
  c.Line(20, 40, 340, 40, kRapid, true);                // safe height
  c.Line(20, 110, 340, 110, kRapid, true);              // approach height
  c.Fill(172, 20, 16, 60, kLine);                       // the drill
  c.Line(172, 80, 180, 92, kLine);
  c.Line(188, 80, 180, 92, kLine);
  c.Arrow(220, 60, 220, 160, kPath);                    // feed to the depth
  c.Dot(180, 165, 5, kPoint);
}

// A row of three stations; with arcs the first tool cuts round-ended slots.
void Stations(Canvas& c, bool arcs) {
  Axes(c);
  for (int k = 0; k < 3; ++k) {
    const int x = 80 + 100 * k;
    if (arcs) {
      c.Line(x - 20, 40, x - 20, 90, kPath);
      c.Line(x + 20, 40, x + 20, 90, kPath);
      c.Arc(x, 40, 20, kPi, 2 * kPi, kPath);
      c.Arc(x, 90, 20, 0, kPi, kPath);
    } else {
      c.Frame(x - 25, 30, 50, 80, kPath);
    }
    c.Dot(x - 15, 140, 5, kPoint);  // the second tool's two holes
    c.Dot(x + 15, 140, 5, kPoint);
    if (k < 2) c.Arrow(x + 30, 160, x + 70, 160, kRapid, true);
  }
}

}  // namespace

bool TeachPicture_Has(int type) { return (type >= 0 && type <= 6) || (type >= 10 && type <= 12); }

std::vector<uint8_t> TeachPicture_Bmp(int type) {
  if (!TeachPicture_Has(type)) return {};
  Canvas c;
  switch (type) {
    case 0: Move(c, true); break;
    case 1: Move(c, false); break;
    case 2: ThreePointArc(c); break;
    case 3: Signal(c, true); break;
    case 4: Signal(c, false); break;
    case 5: Jump(c); break;
    case 6: Dwell(c); break;
    case 10: Drilling(c); break;
    case 11: Stations(c, false); break;
    default: Stations(c, true); break;
  }
  return c.Bmp();
}

bool TeachPictures_Write(const std::string& nandFolder) {
  bool ok = true;
  for (int type = 0; type < 20; ++type) {
    if (!TeachPicture_Has(type)) continue;
    const std::vector<uint8_t> bmp = TeachPicture_Bmp(type);
    char name[32];
    std::snprintf(name, sizeof name, "/cam%d.bmp", type);
    if (!File_WriteWhole(nandFolder + name, bmp.data(), bmp.size())) {
      std::printf("install: cannot write %s\n", name + 1);
      ok = false;
    }
  }
  return ok;
}
