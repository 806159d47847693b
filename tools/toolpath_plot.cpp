// CSV and SVG of a host run's toolpath (see toolpath_plot.h). Plain text
// output; the view is the XY plane in program millimetres, Y up.
#include "tools/toolpath_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using Vec3 = std::array<double, 3>;

// Layout of the picture, px.
constexpr double kPlotMaxWidth = 760;
constexpr double kPlotMaxHeight = 560;
constexpr double kPad = 16;  // between the outermost point and the plot border
// The strip below the plot holds the tick labels, the axis title and the scale bar, whose end
// marks reach 41 px down, so it needs nearly all of its 48 px.
constexpr double kLeft = 70, kRight = 24, kTop = 40, kBelowPlot = 48, kLegendHeight = 70;
// Keeps a tall, narrow path from cutting off the legend, whose last label starts at x = 454.
constexpr double kMinWidth = 640;
constexpr int kFeedColours = 12;
// A sample nearer than this to the planned piece found near the previous
// sample's is taken as matched without searching the whole path.
constexpr double kMatchTolerance = 0.001;
// Counted in path points: the window runs from 4 before the previous match up to, but not
// including, 256 after it.
constexpr long kMatchBack = 4, kMatchAhead = 256;

// Projects p onto the line through a and b and clamps the foot to the segment. With a = (0,0,0), b
// = (10,0,0) and p = (13,4,0), t is 1.3, clamped to 1, and the distance to b is 5. A segment of no
// length takes t = 0, which gives the distance to a.
double SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  Vec3 ap{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  double t = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double dx = ap[0] - t * ab[0], dy = ap[1] - t * ab[1], dz = ap[2] - t * ab[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Piece i of the path: the segment ending at point i, or point i alone where
// it starts a piece.
double PieceDistance(const Vec3& p, const std::vector<ToolpathPoint>& path, size_t i) {
  // Point 0 is tested by index, whatever its penUp says, because path[i - 1] does not exist there.
  if (i == 0 || path[i].penUp) return SegmentDistance(p, path[i].p, path[i].p);
  return SegmentDistance(p, path[i - 1].p, path[i].p);
}

// The piece is named by the index of its end point, so it also selects the offset that applies
// there. Infinity lets the first finite distance win.
struct Match {
  size_t piece = 0;
  double distance = std::numeric_limits<double>::infinity();
};

// Searches the half-open range from..to. The strict comparison keeps the lowest index when pieces
// are equally near.
Match NearestIn(const Vec3& p, const std::vector<ToolpathPoint>& path, size_t from, size_t to) {
  Match m;
  for (size_t i = from; i < to; ++i) {
    double d = PieceDistance(p, path, i);
    if (d < m.distance) m = Match{i, d};
  }
  return m;
}

// The executed samples run along the path in order, so each is looked for
// near the previous one's piece first; the whole path is searched only when
// that finds nothing close.
std::vector<Match> MatchSamples(const std::vector<ToolpathSample>& samples, const std::vector<ToolpathPoint>& path) {
  std::vector<Match> out(samples.size());
  // Without a path the matches stay at piece 0 and infinite distance, so a caller must not index
  // the path with them.
  if (path.empty()) return out;
  long cursor = 0;
  const long n = static_cast<long>(path.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // The arithmetic is signed because the cursor may be less than kMatchBack: cursor 2 gives -2,
    // raised to 0.
    const size_t from = static_cast<size_t>(std::max(0L, cursor - kMatchBack));
    const size_t to = static_cast<size_t>(std::min(n, cursor + kMatchAhead));
    Match m = NearestIn(samples[i].pos, path, from, to);
    // A match within the tolerance is accepted even if a piece outside the window is slightly
    // nearer. Otherwise the whole path is searched, and on a tie the window's match stays, so the
    // cursor does not jump to another pass over the same spot.
    if (m.distance > kMatchTolerance) {
      Match all = NearestIn(samples[i].pos, path, 0, path.size());
      if (all.distance < m.distance) m = all;
    }
    out[i] = m;
    // Also follows a match found by the full search, so the next window starts from there.
    cursor = static_cast<long>(m.piece);
  }
  return out;
}

// Each entry is the mean speed from the previous sample to this one, Z included: 0.5 mm in 0.01 s
// gives 3000 mm/min. Entry 0 has no predecessor and stays 0, which keeps the indices equal to
// those of the samples.
std::vector<double> SampleFeeds(const std::vector<ToolpathSample>& samples) {
  std::vector<double> feeds(samples.size(), 0.0);
  for (size_t i = 1; i < samples.size(); ++i) {
    const auto& a = samples[i - 1];
    const auto& b = samples[i];
    double dt = b.timeS - a.timeS;
    double d = std::hypot(b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]);
    feeds[i] = dt > 0 ? d / dt * 60.0 : 0.0;
  }
  return feeds;
}

// Sampling jitter makes single feed spikes, so the colours end at the 98th
// percentile rather than at the largest value.
double LegendFeed(std::vector<double> feeds) {
  if (feeds.empty()) return 0;
  size_t k = feeds.size() * 98 / 100;
  // This reorders the values, hence the parameter by value: the caller still needs its feeds in
  // sample order. For 200 feeds k is 196, and for a single one it is 0, so k stays inside the
  // vector.
  std::nth_element(feeds.begin(), feeds.begin() + static_cast<long>(k), feeds.end());
  return feeds[k];
}

// Blue (slow) over green to red (fast); f in 0..1.
void FeedColour(double f, char (&out)[8]) {
  // The clamp keeps each component within two hex digits, so the text fills the 8 bytes exactly
  // with its terminator. The middle, f = 0.5, gives #7fa07f.
  f = std::clamp(f, 0.0, 1.0);
  int r = static_cast<int>(255 * f), b = static_cast<int>(255 * (1 - f));
  int g = static_cast<int>(160 * (1 - std::fabs(2 * f - 1)));
  std::snprintf(out, sizeof out, "#%02x%02x%02x", r, g, b);
}

// Rounds to one of the steps 0..11, so that neighbouring samples can share a polyline. At a legend
// feed of 3000, a feed of 1500 gives 5.5 and so step 6; anything above 3000 gets step 11, and a
// legend feed of 0 puts all in step 0.
int FeedBucket(double feed, double legendFeed) {
  double f = legendFeed > 0 ? feed / legendFeed : 0;
  return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (kFeedColours - 1)));
}

