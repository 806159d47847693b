// The headless toolpath view keeps what it is asked to draw as polylines in
// machine coordinates (units), each point with the offsets of its block, so
// the host launcher can plot the planned path in program coordinates next to
// the executed one. Bounded: beyond the limit, drawing is
// counted but not kept.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

struct ToolpathPoint {
  std::array<double, 3> p;       // X, Y, Z machine coordinates
  std::array<double, 3> offset;  // machine minus program coordinates of the point's block
  bool rapid;                    // the piece ending at this point is a rapid move
  bool penUp;                    // the piece starts here (no line from the previous point)
};

inline constexpr size_t SIMVIEW_STORE_LIMIT = 400000;

std::vector<ToolpathPoint> SimViewHl_Copy();
void SimViewHl_Clear();
void SimViewHl_SetQuiet(bool quiet);  // no printed line per segment
