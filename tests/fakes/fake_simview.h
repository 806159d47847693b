// Recording fake of the toolpath view (fake_simview.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/machine/machine_state.h"

struct FakeDrawnNode {
  uint8_t kindFlags = 0;
  int32_t line = 0;
  std::array<double, AXIS_MAX> start{};
  std::array<double, 7> delta{};
};

// Copies of every drawn node, in order (the fake takes a lock, as the view
// is drawn from two threads).
std::vector<FakeDrawnNode> FakeSimView_Drawn();
void FakeSimView_Reset();