// Quotes pass unchanged, so the result suits element text but not attribute values.
std::string XmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// 1, 2 or 5 times a power of ten, near span / 6.
double TickStep(double span) {
  // The span must be positive for the logarithm. A span of 230 gives raw = 38.3 and p = 10; 1 and
  // 2 are too small, so the step is 50.
  double raw = span / 6;
  double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

std::string Mm(double v) {
  char text[32];
  // Ticks are found by repeated addition, so the one at zero may be a tiny residue; it is printed
  // as 0, as is a negative zero.
  std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return text;
}

// Starts inverted, so the first Grow sets both ends; MakeFrame needs at least one Grow before it.
// minY and maxY copy the members declared just before them, so the declaration order matters.
struct Bounds {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
  void Grow(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

// Every executed and planned point and the work origin, with the pad around.
ToolpathFrame MakeFrame(const Bounds& b) {
  // The floor of 1 mm avoids a division by zero for a run that does not move along an axis. The
  // smaller scale serves both axes, so shapes keep their proportions: 300 x 100 mm gives min(2.53,
  // 5.6) = 2.53 px per mm.
  double spanX = std::max(b.maxX - b.minX, 1.0), spanY = std::max(b.maxY - b.minY, 1.0);
  double scale = std::min(kPlotMaxWidth / spanX, kPlotMaxHeight / spanY);
  ToolpathFrame f;
  f.scale = scale;
  double plotW = (b.maxX - b.minX) * scale + 2 * kPad, plotH = (b.maxY - b.minY) * scale + 2 * kPad;
  // Solved so that minX lands one pad inside the left border; below, maxY lands one pad under the
  // top border, since pixel rows count downwards.
  f.originX = kLeft + kPad - b.minX * scale;
  f.originY = kTop + kPad + b.maxY * scale;
  f.width = std::max(kMinWidth, kLeft + plotW + kRight);
  f.height = kTop + plotH + kBelowPlot + kLegendHeight;
  return f;
}

// The SVG being written and where things go in it.
struct Svg {
  // Borrowed: Toolpath_Write opens and closes it.
  std::FILE* f;
  ToolpathFrame fr;
  double plotRight, plotBottom;  // px; the plot area starts at kLeft, kTop
  double X(double mm) const { return fr.originX + fr.scale * mm; }
  double Y(double mm) const { return fr.originY - fr.scale * mm; }
  bool Inside(double px, double py) const {
    return px >= kLeft && px <= plotRight && py >= kTop && py <= plotBottom;
  }
  void Text(double x, double y, const char* anchor, const std::string& text, int size = 12) const {
    std::fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" font-size=\"%d\">%s</text>\n", x, y, anchor,
                 size, XmlText(text).c_str());
  }
  // The style is copied into the tag as it stands, so it must be complete, well-formed attributes.
  void Line(double x1, double y1, double x2, double y2, const char* style) const {
    std::fprintf(f, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" %s/>\n", x1, y1, x2, y2, style);
  }
};

// program and feeds must hold one entry per sample. Times count from the first sample. If the file
// cannot be opened nothing is reported, and the picture is still attempted.
void WriteCsv(const std::string& path, const std::vector<ToolpathSample>& samples, const std::vector<Vec3>& program,
              const std::vector<double>& feeds) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "time_s,machine_x_mm,machine_y_mm,machine_z_mm,program_x_mm,program_y_mm,program_z_mm,"
                  "feed_mm_per_min\n");
  const double t0 = samples.empty() ? 0 : samples.front().timeS;
  for (size_t i = 0; i < samples.size(); ++i)
    std::fprintf(f, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.1f\n", samples[i].timeS - t0, samples[i].pos[0],
                 samples[i].pos[1], samples[i].pos[2], program[i][0], program[i][1], program[i][2], feeds[i]);
  std::fclose(f);
}

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

