// The executed toolpath of a host run as CSV (one row per sample of the
// card's positions) and as an SVG plot: the programmed path in grey, the
// executed path coloured by feed, run time and largest deviation in a corner.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ui/headless/simview_store.h"

struct ToolpathSample {
  double timeS;
  std::array<double, 3> pos;  // X, Y, Z machine units
};

struct ToolpathPlot {
  double maxDeviation = 0;  // largest distance of an executed sample from the programmed path
  double maxFeed = 0;       // units per minute
};

// Distance of p from the polyline (pieces starting at a pen-up point are not
// joined to the previous point).
double Toolpath_DistanceToPath(const std::array<double, 3>& p, const std::vector<ToolpathPoint>& path);

ToolpathPlot Toolpath_Write(const std::string& csvPath, const std::string& svgPath,
                            const std::vector<ToolpathPoint>& programmed,
                            const std::vector<ToolpathSample>& samples, double runSeconds);
