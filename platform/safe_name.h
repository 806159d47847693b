// The test an operator's name (typed or scanned) passes before it is joined
// to a folder (platform/paths.cpp defines it).
#pragma once

#include <string_view>

// True when the name is safe to join to a path: not empty, no ".." part, no
// leading '/', no control character (below 0x20 or 0x7F).
bool Path_IsSafeName(std::string_view name);