void DrawHeader(const Svg& s, const ToolpathRun& run, const ToolpathPlot& plot) {
  char text[160];
  // Only the figures go through the fixed buffer; the title is joined as a string, so its length
  // does not matter.
  std::snprintf(text, sizeof text, ": run %.2f s, largest deviation %.4f mm from the planned path", run.runSeconds,
                plot.maxDeviation);
  s.Text(kLeft, 24, "start", run.title + text, 14);
}

// Light grid at every tick, tick labels in mm, the X and Y axes through the
// work origin where it lies in the frame, and a scale bar of one tick.
void DrawAxes(const Svg& s) {
  // Turns the plot's borders back into millimetres, the inverse of Svg::X and Svg::Y. The lower
  // limit of Y comes from the bottom border because Y points up.
  const double x0 = (kLeft - s.fr.originX) / s.fr.scale, x1 = (s.plotRight - s.fr.originX) / s.fr.scale;
  const double y0 = (s.fr.originY - s.plotBottom) / s.fr.scale, y1 = (s.fr.originY - kTop) / s.fr.scale;
  // One step from the larger span serves both directions, which makes the grid cells square and
  // lets one scale bar hold for both.
  const double step = TickStep(std::max(x1 - x0, y1 - y0));
  std::fprintf(s.f, "<g id=\"axes\" font-family=\"sans-serif\" fill=\"#404040\">\n");
  for (double t = std::ceil(x0 / step) * step; t <= x1; t += step) {
    s.Line(s.X(t), kTop, s.X(t), s.plotBottom, "stroke=\"#e8e8e8\"");
    s.Text(s.X(t), s.plotBottom + 14, "middle", Mm(t));
  }
  for (double t = std::ceil(y0 / step) * step; t <= y1; t += step) {
    s.Line(kLeft, s.Y(t), s.plotRight, s.Y(t), "stroke=\"#e8e8e8\"");
    s.Text(kLeft - 6, s.Y(t) + 4, "end", Mm(t));
  }
  std::fprintf(s.f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#909090\"/>\n",
               kLeft, kTop, s.plotRight - kLeft, s.plotBottom - kTop);
  if (x0 <= 0 && 0 <= x1) {
    s.Line(s.X(0), kTop, s.X(0), s.plotBottom, "stroke=\"#707070\"");
    s.Text(s.X(0) + 6, kTop + 12, "start", "Y");
  }
  if (y0 <= 0 && 0 <= y1) {
    s.Line(kLeft, s.Y(0), s.plotRight, s.Y(0), "stroke=\"#707070\"");
    s.Text(s.plotRight - 6, s.Y(0) - 6, "end", "X");
  }
  s.Text((kLeft + s.plotRight) / 2, s.plotBottom + 32, "middle", "X (mm, program coordinates)");
  s.Text(kLeft - 6, kTop - 6, "end", "Y (mm)");
  std::fprintf(s.f, "</g>\n<g id=\"scale-bar\" font-family=\"sans-serif\">\n");
  const double bar = step * s.fr.scale, by = s.plotBottom + 36;
  s.Line(s.plotRight - bar, by, s.plotRight, by, "stroke=\"black\" stroke-width=\"3\"");
  s.Line(s.plotRight - bar, by - 5, s.plotRight - bar, by + 5, "stroke=\"black\"");
  s.Line(s.plotRight, by - 5, s.plotRight, by + 5, "stroke=\"black\"");
  s.Text(s.plotRight - bar - 6, by + 4, "end", Mm(step) + " mm");
  std::fprintf(s.f, "</g>\n");
}

