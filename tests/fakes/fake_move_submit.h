// Recording fake of move submission (fake_move_submit.cpp).
#pragma once
#include <vector>

#include "interp/cutcomp/cutcomp.h"

// Copies of the segments of every submission, in order.
extern std::vector<CompSegment> gFakeSubmittedSegments;
