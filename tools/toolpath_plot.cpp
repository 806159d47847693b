// CSV and SVG of a host run's toolpath (see toolpath_plot.h). Plain text
// output; the view is the XY plane, Y up.
#include "tools/toolpath_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

double SegmentDistance(const std::array<double, 3>& p, const std::array<double, 3>& a,
                       const std::array<double, 3>& b) {
  std::array<double, 3> ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  std::array<double, 3> ap{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  double t = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double dx = ap[0] - t * ab[0], dy = ap[1] - t * ab[1], dz = ap[2] - t * ab[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Blue (slow) to red (fast).
void FeedColour(double f, char (&out)[8]) {
  f = std::clamp(f, 0.0, 1.0);
  int r = static_cast<int>(255 * f), b = static_cast<int>(255 * (1 - f)), g = static_cast<int>(160 * (1 - std::fabs(2 * f - 1)));
  std::snprintf(out, sizeof out, "#%02x%02x%02x", r, g, b);
}

}  // namespace

double Toolpath_DistanceToPath(const std::array<double, 3>& p, const std::vector<ToolpathPoint>& path) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i].penUp || i == 0) {
      best = std::min(best, SegmentDistance(p, path[i].p, path[i].p));
      continue;
    }
    best = std::min(best, SegmentDistance(p, path[i - 1].p, path[i].p));
  }
  return best;
}

ToolpathPlot Toolpath_Write(const std::string& csvPath, const std::string& svgPath,
                            const std::vector<ToolpathPoint>& programmed,
                            const std::vector<ToolpathSample>& samples, double runSeconds) {
  ToolpathPlot plot;
  std::vector<double> feeds(samples.size(), 0.0);
  for (size_t i = 1; i < samples.size(); ++i) {
    const auto& a = samples[i - 1];
    const auto& b = samples[i];
    double dt = b.timeS - a.timeS;
    double d = std::hypot(b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]);
    feeds[i] = dt > 0 ? d / dt * 60.0 : 0.0;
    plot.maxFeed = std::max(plot.maxFeed, feeds[i]);
  }
  // Colour scale: sampling jitter makes single feed spikes, so the scale
  // ends at the 98th percentile rather than at the largest value.
  double scaleFeed = 0;
  if (!feeds.empty()) {
    std::vector<double> sorted = feeds;
    size_t k = sorted.size() * 98 / 100;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(k), sorted.end());
    scaleFeed = sorted[k];
  }
  // Thin out the deviation check on long runs; every 4th sample still finds
  // the worst corner within a few samples.
  const size_t stride = samples.size() > 20000 ? 4 : 1;
  if (!programmed.empty())
    for (size_t i = 0; i < samples.size(); i += stride)
      plot.maxDeviation = std::max(plot.maxDeviation, Toolpath_DistanceToPath(samples[i].pos, programmed));

  if (std::FILE* f = std::fopen(csvPath.c_str(), "w")) {
    std::fprintf(f, "time_s,x,y,z,feed_per_min\n");
    const double t0 = samples.empty() ? 0 : samples.front().timeS;
    for (size_t i = 0; i < samples.size(); ++i)
      std::fprintf(f, "%.4f,%.4f,%.4f,%.4f,%.1f\n", samples[i].timeS - t0, samples[i].pos[0], samples[i].pos[1],
                   samples[i].pos[2], feeds[i]);
    std::fclose(f);
  }

  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  auto grow = [&](double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  };
  // Frame the cut: the programmed feed moves (rapids from and to the machine
  // zero would shrink the part to a corner); everything when there are none.
  for (const auto& p : programmed)
    if (!p.rapid) grow(p.p[0], p.p[1]);
  if (minX > maxX) {
    for (const auto& p : programmed) grow(p.p[0], p.p[1]);
    for (const auto& s : samples) grow(s.pos[0], s.pos[1]);
  }
  if (minX > maxX) minX = maxX = minY = maxY = 0;
  const double span = std::max({maxX - minX, maxY - minY, 1e-6});
  const double size = 800, margin = 40, scale = (size - 2 * margin) / span;
  auto sx = [&](double x) { return margin + (x - minX) * scale; };
  auto sy = [&](double y) { return size - margin - (y - minY) * scale; };

  std::FILE* f = std::fopen(svgPath.c_str(), "w");
  if (!f) return plot;
  std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
               size, size + 40, size, size + 40);
  std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  std::fprintf(f, "<clipPath id=\"plot\"><rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\"/></clipPath>\n"
                  "<g clip-path=\"url(#plot)\">\n", size, size);
  std::fprintf(f, "<g fill=\"none\" stroke=\"#c0c0c0\" stroke-width=\"6\">\n");
  for (size_t i = 1; i < programmed.size(); ++i) {
    if (programmed[i].penUp) continue;
    std::fprintf(f, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"%s/>\n", sx(programmed[i - 1].p[0]),
                 sy(programmed[i - 1].p[1]), sx(programmed[i].p[0]), sy(programmed[i].p[1]),
                 programmed[i].rapid ? " stroke-dasharray=\"6 4\"" : "");
  }
  std::fprintf(f, "</g>\n<g fill=\"none\" stroke-width=\"1.2\">\n");
  for (size_t i = 1; i < samples.size(); ++i) {
    char colour[8];
    FeedColour(scaleFeed > 0 ? feeds[i] / scaleFeed : 0, colour);
    std::fprintf(f, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\"/>\n", sx(samples[i - 1].pos[0]),
                 sy(samples[i - 1].pos[1]), sx(samples[i].pos[0]), sy(samples[i].pos[1]), colour);
  }
  std::fprintf(f, "</g>\n</g>\n<text x=\"10\" y=\"%.0f\" font-family=\"monospace\" font-size=\"14\">"
                  "run %.2f s, largest deviation %.4f; grey programmed, blue..red feed 0..%.0f/min</text>\n",
               size + 25, runSeconds, plot.maxDeviation, scaleFeed);
  std::fprintf(f, "</svg>\n");
  std::fclose(f);
  return plot;
}