void DrawPlanned(const Svg& s, const std::vector<ToolpathPoint>& planned) {
  std::fprintf(s.f, "<g id=\"planned\" fill=\"none\" stroke=\"#b8b8b8\" stroke-width=\"5\" "
                    "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n");
  // Starts at 1 because each polyline begins at the point before its first piece. A change between
  // rapid and feed ends the polyline, and the next starts from that same point, so the path stays
  // joined.
  size_t i = 1;
  while (i < planned.size()) {
    if (planned[i].penUp) {
      ++i;
      continue;
    }
    const bool rapid = planned[i].rapid;
    std::fprintf(s.f, "<polyline%s points=\"", rapid ? " stroke-dasharray=\"8 6\" stroke-width=\"2\"" : "");
    Vec3 p = Minus(planned[i - 1].p, planned[i - 1].offset);
    std::fprintf(s.f, "%.2f,%.2f", s.X(p[0]), s.Y(p[1]));
    // The first pass always holds, since penUp and rapid were just read from this point; that is
    // what moves the outer loop on.
    for (; i < planned.size() && !planned[i].penUp && planned[i].rapid == rapid; ++i) {
      p = Minus(planned[i].p, planned[i].offset);
      std::fprintf(s.f, " %.2f,%.2f", s.X(p[0]), s.Y(p[1]));
    }
    std::fprintf(s.f, "\"/>\n");
  }
  std::fprintf(s.f, "</g>\n");
}

// One polyline per run of samples with the same feed colour and the same
// offsets (a G92 jump is not drawn as a line); points closer than half a
// pixel to the last one written are left out.
void DrawExecuted(const Svg& s, const std::vector<Vec3>& program, const std::vector<const Vec3*>& offsets,
                  const std::vector<double>& feeds, double legendFeed) {
  std::fprintf(s.f, "<g id=\"executed\" fill=\"none\" stroke-width=\"1.5\" stroke-linejoin=\"round\">\n");
  size_t i = 1;
  while (i < program.size()) {
    // Compares the values, not the pointers: samples matched to different pieces point to
    // different offsets that are often equal.
    if (*offsets[i] != *offsets[i - 1]) {
      ++i;
      continue;
    }
    const int bucket = FeedBucket(feeds[i], legendFeed);
    char colour[8];
    FeedColour(static_cast<double>(bucket) / (kFeedColours - 1), colour);
    std::fprintf(s.f, "<polyline stroke=\"%s\" points=\"%.2f,%.2f", colour, s.X(program[i - 1][0]),
                 s.Y(program[i - 1][1]));
    double lastX = s.X(program[i - 1][0]), lastY = s.Y(program[i - 1][1]);
    for (; i < program.size() && FeedBucket(feeds[i], legendFeed) == bucket && *offsets[i] == *offsets[i - 1]; ++i) {
      const double x = s.X(program[i][0]), y = s.Y(program[i][1]);
      // The last sample before a colour change is written however near it is, because the next
      // polyline starts there and would otherwise leave a gap.
      const bool last = i + 1 == program.size() || FeedBucket(feeds[i + 1], legendFeed) != bucket;
      // lastX and lastY stay put here, so short steps add up: at 0.3 px each, along a line, every
      // second one is written.
      if (!last && std::hypot(x - lastX, y - lastY) < 0.5) continue;
      std::fprintf(s.f, " %.2f,%.2f", x, y);
      lastX = x, lastY = y;
    }
    std::fprintf(s.f, "\"/>\n");
  }
  std::fprintf(s.f, "</g>\n");
}

