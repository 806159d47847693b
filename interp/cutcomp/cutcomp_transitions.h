// The three transitions of cutter radius compensation: start-up onto the
// offset path, the corner between two compensated elements and the way off
// it into the cancel move. Each returns the plane points the tool passes from
// the end of e1's offset element to where e2's offset element (or the cancel
// line) begins; outside corners are closed by extending the offset elements,
// never by an arc. Program-run thread; no blocking, no allocation.
#pragma once

#include <array>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/cutcomp/cutcomp_geometry.h"

inline constexpr int COMP_MAX_POINTS = 4;

using CompPointList = std::array<CompPoint, COMP_MAX_POINTS>;

// Each returns 0 with 1 <= count <= 4 finite points, or 57 (no intersection
// or tangent point, an arc too small for the tool on its inside, an entry
// that is neither line nor arc, or a point that is not finite); after 57 the
// points and count are not to be used.

// e1 is the start-up line from S to P, e2 the first compensated element.
int32_t CutComp_StartUp(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                        CompPointList& points, int32_t& count);
// Both entries compensated.
int32_t CutComp_Corner(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                       CompPointList& points, int32_t& count);
// e2 is the cancel line from P to E.
int32_t CutComp_EndCorner(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                          CompPointList& points, int32_t& count);
