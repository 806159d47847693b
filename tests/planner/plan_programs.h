// The planner benchmark's programs, also cut short for the look-ahead's
// property test: (a) a raster of short feed lines over a 3D surface, (b) arcs
// and helices in G17/G18/G19 with radii 0.5..500, native and chord, from a
// fixed seed. Moves are handed to move submission one block at a time.
//
// This header sees neither the compensation's header nor the queue's (their
// segment kind names clash); plan_programs.cpp holds the submission.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct PlanMove {
  int32_t kind = 1;    // 1 line, 2 arc
  int32_t motion = 1;  // line: 0 rapid, 1 feed; arc: 0 clockwise, 1 counter-clockwise
  int32_t plane = 0;   // 0 G17, 1 G18, 2 G19
  std::array<double, 5> start{};  // plane order, as the compensation hands them over
  std::array<double, 5> end{};
  std::array<double, 2> centre{};  // arc centre, plane coordinates
  double feed = 0;
  int32_t chords = 0;  // arc: parameter 73 for this move (1 = chords)
};

// Raster over z = 2 sin(x / 10) cos(y / 15): rows of 0.2-unit feed moves
// along X, 1 unit apart, joined by a step in Y; a rapid to the start first.
std::vector<PlanMove> PlanProgram_Raster(int moves);
// Arcs and helices, each starting where the last ended: random plane,
// direction, radius (log-uniform 0.5..500), sweep 10..350 degrees, a helix
// rise on every third, chords on about half.
std::vector<PlanMove> PlanProgram_Arcs(int moves, uint32_t seed);

// Sets the parameters and the planner record the programs are planned with
// (limits, chord tolerance, T 1 ms, jerk 100000, ...) and the run words of a
// fresh main run (residuals 0). The caller clears the queue and resets the
// look-ahead.
void PlanProgram_SetUp();
// Submits one move as a block of its own (gCompOut[0]); the result of
// Plan_SubmitMoves.
int32_t PlanProgram_Submit(const PlanMove& m, int32_t line);
// Machine-order travel of a move (what its nodes must add up to).
std::array<double, 5> PlanProgram_Travel(const PlanMove& m);