void WorkOriginSymbol(const Svg& s, double x, double y) {
  std::fprintf(s.f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"7\" fill=\"white\" stroke=\"black\" stroke-width=\"1.5\"/>\n"
                    "<path d=\"M%.2f %.2f h7 a7 7 0 0 0 -7 -7 z M%.2f %.2f h-7 a7 7 0 0 0 7 7 z\" fill=\"black\"/>\n",
               x, y, x, y, x, y);
}

void MachineOriginSymbol(const Svg& s, double x, double y) {
  std::fprintf(s.f, "<rect x=\"%.2f\" y=\"%.2f\" width=\"12\" height=\"12\" fill=\"none\" stroke=\"#a00000\" "
                    "stroke-width=\"2\"/>\n",
               x - 6, y - 6);
  s.Line(x - 6, y, x + 6, y, "stroke=\"#a00000\"");
  s.Line(x, y - 6, x, y + 6, "stroke=\"#a00000\"");
}

// The work origin always lies in the frame; the machine origin may not: then
// an arrow on the border points to it and names where it is.
void DrawOrigins(const Svg& s, const Vec3& endOffset) {
  std::fprintf(s.f, "<g id=\"work-origin\" font-family=\"sans-serif\">\n");
  WorkOriginSymbol(s, s.X(0), s.Y(0));
  s.Text(s.X(0) + 10, s.Y(0) - 10, "start", "work 0");
  std::fprintf(s.f, "</g>\n<g id=\"machine-origin\" font-family=\"sans-serif\" fill=\"#a00000\">\n");
  // Program coordinates are machine minus offset, so machine zero lies at minus the offset: an
  // offset of 120, 80 puts it at -120, -80.
  const double mx = -endOffset[0], my = -endOffset[1];
  const double px = s.X(mx), py = s.Y(my);
  if (s.Inside(px, py)) {
    MachineOriginSymbol(s, px, py);
    // Below left of the mark, away from the work origin's label.
    const bool nearLeft = px < kLeft + 80;
    s.Text(nearLeft ? px + 10 : px - 10, py + 20, nearLeft ? "start" : "end", "machine 0");
  } else {
    const double cx = (kLeft + s.plotRight) / 2, cy = (kTop + s.plotBottom) / 2;
    const double dx = px - cx, dy = py - cy;
    // Shrinks the line from the plot's centre to the origin until it meets the nearer border. With
    // half sizes 380 and 280, dx = -1000 and dy = 300, the factors are 0.38 and 0.93, so the tip
    // lies 380 left of and 114 below the centre. A point outside the plot differs from the centre,
    // so len is not 0.
    const double t = std::min(dx != 0 ? (s.plotRight - kLeft) / 2 / std::fabs(dx) : 1e9,
                              dy != 0 ? (s.plotBottom - kTop) / 2 / std::fabs(dy) : 1e9);
    const double ex = cx + dx * t, ey = cy + dy * t, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    std::fprintf(s.f, "<path d=\"M%.2f %.2f L%.2f %.2f L%.2f %.2f z\"/>\n", ex, ey, ex - 14 * ux - 6 * uy,
                 ey - 14 * uy + 6 * ux, ex - 14 * ux + 6 * uy, ey - 14 * uy - 6 * ux);
    char text[96];
    std::snprintf(text, sizeof text, "machine 0 at X%s Y%s", Mm(std::round(mx * 1000) / 1000).c_str(),
                  Mm(std::round(my * 1000) / 1000).c_str());
    // The anchor makes the text run inwards from the arrow, away from the border it points at.
    s.Text(ex - 22 * ux, ey - 22 * uy + 4, ux > 0.3 ? "end" : ux < -0.3 ? "start" : "middle", text);
  }
  std::fprintf(s.f, "</g>\n");
}

