// The planned path of a host run: every node the toolpath view is given to
// draw, kept as polylines in machine coordinates (units), each point with the
// offsets of its block, so the batch runner can plot the planned path in
// program coordinates next to the executed one. Fed through the view's draw
// hook; bounded: beyond the limit, points are dropped.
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

inline constexpr size_t TOOLPATH_STORE_LIMIT = 400000;

// Registers the store as the view's draw hook (from then on every drawn node
// is kept).
void ToolpathStore_Attach();
std::vector<ToolpathPoint> ToolpathStore_Copy();
void ToolpathStore_Clear();
