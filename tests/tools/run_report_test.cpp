// The launcher's report text and toolpath picture: escaping of program text,
// and an SVG whose frame holds every executed point, with axes, scale,
// origins and a deviation measured against the planned path in machine
// coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tools/run_report.h"
#include "tools/toolpath_plot.h"

namespace {

TEST(RunReport, EscapesControlCharactersAndBrokenUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"G1 X10 F300", "G1 X10 F300"},
      {"\x1b[31mred\x07", "\\x1B[31mred\\x07"},
      {"a\tb\r\nc\\d", "a\\tb\\r\\nc\\\\d"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7F"},
      {"45\xc2\xb0 \xe4\xb8\xad", "45\xc2\xb0 \xe4\xb8\xad"},  // degree sign, a CJK character
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},                       // C1 CSI as UTF-8
      {"\x9b" "2J", "\\x9B2J"},                                // C1 CSI as a raw byte
      {"\xc0\x80", "\\xC0\\x80"},                              // overlong NUL
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                     // surrogate
      {"cut \xe4\xb8", "cut \\xE4\\xB8"},                      // character cut at the end
  };
  for (const auto& c : cases) EXPECT_EQ(Report_Escape(c.in), c.out) << c.out;
}

struct ViewBox {
  double w = 0, h = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

ViewBox ViewBoxOf(const std::string& svg) {
  ViewBox v;
  const size_t at = svg.find("viewBox=\"0 0 ");
  if (at != std::string::npos) std::sscanf(svg.c_str() + at, "viewBox=\"0 0 %lf %lf", &v.w, &v.h);
  return v;
}

// Every point of every polyline of the group with the id.
std::vector<std::array<double, 2>> GroupPoints(const std::string& svg, const std::string& id) {
  std::vector<std::array<double, 2>> out;
  const size_t start = svg.find("<g id=\"" + id + "\"");
  if (start == std::string::npos) return out;
  const size_t end = svg.find("</g>", start);
  for (size_t at = svg.find("points=\"", start); at < end; at = svg.find("points=\"", at)) {
    at += 8;
    const size_t close = svg.find('"', at);
    std::istringstream pairs(svg.substr(at, close - at));
    std::array<double, 2> p{};
    char comma = 0;
    while (pairs >> p[0] >> comma >> p[1]) out.push_back(p);
  }
  return out;
}

ToolpathPoint Point(double x, double y, double offX, bool penUp) {
  return ToolpathPoint{{x, y, 0}, {offX, 0, 0}, false, penUp};
}

class ToolpathPlotTest : public SandboxTest {
 protected:
  // A program that cuts X0..10 at Y0, then shifts its X origin by 10 (as G92
  // X0 at X10 does) and cuts X0..10 at Y5 in its new coordinates. The
  // machine origin lies at program X-20 Y-30 (the offsets at the end).
  std::vector<ToolpathPoint> Planned() const {
    return {Point(0, 0, 0, true), Point(10, 0, 0, false), Point(10, 0, 10, true), Point(10, 5, 10, false),
            Point(20, 5, 10, false)};
  }
  std::vector<ToolpathSample> Along(double yError) const {
    std::vector<ToolpathSample> s;
    double t = 0;
    for (double x = 0; x <= 10; x += 0.5) s.push_back({t += 0.01, {x, 0, 0}});
    for (double y = 0; y <= 5; y += 0.5) s.push_back({t += 0.01, {10, y, 0}});
    for (double x = 10; x <= 20; x += 0.5) s.push_back({t += 0.01, {x, 5 + (x == 15 ? yError : 0), 0}});
    return s;
  }
  ToolpathPlot Write(const std::vector<ToolpathSample>& samples, std::array<double, 3> endOffset = {20, 30, 0}) {
    return Toolpath_Write(Host("/t.csv"), Host("/t.svg"), Planned(), samples, ToolpathRun{"g92 <test>.nc", 1.5, endOffset});
  }
};

TEST_F(ToolpathPlotTest, DeviationIsMeasuredInMachineCoordinatesAcrossAnOffsetChange) {
  EXPECT_NEAR(Write(Along(0)).maxDeviation, 0.0, 1e-9);
  EXPECT_NEAR(Write(Along(0.25)).maxDeviation, 0.25, 1e-9);
  EXPECT_NE(ReadAll(Host("/t.svg")).find("largest deviation 0.2500 mm"), std::string::npos);
}

TEST_F(ToolpathPlotTest, PictureHoldsAxesScaleOriginsLegendAndEveryExecutedPoint) {
  const std::vector<ToolpathSample> samples = Along(0);
  const ToolpathPlot plot = Write(samples);
  const std::string svg = ReadAll(Host("/t.svg"));
  for (const char* part : {"<g id=\"axes\"", "<g id=\"scale-bar\"", "<g id=\"work-origin\"",
                           "<g id=\"machine-origin\"", "<g id=\"feed-legend\"", "<g id=\"planned\"",
                           "<g id=\"executed\"", "X (mm", "Y (mm)", "mm/min", "g92 &lt;test&gt;.nc"})
    EXPECT_NE(svg.find(part), std::string::npos) << part;

  const ViewBox box = ViewBoxOf(svg);
  ASSERT_GT(box.w, 0);
  ASSERT_DOUBLE_EQ(plot.frame.width, box.w);
  auto inside = [&](double x, double y) { return x >= 0 && x <= box.w && y >= 0 && y <= box.h; };
  // Samples in program coordinates: the second cut lies at X0..10 again.
  for (const auto& s : samples) {
    const double progX = s.pos[0] - (s.pos[1] > 0 ? 10 : 0);
    const double x = plot.frame.originX + plot.frame.scale * progX;
    const double y = plot.frame.originY - plot.frame.scale * s.pos[1];
    EXPECT_TRUE(inside(x, y)) << s.pos[0] << " " << s.pos[1];
  }
  const auto drawn = GroupPoints(svg, "executed");
  ASSERT_FALSE(drawn.empty());
  double maxX = 0;
  for (const auto& p : drawn) {
    EXPECT_TRUE(inside(p[0], p[1])) << p[0] << "," << p[1];
    maxX = std::max(maxX, p[0]);
  }
  // Drawn in program coordinates: nothing right of program X10.
  EXPECT_NEAR(maxX, plot.frame.originX + plot.frame.scale * 10, 0.01);
  // The work origin in the frame; the machine origin, far outside the cut,
  // is pointed at from the border with where it lies.
  EXPECT_TRUE(inside(plot.frame.originX, plot.frame.originY));
  EXPECT_NE(svg.find("machine 0 at X-20 Y-30"), std::string::npos);
}

TEST_F(ToolpathPlotTest, MachineOriginInsideTheFrameIsMarkedInPlace) {
  const ToolpathPlot plot = Write(Along(0), {-2, -1, 0});
  const std::string svg = ReadAll(Host("/t.svg"));
  EXPECT_EQ(svg.find("machine 0 at"), std::string::npos);
  EXPECT_NE(svg.find(">machine 0<"), std::string::npos);
  EXPECT_GT(plot.frame.scale, 0);
  std::string csv = ReadAll(Host("/t.csv"));
  EXPECT_EQ(csv.rfind("time_s,machine_x_mm,machine_y_mm,machine_z_mm,program_x_mm,program_y_mm,program_z_mm,"
                      "feed_mm_per_min\n", 0), 0u);
}

}  // namespace