void DrawLegend(const Svg& s, double legendFeed) {
  const double y = s.plotBottom + kBelowPlot + 14;
  std::fprintf(s.f, "<g id=\"feed-legend\" font-family=\"sans-serif\">\n");
  std::fprintf(s.f, "<defs><linearGradient id=\"feed\">");
  // Five stops suffice, as FeedColour is linear on either side of its bend at the middle stop.
  for (int k = 0; k <= 4; ++k) {
    char colour[8];
    FeedColour(k / 4.0, colour);
    std::fprintf(s.f, "<stop offset=\"%d%%\" stop-color=\"%s\"/>", k * 25, colour);
  }
  std::fprintf(s.f, "</linearGradient></defs>\n");
  std::fprintf(s.f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"200\" height=\"10\" fill=\"url(#feed)\"/>\n", kLeft, y);
  for (int k = 0; k <= 4; ++k) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", legendFeed * k / 4);
    s.Text(kLeft + 50 * k, y + 24, "middle", text, 11);
  }
  s.Text(kLeft + 210, y + 9, "start", "executed path: feed in mm/min");
  const double y2 = y + 44;
  // Repeats the grey and width set in DrawPlanned; change both together.
  s.Line(kLeft, y2 - 4, kLeft + 30, y2 - 4, "stroke=\"#b8b8b8\" stroke-width=\"5\"");
  s.Text(kLeft + 38, y2, "start", "planned path (dashed: rapid)");
  WorkOriginSymbol(s, kLeft + 262, y2 - 4);
  s.Text(kLeft + 274, y2, "start", "work origin");
  MachineOriginSymbol(s, kLeft + 372, y2 - 4);
  s.Text(kLeft + 384, y2, "start", "machine origin");
  std::fprintf(s.f, "</g>\n");
}

}  // namespace

// Searches every piece, without the window of MatchSamples; an empty path gives infinity.
double Toolpath_DistanceToPath(const std::array<double, 3>& p, const std::vector<ToolpathPoint>& path) {
  return NearestIn(p, path, 0, path.size()).distance;
}

bool Toolpath_WritePlannedCsv(const std::string& path, const std::vector<ToolpathPoint>& planned) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "machine_x_mm,machine_y_mm,machine_z_mm,program_x_mm,program_y_mm,program_z_mm,rapid,pen_up\n");
  for (const ToolpathPoint& p : planned) {
    const Vec3 program = Minus(p.p, p.offset);
    std::fprintf(f, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%d,%d\n", p.p[0], p.p[1], p.p[2], program[0], program[1], program[2],
                 p.rapid ? 1 : 0, p.penUp ? 1 : 0);
  }
  // Output is buffered, so a full disk may show only when closing flushes it.
  return std::fclose(f) == 0;
}

ToolpathPlot Toolpath_Write(const std::string& csvPath, const std::string& svgPath,
                            const std::vector<ToolpathPoint>& planned, const std::vector<ToolpathSample>& samples,
                            const ToolpathRun& run) {
  ToolpathPlot plot;
  const std::vector<double> feeds = SampleFeeds(samples);
  plot.legendFeed = LegendFeed(feeds);
  const std::vector<Match> matches = MatchSamples(samples, planned);
  std::vector<Vec3> program(samples.size());
  // These point into planned and run, which outlive the call. Without a planned path every sample
  // keeps the end offset and the deviation stays 0 instead of infinite.
  std::vector<const Vec3*> offsets(samples.size(), &run.endOffset);
  for (size_t i = 0; i < samples.size(); ++i) {
    if (!planned.empty()) {
      offsets[i] = &planned[matches[i].piece].offset;
      plot.maxDeviation = std::max(plot.maxDeviation, matches[i].distance);
    }
    program[i] = Minus(samples[i].pos, *offsets[i]);
  }
  WriteCsv(csvPath, samples, program, feeds);

  Bounds b;
  // Puts the work origin in the frame, which DrawOrigins relies on, and keeps the bounds finite
  // when there are no points.
  b.Grow(0, 0);
  for (const auto& p : program) b.Grow(p[0], p[1]);
  for (const auto& p : planned) b.Grow(p.p[0] - p.offset[0], p.p[1] - p.offset[1]);
  plot.frame = MakeFrame(b);

  std::FILE* f = std::fopen(svgPath.c_str(), "w");
  // All figures are complete by now, so the caller gets them even without a picture.
  if (!f) return plot;
  const Svg s{f, plot.frame, plot.frame.width - kRight, plot.frame.height - kBelowPlot - kLegendHeight};
  std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
               plot.frame.width, plot.frame.height, plot.frame.width, plot.frame.height);
  std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n<g font-family=\"sans-serif\">\n");
  DrawHeader(s, run, plot);
  std::fprintf(f, "</g>\n");
  // SVG paints in document order: the grid lies lowest, then the wide grey planned path, the thin
  // executed one over it, and the origin marks on top.
  DrawAxes(s);
  DrawPlanned(s, planned);
  DrawExecuted(s, program, offsets, feeds, plot.legendFeed);
  DrawOrigins(s, run.endOffset);
  DrawLegend(s, plot.legendFeed);
  std::fprintf(f, "</svg>\n");
  std::fclose(f);
  return plot;
}
