// The executed toolpath of a host run as CSV (one row per sample of the
// card's positions) and as an SVG picture of the XY plane in program
// coordinates: the planned path (the nodes the planner queued) in grey, the
// executed path coloured by feed, axes with a scale, the work and machine
// origins, and the largest deviation between the two.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/toolpath_store.h"

struct ToolpathSample {
  double timeS;
  std::array<double, 3> pos;  // X, Y, Z machine coordinates, mm
};

// What the picture says besides the paths.
struct ToolpathRun {
  std::string title;                 // the program as the user named it (already escaped)
  double runSeconds = 0;
  std::array<double, 3> endOffset{};  // machine minus program coordinates at the run's end
};

// Where program millimetres land in the picture: x_px = originX + scale * x,
// y_px = originY - scale * y (Y up); the view box is 0 0 width height.
struct ToolpathFrame {
  double scale = 1;
  double originX = 0;
  double originY = 0;
  double width = 0;
  double height = 0;
};

struct ToolpathPlot {
  double maxDeviation = 0;  // mm: largest distance of an executed sample from the planned path
  double legendFeed = 0;    // mm/min at the red end of the feed colours
  ToolpathFrame frame;
};

// Distance (mm, machine coordinates) of p from the planned polyline (pieces
// starting at a pen-up point are not joined to the previous point).
double Toolpath_DistanceToPath(const std::array<double, 3>& p, const std::vector<ToolpathPoint>& path);

// Writes both files (either may fail alone: the plot's figures are returned
// all the same). The deviation compares every executed sample with the
// planned path in machine coordinates, so offsets changed by the program
// (G92, G52) do not count; samples are drawn with the offsets of the planned
// piece nearest to them.
ToolpathPlot Toolpath_Write(const std::string& csvPath, const std::string& svgPath,
                            const std::vector<ToolpathPoint>& planned, const std::vector<ToolpathSample>& samples,
                            const ToolpathRun& run);

// The planned path as CSV, one row per point: machine and program
// coordinates (mm), whether the piece ending there is a rapid move, and
// whether a piece starts there. Exact where the samples are not: a reversal
// between two samples of the card shows here at its very depth. False when
// the file cannot be written.
bool Toolpath_WritePlannedCsv(const std::string& path, const std::vector<ToolpathPoint>& planned);
